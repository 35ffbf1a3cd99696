#pragma once
// Helpers of the button tests: the pixels of an image, the models of tests/tools/
// button_models.py, and a button set written into a temporary folder whose images are served
// by a file accessor over the real files.
#include <gtest/gtest.h>

#include <bit>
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

}  // namespace buttonfix
