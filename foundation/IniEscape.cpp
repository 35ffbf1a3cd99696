/*
 * Turns text into a single line and back. The saver escapes whatever is written through it,
 * doubling each backslash and writing a line break as backslash and n, so a whole tree can be
 * saved as one value. EscapeIniText feeds it the runs between control characters, and the unescape
 * functions reverse the form byte by byte.
 */
#include "foundation/IniEscape.h"

#include <cstring>

#include "foundation/ByteStringBuilder.h"
#include "foundation/Ref.h"
#include "foundation/UTF8.h"

void TValueTextSaver::WriteUnicode(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  const int32_t End = Off + N;
  int32_t Run = Off;
  for (int32_t I = Off; I < End; ++I) {
    if (S[I] != u'\\') continue;
    TBytesTextSaver::WriteUnicode(S, Run + 1, I + 1 - Run);  // up to and with the '\'
    // Put, not WriteBytes, as the latter would double this one again.
    Put(reinterpret_cast<const uint8_t*>("\\"), 1);
    Run = I + 1;
  }
  TBytesTextSaver::WriteUnicode(S, Run + 1, End - Run);
}

void TValueTextSaver::NewLine() { Put(reinterpret_cast<const uint8_t*>("\\n"), 2); }

void TValueTextSaver::WriteBytes(const void* Buf, int32_t High, int32_t Start, int32_t Count) {
  ClampByteRange(High + 1, Start, Count);
  const uint8_t* P = static_cast<const uint8_t*>(Buf) + Start;
  while (Count > 0) {
    const void* Slash = std::memchr(P, '\\', static_cast<size_t>(Count));
    const int32_t Run = Slash ? static_cast<int32_t>(static_cast<const uint8_t*>(Slash) - P) + 1 : Count;
    Put(P, Run);
    // The run ends with the backslash, so its last byte is put a second time.
    if (Slash) Put(P + Run - 1, 1);
    P += Run;
    Count -= Run;
  }
}

TByteString EscapeIniText(std::u16string_view S) {
  auto Saver = MakeRef<TValueTextSaver>();
  const int32_t Len = static_cast<int32_t>(S.size());
  int32_t Run = 0;  // start of the characters not written yet
  for (int32_t I = 0; I < Len; ++I) {
    const char16_t C = S[I];
    // Characters from U+0020 up just lengthen the run. For "a", TAB, "b", CR, LF, "c" the runs are
    // "a", "b" and "c", with one break before "c".
    if (C >= 0x20) continue;
    Saver->WriteUnicode(S, Run + 1, I - Run);
    if (C == u'\r' || C == u'\n') {
      // CR LF and LF CR are one break.
      if (I + 1 < Len && (S[I + 1] == u'\r' || S[I + 1] == u'\n') && S[I + 1] != C) ++I;
      Saver->NewLine();
    }
    Run = I + 1;
  }
  Saver->WriteUnicode(S, Run + 1, Len - Run);
  return Saver->FinishBytes();
}

bool TryUnescapeIniBytes(const TByteString& Bytes, int32_t Start, int32_t Count, TByteString& Out) {
  Out = {};
  ClampByteRange(Bytes.Length(), Start, Count);
  const uint8_t* P = Bytes.Data() + Start;
  const uint8_t* End = P + Count;
  TByteStringBuilder B;
  while (P < End) {
    const auto* Slash = static_cast<const uint8_t*>(std::memchr(P, '\\', static_cast<size_t>(End - P)));
    const uint8_t* RunEnd = Slash ? Slash : End;
    if (RunEnd > P) B.InsertBuffer(-1, P, static_cast<int32_t>(RunEnd - P) - 1, 0, static_cast<int32_t>(RunEnd - P));
    if (!Slash) break;
    // Out is filled at the very end, so the text unescaped so far is not handed out on failure.
    if (Slash + 1 == End) return false;
    if (Slash[1] == '\\') {
      B.AppendByte('\\');
    } else if (Slash[1] == 'n') {
      B.AppendByte('\r');
      B.AppendByte('\n');
    } else {
      return false;
    }
    P = Slash + 2;
  }
  Out = B.Finish();
  return true;
}

TByteString UnescapeIniBytes(const TByteString& Bytes, int32_t Start, int32_t Count) {
  TByteString Out;
  // The result can be ignored, since Out is empty after a failure.
  TryUnescapeIniBytes(Bytes, Start, Count, Out);
  return Out;
}

std::u16string UnescapeIniText(const TByteString& Bytes) { return UnescapeIniBytes(Bytes).ToUnicode(); }
