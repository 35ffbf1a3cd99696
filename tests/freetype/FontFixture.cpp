/*
 * Runs the text code under test against a private fontconfig setup listing a fixed set of font
 * directories, and captures the output of shell commands.
 */
#include "FontFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "imaging/Imaging.h"
#include "platform/freetype/FreeTypeFontUtils.h"
#include "text/Text.h"

namespace fontfix {

// Only the first call does the work; later ones return at once.
void StartFonts() {
  static bool Started = false;
  if (Started) return;
  Started = true;
  const std::filesystem::path Dir = std::filesystem::current_path() / "fontconfig-test";
  std::filesystem::create_directories(Dir / "cache");
  const std::filesystem::path Conf = Dir / "fonts.conf";
  std::ofstream Out(Conf);
  Out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  for (const char* F : {"truetype/dejavu", "truetype/liberation", "truetype/liberation2", "truetype/crosextra",
                        "truetype/noto", "opentype/noto", "truetype/ancient-scripts"})
    Out << "  <dir>/usr/share/fonts/" << F << "</dir>\n";
  Out << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n";
  Out << "  <cachedir>" << (Dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  // Closing flushes the file, which must be complete before fontconfig loads it.
  Out.close();
  // Must precede the initialisation below, since fontconfig reads this variable when it loads its
  // configuration; the 1 replaces a value already set.
  setenv("FONTCONFIG_FILE", Conf.c_str(), 1);
  InitializeImaging();
  InitializeText();
  InitializeFreeTypeText();
  std::atexit([] {
    FinalizeFreeTypeText();
    FinalizeText();
  });
}

// Returns standard output only; a failed popen gives an empty string, just like a silent command,
// and the exit status is dropped.
std::string RunCommand(const std::string& Command) {
  std::string Result;
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return Result;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Result.append(Buf, N);
  pclose(P);
  return Result;
}

}  // namespace fontfix
