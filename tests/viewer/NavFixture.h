#pragma once
// The navigation-bar tests' world: the skin pictures of tests/tools/make_navskins.py in an
// in-memory show, skin texts made by the tests, a panel over them and pixel helpers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "viewer/NavPanel.h"

namespace navfix {

// The files of a show in memory; names compare without regard to case and separator.
class TMemSource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& Name) override;
  void Put(const std::u16string& Name, const std::string& Bytes);
  // Every picture of the fixture script under Folder.
  void PutPictures(const std::u16string& Folder);

 private:
  std::map<std::u16string, std::string> FFiles;
};

// The folder of the fixture script's output.
std::string PictureFolder();
// The bytes of one of its files.
std::string PictureBytes(const std::string& Name);

// Starts imaging, the text layer on the test fonts and the viewer (once per process).
void StartViewerTests();

// The grid skin of the tests: a 3 x 1 grid, the buttons in cell (2:1), offsets 4, 3, 4, 3,
// side cells 10 wide, 40 x 30 slot backgrounds with "Space" 2, 24 x 20 buttons; Actions
// gives the action sections in order ("pause" also gets the play pictures).
struct TGridSkin {
  std::vector<std::string> Actions{"home", "backward", "forward", "pause", "print", "help", "exit"};
  int32_t Count = 2;
  int32_t ShiftPressed = 0;
  bool GrayNormal = false;
  std::string ButtonFile = "btn.png";
  std::string Extra;  // appended to the text as it stands
  std::string Text() const;
};

// The video skin of the tests: "BarSize" 600,40, "BtnSize" 32,32, "DigitSize" 10,16,
// "TrackHeight" 8, "VolumeControlLength" 60, "LeftSpace" 4, "ButtonsTrackSpace" 6 and 4 for
// the four other spaces; the knob picture is 12 x 12.
struct TVideoSkin {
  int32_t BarWidth = 600, BarHeight = 40;
  int32_t OtherSpaces = 4;
  std::string BtnSize = "32,32", DigitSize = "10,16";
  int32_t VolumeLength = 60;
  std::string Knob = "knob.png";
  std::string Text() const;
};

// A panel over an in-memory show with the fixture pictures in "skins\\grid\\" and
// "/skins/video/", recording what it reports.
struct TPanelHost {
  TRef<TMemSource> Source{new TMemSource};
  TRef<TFileAccessor> Accessor;
  TRef<TNavPanel> Panel{new TNavPanel};
  TRect LastBarRect{}, LastExitRect{};
  int32_t BarReports = 0, ExitReports = 0;
  bool Playing = true;
  std::vector<double> Seeks, Volumes;
  int32_t Toggles = 0;

  TPanelHost();
  // SetArea with the placement code and offset, the buttons, then LoadBar.
  void Load(const std::string& SkinText, const std::u16string& SkinName, const std::vector<std::u16string>& Buttons,
            const TRect& Area, int32_t Code = 5, float Offset = 0, float ViewScale = 10, double Duration = 60000,
            bool UseVideoScale = false, bool ExitButton = false);
  TCustomNavBar* Bar() const { return Panel->Bar.Get(); }

  void BarImage(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index);
  void ExitImage(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index);
  bool IsPlaying() { return Playing; }
  void Seek(TCustomNavBar*, double P) { Seeks.push_back(P); }
  void SetVolume(TCustomNavBar*, double V) { Volumes.push_back(V); }
  void TogglePause(TCustomNavBar*) {
    ++Toggles;
    Playing = !Playing;
  }
};

// Left, top, right, bottom.
inline std::vector<int32_t> RectOf(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }
// One pixel as 0xAARRGGBB.
uint32_t PixelAt(const TSysBitmap& B, int32_t X, int32_t Y);
// The largest channel difference between the bitmap and rows of blue, green, red, alpha bytes.
int32_t MaxDifference(const TSysBitmap& B, const std::string& Bgra);
// Writes the bitmap as $VYK_VIEWER_PICTURES/FileName, a PNG for a look; nothing when unset.
void WritePng(const TSysBitmap& B, const std::string& FileName);

}  // namespace navfix
