#include "controls/UnansweredBox.h"

#include <cstdio>
#include <string>

#include "controls/FormServices.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/UTF8.h"

void WriteBoxToStdErr(std::u16string_view Caption, std::u16string_view Text) {
  // A CR (or CR LF) is a line break; a bare CR on a terminal would return to the line start.
  std::u16string Line = std::u16string(Caption) + u": ";
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'\r') Line += Text[I];
    else if (I + 1 < Text.size() && Text[I + 1] == u'\n') continue;
    else Line += u'\n';
  }
  WriteStdErrLine(Line);
}

void WriteStdErrLine(std::u16string_view Text) {
  const std::string Bytes = WideToUTF8(ReadablePath(Text)) + "\n";
  std::fwrite(Bytes.data(), 1, Bytes.size(), stderr);
  std::fflush(stderr);
}

bool BoxCanShow(TFormServices* Box, std::u16string_view Kind, std::u16string_view Caption, std::u16string_view Text) {
  if (!Box || Box->CanDraw()) return true;
  GetLog()->Log(u"The window system gives the box no pixels: answered as without a display");
  GetLog()->Log(std::u16string(Kind) + u" \"" + std::u16string(Caption) + u"\": " + std::u16string(Text));
  WriteBoxToStdErr(Caption, Text);
  return false;
}
