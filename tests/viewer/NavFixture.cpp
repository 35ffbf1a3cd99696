/*
 * Makes skin texts and an in-memory show and holds a navigation panel over them, so that a test
 * drives the panel and reads back what it reports. A test builds a skin text from a struct of
 * settings and hands it to the host's Load; the panel then reads that text and the pictures
 * through one file accessor over the memory source. The panel's events lead back to the host,
 * which keeps rectangles, counts and values for the test to compare. The host's constructor starts
 * the fonts and the viewer before it gives the panel its accessor and handlers.
 */
#include "NavFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/CaseMapping.h"
#include "foundation/MemoryStream.h"
#include "foundation/UTF8.h"
#include "support/ToolScript.h"
#include "text/freetype/FontFixture.h"
#include "viewer/Anchors.h"
#include "viewer/Viewer.h"

namespace navfix {

namespace {

// Put and OpenStream both go through this key, so "skins\grid\BTN.png" and "skins/grid/btn.png"
// are one file. A leading slash is kept and makes a different name.
std::u16string NavFixKey(std::u16string Name) {
  std::replace(Name.begin(), Name.end(), u'\\', u'/');
  return StrLower(Name);
}

const char* const PictureNames[] = {"side.png",  "mid.png",  "slotbg.png", "btn.png",    "play.png",
                                    "back.png",  "line.png", "knob.png",   "normal.png", "hover.png",
                                    "click.png", "notapicture.png"};

}  // namespace

// Each call copies the stored bytes into a stream of its own, so a later Put leaves open streams
// as they are. An unknown name gives null.
TRef<TStream> TMemSource::OpenStream(const std::u16string& Name) {
  auto It = FFiles.find(NavFixKey(Name));
  if (It == FFiles.end()) return nullptr;
  return TRef<TStream>(new TMemoryStream(std::vector<uint8_t>(It->second.begin(), It->second.end())));
}

void TMemSource::Put(const std::u16string& Name, const std::string& Bytes) { FFiles[NavFixKey(Name)] = Bytes; }

void TMemSource::PutPictures(const std::u16string& Folder) {
  for (const char* Name : PictureNames) Put(Folder + UTF8ToWide(Name), PictureBytes(Name));
}

// The static runs the script at the first call and keeps its folder for the rest of the process.
std::string PictureFolder() {
  static const std::string Folder = ToolScriptOutput("make_navskins.py");
  return Folder;
}

// A file that cannot be opened gives an empty string, not an error, and PutPictures would store it
// as an empty file.
std::string PictureBytes(const std::string& Name) {
  std::ifstream In(PictureFolder() + "/" + Name, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

void StartViewerTests() {
  fontfix::StartFonts();
  InitializeViewer();
}

std::string TGridSkin::Text() const {
  std::ostringstream S;
  S << "[Common]\nColsCount=3\nRowsCount=1\n[CellWithObjects]\nCell=2,1\nLeftOffset=4\nTopOffset=3\n"
       "RightOffset=4\nBottomOffset=3\n[Cell(1:1)]\nBounds=0,0,10,36\nflnm_Texture=side.png\n"
       "[Cell(2:1)]\nBounds=0,0,20,36\nflnm_Texture=mid.png\n[Cell(3:1)]\nBounds=0,0,10,36\n"
       "flnm_Texture=side.png\n[Objects]\nCount="
    << Count << "\n";
  // Seven sections are written whatever Count says, so a test may raise Count to 7 without adding
  // text.
  for (int32_t I = 1; I <= 7; ++I)
    S << "[Object" << I << "]\nSpace=2\nShiftPressed=" << ShiftPressed << "\nGrayNormal=" << (GrayNormal ? 1 : 0)
      << "\n";
  // The four button states are 24-pixel parts of one strip, at x = 0, 24, 48 and 72. Tests cut or
  // replace these lines by their exact text.
  for (const std::string& A : Actions) {
    S << "[Action-" << A << "]\nBtnTextureNormalBounds=0,0,24,20\nBtnTextureHoverBounds=24,0,24,20\n"
      << "BtnTexturePressedBounds=48,0,24,20\nBtnTextureDisabledBounds=72,0,24,20\nflnm_BtnTextureNormal="
      << ButtonFile << "\nBgTextureNormalBounds=0,0,40,30\nflnm_BgTextureNormal=slotbg.png\n";
    if (A == "pause") S << "flnm_BtnTextureNormalPlay=play.png\n";
  }
  S << Extra;
  return S.str();
}

std::string TVideoSkin::Text() const {
  std::ostringstream S;
  S << "[Common]\nVideoStyle=1\nflnm_back=back.png\n[Pixel positions]\nBarSize=" << BarWidth << "," << BarHeight
    << "\nBtnSize=" << BtnSize << "\nDigitSize=" << DigitSize << "\nTrackHeight=8\nVolumeControlLength="
    << VolumeLength << "\nLeftSpace=4\nButtonsTrackSpace=6\nTrackDigitsSpace="
    << OtherSpaces << "\nDigitsSoundBtnSpace=" << OtherSpaces << "\nSoundBtnTrackSpace=" << OtherSpaces
    << "\nRightSpace=" << OtherSpaces << "\n[Trackbar]\nflnm_Line=line.png\nflnm_Polzun=" << Knob
    << "\n[Buttons]\nflnm_Normal=normal.png\nflnm_Hover=hover.png\nflnm_Click=click.png\n";
  return S.str();
}

// The handlers are bound to this, so the host must stay at its address while the panel can still
// call them.
TPanelHost::TPanelHost() {
  StartViewerTests();
  Source->PutPictures(u"skins\\grid\\");
  Source->PutPictures(u"/skins/video/");
  Accessor.Reset(new TFileAccessor(Source.Get()));
  Panel->FileAccessor = Accessor;
  Panel->OnBarImage = MakeMethod<&TPanelHost::BarImage>(this);
  Panel->OnExitImage = MakeMethod<&TPanelHost::ExitImage>(this);
  Panel->OnIsPlaying = MakeMethod<&TPanelHost::IsPlaying>(this);
  Panel->OnSeek = MakeMethod<&TPanelHost::Seek>(this);
  Panel->OnSetVolume = MakeMethod<&TPanelHost::SetVolume>(this);
  Panel->OnTogglePause = MakeMethod<&TPanelHost::TogglePause>(this);
}

// The skin text, the button list and the area have to be in place before LoadBar, which works from
// them. The text stays in the show under SkinName, while the button list is replaced by the next
// Load.
void TPanelHost::Load(const std::string& SkinText, const std::u16string& SkinName,
                      const std::vector<std::u16string>& Buttons, const TRect& Area, int32_t Code, float Offset,
                      float ViewScale, double Duration, bool UseVideoScale, bool ExitButton) {
  Source->Put(SkinName, SkinText);
  Panel->ButtonNames->Clear();
  for (const std::u16string& B : Buttons) Panel->ButtonNames->Add(B);
  TFloatPoint A, B;
  AnchorOffsets(Code, Offset, A, B);
  Panel->SetArea(ViewScale, A, B, Area);
  Panel->LoadBar(SkinName, Duration, 1.0, UseVideoScale, ExitButton);
}

void TPanelHost::BarImage(TImage* Image, const TDrawImageParams&, const TRect& Rect, int32_t& Index) {
  ASSERT_NE(Image, nullptr);
  LastBarRect = Rect;
  ++BarReports;
  // A negative Index gets a number here, 0 for the bar and 1 for the exit picture; one already set
  // is kept.
  if (Index < 0) Index = 0;
}

void TPanelHost::ExitImage(TImage* Image, const TDrawImageParams&, const TRect& Rect, int32_t& Index) {
  ASSERT_NE(Image, nullptr);
  LastExitRect = Rect;
  ++ExitReports;
  if (Index < 0) Index = 1;
}

// A pixel lies in memory as blue, green, red, alpha: the bytes 50 28 BE FF give 0xFFBE2850. X and
// Y must lie inside the bitmap.
uint32_t PixelAt(const TSysBitmap& B, int32_t X, int32_t Y) {
  const uint8_t* P = B.ScanLine(Y) + 4 * X;
  return uint32_t{P[3]} << 24 | uint32_t{P[2]} << 16 | uint32_t{P[1]} << 8 | P[0];
}

int32_t MaxDifference(const TSysBitmap& B, const std::string& Bgra) {
  // Two bytes differ by 255 at most, so 1000 cannot be taken for a real difference: it means a
  // wrong size.
  if (Bgra.size() != static_cast<std::size_t>(B.Width()) * B.Height() * 4) return 1000;
  int32_t Max = 0;
  // char may be signed, so the expected byte goes through uint8_t; 0xFF would otherwise be -1 and
  // differ from 255 by 256.
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t I = 0; I < 4 * B.Width(); ++I)
      Max = std::max(Max, std::abs(int32_t{B.ScanLine(Y)[I]} -
                                   int32_t{static_cast<uint8_t>(Bgra[static_cast<std::size_t>(Y) * 4 * B.Width() + I])}));
  return Max;
}

void WritePng(const TSysBitmap& B, const std::string& FileName) {
  const char* Dir = std::getenv("VYK_VIEWER_PICTURES");
  if (!Dir) return;
  const std::string Png = std::string(Dir) + "/" + FileName;
  const std::string Raw = Png + ".bgra";
  {
    // The block closes the stream, which flushes it, before convert opens the file.
    std::ofstream Out(Raw, std::ios::binary);
    for (int32_t Y = 0; Y < B.Height(); ++Y) Out.write(reinterpret_cast<const char*>(B.ScanLine(Y)), 4 * B.Width());
  }
  const std::string Cmd = "convert -size " + std::to_string(B.Width()) + "x" + std::to_string(B.Height()) +
                          " -depth 8 'bgra:" + Raw + "' '" + Png + "'";
  EXPECT_EQ(std::system(Cmd.c_str()), 0);
  std::remove(Raw.c_str());
}

}  // namespace navfix
