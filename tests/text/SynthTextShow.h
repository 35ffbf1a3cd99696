#pragma once
// Shows that carry their own text outlines in the synthetic font of tests/tools/glyphcache.py,
// so a text renders and measures the same whatever fonts are installed: the vector-text
// stream of a key (squares and triangles in "Synth:"), the glyph-cache stream of that font,
// and an accessor over a show the show writer packs from them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/TextConv.h"
#include "fuzz/objects/SynthTextSource.h"
#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/VykUnpack.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace synth_text {

// The synthetic font: index 36 a square with ink from (2, -8) to (12, 2), index 37 a triangle
// of base 6 and height 10, ascent 8 and descent 2 at 72 points.
constexpr const char16_t* SynthKey = synth_source::SynthFont;
constexpr double SquareInk = 100, TriangleInk = 30;

// The vector-text stream of LineCount lines, each two squares and a triangle 20 pixels apart
// (the one the in-memory synthetic show of the fuzz targets serves).
inline std::string SynthVectorTextBytes(int32_t LineCount = 1) { return synth_source::VectorTextBytes(LineCount); }

// An accessor over a packed show written by the show writer from (name, file) entries.
inline TRef<TFileAccessor> ShowAccessor(const TTempDir& Dir, const std::string& Name,
                                        const std::vector<std::pair<std::u16string, std::string>>& Entries) {
  std::vector<std::string> Args{Dir.File(Name)};
  for (const auto& [Entry, File] : Entries) Args.insert(Args.end(), {"--entry", ToUtf8(Entry), "1", "@" + File});
  RunToolScript("showwriter.py", Args);
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(Dir.File(Name)));
  TRef<TPackedFileSource> Source = MakeRef<TPackedFileSource>(Unpack.Get(), false);
  return MakeRef<TFileAccessor>(Source.Get());
}

// A glyph-cache stream of tests/tools/glyphcache.py ("good" is the font's sound one).
inline std::string GlyphCacheFile(const std::string& Name) {
  return ToolScriptOutput("glyphcache.py") + "/" + Name + ".bin";
}

// The sum of the alpha of every pixel, in whole pixels.
inline double InkOf(TBitmap* Bitmap) {
  double Sum = 0;
  std::vector<TFColorA> Row(static_cast<size_t>(Bitmap->Width()));
  for (int32_t Y = 0; Y < Bitmap->Height(); ++Y) {
    Bitmap->GetPixels32(Row, 0, 0, Y, Bitmap->Width());
    for (const TFColorA& C : Row) Sum += C.A / 255.0;
  }
  return Sum;
}

}  // namespace synth_text
