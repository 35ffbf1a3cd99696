// The overlay's show options: the input is the text of a show's "Main" section, built into an
// overlay (logo, navigation panel, button list, auto-hide) over an in-memory show holding a
// grid skin, a video skin and a small picture under every ".png" name, then resized, ticked
// and given a few pointer events, without drawing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/UTF8.h"
#include "imaging/Imaging.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "viewer/ThirdSlide.h"
#include "viewer/Viewer.h"

namespace {

// An 8 x 4 PNG of half-transparent red (as tests/tools/make_testshow.py writes one).
constexpr uint8_t FuzzOverlayPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xb3, 0xcd, 0x7e, 0xf0, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xd0, 0x80, 0x0f, 0x33, 0xd0, 0x5e, 0x01, 0x00, 0x70, 0xc8,
    0x2f, 0xe1, 0x77, 0xe4, 0x02, 0x5c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

constexpr const char* FuzzGridSkin =
    "[Common]\nColsCount=3\nRowsCount=1\n[CellWithObjects]\nCell=2,1\nLeftOffset=4\nTopOffset=3\nRightOffset=4\n"
    "BottomOffset=3\n[Cell(1:1)]\nBounds=0,0,4,4\nflnm_Texture=p.png\n[Cell(2:1)]\nBounds=0,0,8,4\n"
    "flnm_Texture=p.png\n[Cell(3:1)]\nBounds=0,0,4,4\nflnm_Texture=p.png\n[Objects]\nCount=2\n[Object1]\nSpace=2\n"
    "[Object2]\nSpace=2\n[Action-home]\nBtnTextureNormalBounds=0,0,2,4\nflnm_BtnTextureNormal=p.png\n"
    "[Action-exit]\nBtnTextureNormalBounds=2,0,2,4\nflnm_BtnTextureNormal=p.png\n";

constexpr const char* FuzzVideoSkin =
    "[Common]\nVideoStyle=1\nflnm_back=p.png\n[Pixel positions]\nBarSize=600,40\nBtnSize=8,4\nDigitSize=8,4\n"
    "TrackHeight=4\nVolumeControlLength=60\nLeftSpace=4\nButtonsTrackSpace=6\n[Trackbar]\nflnm_Line=p.png\n"
    "flnm_Polzun=p.png\n[Buttons]\nflnm_Normal=p.png\nflnm_Hover=p.png\nflnm_Click=p.png\n";

// The show's files: the two skins by name, the picture under any name ending in ".png".
class TFuzzOverlaySource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    const std::string N = WideToUTF8(Name);
    std::string Bytes;
    if (N == "grid.ini") Bytes = FuzzGridSkin;
    else if (N == "video.ini") Bytes = FuzzVideoSkin;
    else if (N.size() >= 4 && N.compare(N.size() - 4, 4, ".png") == 0)
      Bytes.assign(reinterpret_cast<const char*>(FuzzOverlayPng), sizeof FuzzOverlayPng);
    else return nullptr;
    return TRef<TStream>(new TMemoryStream(std::vector<uint8_t>(Bytes.begin(), Bytes.end())));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeFileStreams(), InitializeImaging(), InitializeViewer(), true);
  (void)Ready;
  if (Size > 65536) return 0;
  std::vector<uint8_t> Text{'[', 'M', 'a', 'i', 'n', ']', '\n'};
  Text.insert(Text.end(), Data, Data + Size);
  TRef<TIniFile> Options(new TIniFile);
  TRef<TStream> Stream(new TMemoryStream(std::move(Text)));
  if (!Options->LoadFromStream(Stream.Get()) || !Options->FindSection(u"Main")) return 0;
  TRef<TFileAccessor> Accessor(new TFileAccessor(TRef<TFileSource>(new TFuzzOverlaySource).Get()));
  TRef<TCriticalSection> Lock(new TCriticalSection);
  TRef<TThirdSlide> Overlay = CreateThirdSlide(Accessor.Get(), Options.Get(), 60000, 0.5, {640, 480}, {}, {}, {}, {},
                                               false, nullptr, nullptr, Lock.Get());
  Overlay->Resize({800, 600}, false, false);
  Overlay->Resize({1920, 1080}, true, true);
  Overlay->Resize({0, 0}, false, false);
  const int32_t Points[][2] = {{5, 5}, {400, 590}, {2147483647, 2147483647}, {-2147483647 - 1, 0}};
  for (const auto& P : Points)
    for (int32_t Kind = 0; Kind <= 3; ++Kind) {
      TVykActionInfo Action;
      TVykObject* Hit = nullptr;
      bool Handled = false;
      Overlay->MouseEvent(0, P[0], P[1], 1, Kind, Action, Hit, Handled);
    }
  Overlay->Tick(0);
  Overlay->NavPanelState();
  return 0;
}
