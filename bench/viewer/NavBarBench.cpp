// The navigation bars' per-frame work against one full repaint of the same bar ("ratio"):
// - the video bar of a playing show, Update called 60 times per second of show time (one
//   iteration is one second; the position runs through 60 s and starts again), against a
//   repaint of the whole bitmap (background, buttons, track, time text, volume);
// - 60 mouse moves over a grid bar of seven buttons (hovering one slot after another, then
//   outside), against a repaint of the whole grid bar.
// The repaint happens about once per second (the time text), so the per-frame cost should stay
// a small fraction of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"
#include "viewer/NavBar.h"
#include "viewer/VideoNavBar.h"

namespace navbarbench {

// Pictures by name: a w x h opaque picture in one colour from the name's length.
void BenchPicture(void*, TCustomNavBar*, const std::u16string& Name, TRef<TSysBitmap>& Bitmap) {
  const bool Strip = Name.find(u"strip") != std::u16string::npos;
  const int32_t W = Strip ? 224 : 40, H = Strip ? 32 : 36;
  Bitmap = CreateDirectSysBitmap(W, H, PixelFormatA8R8G8B8);
  Bitmap->FillRect(TRect{0, 0, W, H}, 0xC0000000u | (static_cast<uint32_t>(Name.size()) * 0x0A0B0Cu & 0xFFFFFFu));
}

bool BenchPlaying(void*) { return true; }
double BenchDuration(void*) { return 60000; }

TRef<TIniFile> BenchSkin(const std::string& Text) {
  TRef<TIniFile> Ini(new TIniFile);
  TRef<TStream> S(new TMemoryStream(std::vector<uint8_t>(Text.begin(), Text.end())));
  Ini->LoadFromStream(S.Get());
  return Ini;
}

void StartBenchText() {
  static const bool Ready = [] {
    InitializeImaging();
    InitializeText();
    InitializeFreeTypeText();
    std::atexit([] {
      FinalizeFreeTypeText();
      FinalizeText();
    });
    return true;
  }();
  (void)Ready;
}

void BM_VideoBarUpdate(benchmark::State& State) {
  StartBenchText();
  TRef<TVideoNavBar> Bar(new TVideoNavBar);
  Bar->OnLoadImage = TNavBarLoadImageEvent(&BenchPicture, nullptr);
  Bar->OnIsPlaying = TNavBarBoolQuery(&BenchPlaying, nullptr);
  Bar->OnGetDuration = TNavBarDoubleQuery(&BenchDuration, nullptr);
  TRef<TIniFile> Skin = BenchSkin(
      "[Common]\nVideoStyle=1\nflnm_back=back.png\nBgLeft=4\nBgRight=4\n[Pixel positions]\nBarSize=600,40\n"
      "BtnSize=32,32\nDigitSize=10,16\nTrackHeight=8\nVolumeControlLength=60\nLeftSpace=4\nButtonsTrackSpace=6\n"
      "TrackDigitsSpace=4\nDigitsSoundBtnSpace=4\nSoundBtnTrackSpace=4\nRightSpace=4\n[Trackbar]\n"
      "flnm_Line=line.png\nflnm_Polzun=knob.png\n[Buttons]\nflnm_Normal=strip1.png\nflnm_Hover=strip2.png\n"
      "flnm_Click=strip3.png\n");
  Bar->LoadSkin(Skin.Get(), u"skin/");
  Bar->SetWidth(1280);
  Bar->SetScale(1);
  const int32_t Items[] = {0, 1};
  Bar->SetItems(Items, 2);
  Bar->Update(0);
  Bar->SetVolume(0.8);
  int32_t Frame = 0;
  RunAgainst(
      State, [] {},
      [&] {
        for (int32_t I = 0; I < 60; ++I, Frame = (Frame + 1) % 3600) Bar->Update(Frame * 1000.0 / 60);
      },
      [&] {
        for (int32_t I = 0; I < 60; ++I) {
          Bar->Image = nullptr;
          Bar->Repaint(63);
        }
      });
}
BENCHMARK(BM_VideoBarUpdate)->UseManualTime();

void BM_GridBarMouseMoves(benchmark::State& State) {
  StartBenchText();
  TRef<TNavBar> Bar(new TNavBar);
  Bar->OnLoadImage = TNavBarLoadImageEvent(&BenchPicture, nullptr);
  Bar->ShowBackground = true;
  Bar->Hue = 40;
  std::string Text =
      "[Common]\nColsCount=3\nRowsCount=1\n[CellWithObjects]\nCell=2,1\nLeftOffset=4\nTopOffset=3\nRightOffset=4\n"
      "BottomOffset=3\n[Cell(1:1)]\nBounds=0,0,10,36\nflnm_Texture=side.png\n[Cell(2:1)]\nBounds=0,0,20,36\n"
      "flnm_Texture=middle.png\n[Cell(3:1)]\nBounds=0,0,10,36\nflnm_Texture=side.png\n[Objects]\nCount=7\n";
  for (const char* A : {"home", "backward", "forward", "pause", "print", "help", "exit"})
    Text += std::string("[Action-") + A +
            "]\nBtnTextureNormalBounds=0,0,24,20\nBtnTextureHoverBounds=8,8,24,20\nflnm_BtnTextureNormal=b.png\n"
            "BgTextureNormalBounds=0,0,40,30\nflnm_BgTextureNormal=bg.png\n";
  TRef<TIniFile> Skin = BenchSkin(Text);
  Bar->LoadSkin(Skin.Get(), u"skin/");
  const int32_t Items[] = {0, 1, 2, 3, 4, 5, 6};
  Bar->SetItems(Items, 7);
  int32_t Step = 0;
  RunAgainst(
      State, [] {},
      [&] {
        for (int32_t I = 0; I < 60; ++I, Step = (Step + 1) % 320) Bar->MouseEvent(1, 0, Step, 18, 0);
      },
      [&] {
        for (int32_t I = 0; I < 60; ++I) {
          Bar->Invalidate(TRect{0, 0, Bar->Width, Bar->Height});
          Bar->Repaint();
        }
      });
}
BENCHMARK(BM_GridBarMouseMoves)->UseManualTime();

}  // namespace navbarbench
