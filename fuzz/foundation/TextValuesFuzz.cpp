// The readers of numbers and dates in text on arbitrary bytes: decimal and hexadecimal
// integers, floats and GUIDs in UTF-16 and in byte strings, DOS dates and times from archive
// headers, and date masks. They must never crash or overflow, and fail only with the
// conversion error they document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/DateText.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemTime.h"
#include "foundation/UTF8.h"
#include "foundation/Zipper.h"
#include "fuzz/imaging/Expect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const auto N = static_cast<int32_t>(Size);
  const std::u16string Text = UTF8BufToWideReplace(Data, N, 0, N);
  const TByteString Bytes = TByteString::FromBuffer(Data, N);

  Expect<EConvertError>([&] { (void)StrToInt(Text); });
  (void)StringToIntDef(Text, -7);
  uint32_t V = 0;
  uint16_t W = 0;
  uint8_t B = 0;
  const int32_t Start = Size > 0 ? Data[0] % 9 - 1 : 0, Count = Size > 1 ? Data[1] % 11 - 1 : 0;
  (void)HexPartToInt(Text, Start, Count, V);
  (void)HexPartToWord(Text, Start, Count, W);
  (void)HexPartToByte(Text, Start, Count, B);
  TGuid G;
  if (TryTextToGUID(Text, G)) (void)G;
  (void)Bytes.ToIntDef(-1, Start, Count);
  (void)Bytes.ToIntDef(-1);
  (void)Bytes.HexToIntDef(-1, Start, Count);
  const double F = Bytes.ToFloatDef(0.5);
  (void)FloatToStrTrim(F, Count < 0 ? 0 : Count);

  // Archive headers hold a DOS date and time: the first four bytes.
  if (Size >= 4) {
    const uint16_t Date = static_cast<uint16_t>(Data[0] | Data[1] << 8);
    const uint16_t Time = static_cast<uint16_t>(Data[2] | Data[3] << 8);
    Expect<EConvertError>([&] {
      const TSystemTime T = DosDateTimeToSystemTime(Date, Time);
      // The rest of the text as a date mask.
      (void)FormatDateAndTime(T, Text.size() > 2 ? Text.substr(2) : Text, tfHours | tfMinutes | tfSeconds | tfMilliseconds);
      (void)FormatDate(T, Text);
    });
  }
  return 0;
}
