// A navigation-bar skin text with fixed pictures through both bars: the skin is read, the
// bar sized, its buttons set, updated and given a few mouse events. Skin faults end the run
// with the skin error, as the panel ends loading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "viewer/NavBar.h"
#include "viewer/NavSkin.h"
#include "viewer/VideoNavBar.h"

namespace {

// Pictures by name: "a.png" 64 x 32 half transparent, "b.png" 8 x 8 opaque, anything else none.
void FuzzSkinPicture(void*, TCustomNavBar*, const std::u16string& Name, TRef<TSysBitmap>& Bitmap) {
  Bitmap = nullptr;
  const bool A = Name.size() >= 5 && Name.compare(Name.size() - 5, 5, u"a.png") == 0;
  const bool B = Name.size() >= 5 && Name.compare(Name.size() - 5, 5, u"b.png") == 0;
  if (!A && !B) return;
  const int32_t W = A ? 64 : 8, H = A ? 32 : 8;
  Bitmap = CreateDirectSysBitmap(W, H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint8_t* P = Bitmap->ScanLine(Y) + 4 * X;
      P[0] = static_cast<uint8_t>(X * 4);
      P[1] = static_cast<uint8_t>(Y * 8);
      P[2] = 200;
      P[3] = A ? 128 : 255;
    }
}

bool FuzzSkinPlaying(void*) { return false; }
double FuzzSkinDuration(void*) { return 3600000; }

void FuzzSkinRun(TCustomNavBar& Bar, TIniFile& Ini, const std::u16string& Folder) {
  Bar.OnLoadImage = TNavBarLoadImageEvent(&FuzzSkinPicture, nullptr);
  Bar.OnIsPlaying = TNavBarBoolQuery(&FuzzSkinPlaying, nullptr);
  Bar.OnGetDuration = TNavBarDoubleQuery(&FuzzSkinDuration, nullptr);
  Bar.ShowBackground = true;
  Bar.Hue = 30;
  try {
    Bar.LoadSkin(&Ini, Folder);
    Bar.SetWidth(640);
    Bar.SetScale(1.5);
    std::vector<int32_t> Items;
    for (int32_t I = 0; I < Bar.Actions->GetCount() && I < 8; ++I) Items.push_back(I);
    Bar.SetItems(Items, static_cast<int32_t>(Items.size()));
    Bar.Update(0);
    Bar.SetVolume(0.5);
    const int32_t Points[][2] = {{5, 5}, {40, 20}, {200, 20}, {600, 20}, {-3, 70}};
    for (const auto& P : Points) {
      Bar.MouseEvent(1, 0, P[0], P[1], 1);
      Bar.MouseEvent(1, 16, P[0] + 30, P[1], 0);
      Bar.MouseEvent(1, 0, P[0] + 30, P[1], 2);
    }
    Bar.Update(4000000);
  } catch (const ENavSkinError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), true);
  (void)Ready;
  if (Size > 65536) return 0;
  TRef<TIniFile> Ini(new TIniFile);
  TRef<TStream> Stream(new TMemoryStream(std::vector<uint8_t>(Data, Data + Size)));
  Ini->LoadFromStream(Stream.Get());
  {
    TRef<TNavBar> Grid(new TNavBar);
    FuzzSkinRun(*Grid, *Ini, u"skins/");
  }
  {
    TRef<TVideoNavBar> Video(new TVideoNavBar);
    FuzzSkinRun(*Video, *Ini, u"skins/");
  }
  return 0;
}
