#include "controls/UnansweredBox.h"

#include <cstdio>
#include <string>

#include "controls/FormServices.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/StringUtils.h"
#include "foundation/UTF8.h"

void WriteBoxToStdErr(std::u16string_view Caption, std::u16string_view Text) {
  // A CR (or CR LF) is a line break; a bare CR on a terminal would return to the line start.
  WriteStdErrLine(std::u16string(Caption) + u": " + LineBreaksAsLineFeeds(Text));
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
