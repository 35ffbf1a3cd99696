#pragma once
// The escaped one-line form of texts and whole tree documents, kept as a single value:
// every '\' is written twice and every line break as the two characters '\' 'n'.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/TextSaver.h"

// A saver that writes the escaped form: '\' doubled, NewLine as '\' 'n'.
class TValueTextSaver : public TBytesTextSaver {
 public:
  void WriteUnicode(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX) override;
  void NewLine() override;
  void WriteBytes(const void* Buf, int32_t High, int32_t Start, int32_t Count) override;
  // Through WriteBytes and NewLine above, so that the line is escaped.
  void WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value) override {
    TTextSaver::WriteKeyLine(Indent, Key, Value);
  }
};

// The UTF-8 of S escaped: each line break (CR, LF, CR LF or LF CR; two CR are two breaks)
// becomes '\' 'n', every other character below U+0020 (TAB included) is dropped.
TByteString EscapeIniText(std::u16string_view S);
// Bytes[Start, Start + Count) unescaped: "\\" gives '\', "\n" gives CR LF. False (Out empty)
// when a '\' is followed by anything else or stands last.
bool TryUnescapeIniBytes(const TByteString& Bytes, int32_t Start, int32_t Count, TByteString& Out);
// The same, giving the empty string for a malformed text.
TByteString UnescapeIniBytes(const TByteString& Bytes, int32_t Start = 0, int32_t Count = INT32_MAX);
// UnescapeIniBytes decoded from UTF-8.
std::u16string UnescapeIniText(const TByteString& Bytes);
