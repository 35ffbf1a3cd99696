#pragma once
// Helpers of the button tests: the pixels of an image, the models of tests/tools/
// button_models.py, a button set written into a temporary folder whose images are served by a
// file accessor over the real files, and button sets of one colour per state.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"
#include "imaging/SysBitmap.h"
#include "objects/ButtonBitmaps.h"
#include "objects/ButtonProducer.h"
#include "objects/ImageFixtures.h"
#include "show/FileAccessor.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace buttonfix {

// An image's level 0 as "A8R8G8B8" pixels, rows top down.
struct TPixels {
  int32_t W = 0;
  int32_t H = 0;
  std::vector<TFColorA> P;
  const TFColorA& At(int32_t X, int32_t Y) const { return P[static_cast<size_t>(Y) * W + X]; }
  uint32_t ARGB(int32_t X, int32_t Y) const { return std::bit_cast<uint32_t>(At(X, Y)); }
};

inline TPixels PixelsOf(TImage* Image) {
  TPixels R;
  if (!Image) return R;
  auto* B = static_cast<TSysBitmap*>(Image->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
  R.W = B->Width();
  R.H = B->Height();
  for (int32_t Y = 0; Y < R.H; ++Y) R.P.insert(R.P.end(), B->Line32(Y), B->Line32(Y) + R.W);
  return R;
}

inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// The folder of the numpy models (made once per build).
inline const std::string& ModelFolder() {
  static const std::string Folder = ToolScriptOutput("button_models.py");
  return Folder;
}

// A folder of button-set files and the accessor that reads them. LoadPart is what a
// producer's LoadImage calls: the accessor's shared image of the file (its "Image not found"
// card when the file is missing), counted per name.
struct TButtonSetDir {
  // Each set starts from an empty part cache: the cache lives as long as the process, and
  // the sets of earlier tests had the same names.
  TButtonSetDir() {
    std::lock_guard Guard(ButtonBitmapsLock());
    if (ButtonBitmaps()) ButtonBitmaps()->ClearImages();
  }

  TTempDir Dir;
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  std::map<std::u16string, int> Loads;

  std::u16string PathOf(const std::u16string& Name) const { return U16(Dir.Path()) + u"/" + Name; }
  TRef<TImage> LoadPart(const std::u16string& Name) {
    ++Loads[Name];
    return GetImage(Accessor.Get(), PathOf(Name));
  }
  TButtonLoadImageMethod Loader() { return MakeMethod<&TButtonSetDir::LoadPart>(this); }
};

// A button set Name under Folder: each state an H x H picture of one colour (normal, hover,
// pressed), cut into nine parts with corners of a quarter of the side; Extra goes into its
// "TextParams".
inline void WriteButtonSet(const std::string& Folder, const std::string& Name, int H, const std::string& Extra = "") {
  const std::string Dir = Folder + "/" + Name;
  std::filesystem::create_directories(Dir);
  const char* Colours[3] = {"red", "lime", "blue"};
  const char* Sections[3] = {"NormalState", "HoverState", "ClickState"};
  const int Q = H / 4, F = H;
  const int Rects[9][4] = {{0, 0, Q, Q},     {Q, 0, F - Q, Q},     {F - Q, 0, F, Q},
                           {F - Q, Q, F, F - Q}, {F - Q, F - Q, F, F}, {Q, F - Q, F - Q, F},
                           {0, F - Q, Q, F}, {0, Q, Q, F - Q},     {Q, Q, F - Q, F - Q}};
  const char* Keys[9] = {"LeftTop", "Top", "RightTop", "Right", "RightBottom", "Bottom", "LeftBottom", "Left", "Center"};
  std::ofstream Ini(Dir + "/btn.ini");
  for (int S = 0; S < 3; ++S) {
    const std::string Png = std::string("s") + std::to_string(S) + ".png";
    image_fixtures::Convert(
        {"-size", std::to_string(H) + "x" + std::to_string(H), std::string("xc:") + Colours[S], "png32:" + Dir + "/" + Png});
    Ini << "[" << Sections[S] << "]\n";
    for (int K = 0; K < 9; ++K)
      Ini << Keys[K] << "=" << Name << "/" << Png << "," << Rects[K][0] << "," << Rects[K][1] << "," << Rects[K][2]
          << "," << Rects[K][3] << "\n";
  }
  Ini << "[TextParams]\nColor=#203040\n" << Extra;
}

}  // namespace buttonfix
