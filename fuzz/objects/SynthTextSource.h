#pragma once
// A file source in memory that answers every vector-text name with outlines in a synthetic
// font and holds that font's glyph cache, so texts measure and render the same whatever
// fonts are installed (the fuzz targets and benchmarks of text objects use it).
#include <cstdint>
#include <string>

#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"
#include "show/FileSource.h"
#include "text/CachedVectorText.h"

namespace synth_source {

inline constexpr char16_t SynthFont[] = u"Synth:";

template <class T>
inline void Put(std::string& S, T V) {
  S.append(reinterpret_cast<const char*>(&V), sizeof V);
}

// The glyph-cache stream of the synthetic font: a square (index 36) and a triangle (37) at
// 72 points, ascent 8 and descent 2.
inline std::string GlyphCacheBytes() {
  struct TPt {
    float X, Y;
    int32_t Kind;
  };
  const TPt Square[] = {{2, -8, 0}, {12, -8, 1}, {12, 2, 1}, {2, 2, 1}, {2, -8, 1}, {0, 0, 9}};
  const TPt Triangle[] = {{1, 2, 0}, {7, 2, 1}, {4, -8, 1}, {0, 0, 9}};
  std::string S;
  Put<int32_t>(S, 2);
  const std::u16string Key = SynthFont;
  Put<int32_t>(S, static_cast<int32_t>(Key.size()));
  S.append(reinterpret_cast<const char*>(Key.data()), Key.size() * 2);
  auto Glyph = [&S](uint16_t Index, int32_t Width, const TPt* Points, int32_t Count) {
    Put<uint16_t>(S, Index);
    for (int32_t V : {1, Width, 1, 8, 2}) Put<int32_t>(S, V);
    Put<float>(S, 72);
    Put<int32_t>(S, Count);
    for (int32_t I = 0; I < Count; ++I) {
      Put<float>(S, Points[I].X);
      Put<float>(S, Points[I].Y);
      Put<int32_t>(S, Points[I].Kind);
    }
  };
  Glyph(36, 10, Square, 6);
  Glyph(37, 6, Triangle, 4);
  return S;
}

// A vector-text stream of LineCount lines of two squares and a triangle.
inline std::string VectorTextBytes(int32_t LineCount) {
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(LineCount);
  Text->Metrics = {8, 2, -1, 1, 3, 1};
  for (int32_t L = 0; L < LineCount; ++L) {
    Text->Lines[static_cast<size_t>(L)]->AddGlyph(SynthFont, 36, 0, 72);
    Text->Lines[static_cast<size_t>(L)]->AddGlyph(SynthFont, 36, 20, 72);
    Text->Lines[static_cast<size_t>(L)]->AddGlyph(SynthFont, 37, 40, 72);
  }
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteCachedVectorText(Text.Get(), S.Get());
  return std::string(reinterpret_cast<const char*>(S->Memory()), static_cast<size_t>(S->GetSize()));
}

inline TRef<TStream> StreamOf(const std::string& Bytes) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  S->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

// A show whose every vector-text name has outlines and whose synthetic font is cached.
class TSynthTextSource : public TFileSource {
 public:
  explicit TSynthTextSource(int32_t LineCount) : Text(VectorTextBytes(LineCount)) {}
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    if (Name.starts_with(u"VectTxt2: ")) return StreamOf(Text);
    if (Name == std::u16string(u"VectTextCache: ") + SynthFont) return StreamOf(Cache);
    return nullptr;
  }
  std::string Text;
  std::string Cache = GlyphCacheBytes();
};

}  // namespace synth_source
