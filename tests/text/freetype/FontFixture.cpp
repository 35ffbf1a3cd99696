#include "FontFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "imaging/Imaging.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace fontfix {

// Every test process of the suite writes these files into the same folder while others may be
// reading them through fontconfig: a file is written only when its text differs, and then under a
// name of its own and renamed into place, so a reader never sees a half-written file.
static void FontFixWriteFileOnce(const std::filesystem::path& Path, const std::string& Text) {
  {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Old;
    Old << In.rdbuf();
    if (In && Old.str() == Text) return;
  }
  const std::filesystem::path Temp = Path.string() + "." + std::to_string(getpid()) + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary);
    Out << Text;
  }
  std::filesystem::rename(Temp, Path);
}

// "Test Bitmap": a BDF face of 12 pixels (ascent 10, descent 2) with a box for every printable
// ASCII character, mapped to Unicode.
void WriteTestBitmapFont(const std::filesystem::path& Dir) {
  std::filesystem::create_directories(Dir);
  std::ostringstream F;
  F << "STARTFONT 2.1\nFONT -test-Test Bitmap-medium-r-normal--12-120-75-75-c-80-iso10646-1\nSIZE 12 75 75\n"
       "FONTBOUNDINGBOX 8 12 0 -2\nSTARTPROPERTIES 8\nFAMILY_NAME \"Test Bitmap\"\nWEIGHT_NAME \"Medium\"\n"
       "SPACING \"C\"\nPIXEL_SIZE 12\nFONT_ASCENT 10\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\n"
       "CHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 95\n";
  for (int C = 0x20; C < 0x7F; ++C) {
    F << "STARTCHAR U" << C << "\nENCODING " << C << "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 12 0 -2\nBITMAP\n";
    for (int Row = 0; Row < 12; ++Row) F << (C == 0x20 ? "00" : "7E") << "\n";
    F << "ENDCHAR\n";
  }
  F << "ENDFONT\n";
  FontFixWriteFileOnce(Dir / "testbitmap.bdf", F.str());
}

void StartFonts() {
  static bool Started = false;
  if (Started) return;
  Started = true;
  const std::filesystem::path Dir = std::filesystem::current_path() / "fontconfig-test";
  std::filesystem::create_directories(Dir / "cache");
  const std::filesystem::path Conf = Dir / "fonts.conf";
  std::ostringstream Out;
  Out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  for (const char* F : {"truetype/dejavu", "truetype/liberation", "truetype/liberation2", "truetype/crosextra",
                        "truetype/noto", "opentype/noto", "truetype/ancient-scripts"})
    Out << "  <dir>/usr/share/fonts/" << F << "</dir>\n";
  // A bitmap face of the tests' own, allowed in although the system's rules reject bitmaps.
  const std::filesystem::path Bitmaps = Dir / "bitmap";
  WriteTestBitmapFont(Bitmaps);
  Out << "  <dir>" << Bitmaps.string() << "</dir>\n";
  Out << "  <selectfont><acceptfont><pattern><patelt name=\"family\"><string>Test Bitmap</string></patelt>"
         "</pattern></acceptfont></selectfont>\n";
  Out << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n";
  Out << "  <cachedir>" << (Dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  FontFixWriteFileOnce(Conf, Out.str());
  setenv("FONTCONFIG_FILE", Conf.c_str(), 1);
  InitializeImaging();
  InitializeText();
  InitializeFreeTypeText();
  std::atexit([] {
    FinalizeFreeTypeText();
    FinalizeText();
  });
}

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
