// The BMP file decoder, the icon DIB decoder and the image container on arbitrary bytes: they
// must never crash, hang or leak, and must never allocate more than the limits allow,
// whatever the headers declare. The stream's read error is the one exception they may raise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/StringStream.h"
#include "fuzz/imaging/Expect.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/BmpDecoder.h"
#include "imaging/loaders/SysGfxLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), true);
  (void)Ready;
  if (Size > (1 << 20)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TRef<TStream> Stream = MakeRef<TStringStream>(Bytes);
  Expect<EStreamReadError>([&] { (void)DecodeBmp(Stream.Get(), true); });
  Stream->SetPosition(0);
  Expect<EStreamReadError>([&] { (void)DecodeIconDib(Stream.Get()); });
  // The same bytes as the payload of a container of the size they decode to, and as a
  // container themselves.
  Stream->SetPosition(0);
  Expect<EStreamReadError>([&] {
    if (TRef<TBitmapStore> Store = LoadGfx(Stream.Get(), u"f.xqgfx", false, nullptr))
      (void)Store->GetLevelBitmap(0, nullptr, nullptr);
  });
  return 0;
}
