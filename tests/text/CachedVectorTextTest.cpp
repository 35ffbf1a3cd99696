/*
 * Checks how a cached vector text is written to a stream, read back and served from the glyph
 * cache. The text itself holds font keys, glyph indices, pen positions and sizes per line;
 * outlines and metrics are looked up in the global GlyphFontCache when asked for, so the tests put
 * synthetic squares there first. The stream tests pack bytes by hand and compare them with the
 * writer's output or feed them to the reader. As the tests share one cache, the fixture empties it
 * before and after each of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "support/AssertText.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

namespace cachedvectortext_test {

// Little-endian bytes of a vector-text stream, packed field by field as the reader expects.
struct TPacker {
  std::vector<uint8_t> Bytes;
  // Returns the packer itself, so the fields of a stream can be chained in file order.
  TPacker& I32(int32_t V) { return Raw(&V, 4); }
  TPacker& F32(float V) { return Raw(&V, 4); }
  TPacker& U16(uint16_t V) { return Raw(&V, 2); }
  // A key is a 32-bit count of UTF-16 units followed by the units, with no terminator: u"Arial:"
  // takes 4 + 12 bytes.
  TPacker& Key(const std::u16string& K) {
    I32(static_cast<int32_t>(K.size()));
    for (char16_t C : K) U16(static_cast<uint16_t>(C));
    return *this;
  }
  // Copies the value as it lies in memory, so the bytes come out little-endian only on a
  // little-endian machine.
  TPacker& Raw(const void* P, size_t N) {
    const auto* B = static_cast<const uint8_t*>(P);
    Bytes.insert(Bytes.end(), B, B + N);
    return *this;
  }
};

std::vector<uint8_t> BytesWritten(TVectorText* Text) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteCachedVectorText(Text, S.Get());
  return std::vector<uint8_t>(S->Memory(), S->Memory() + S->GetSize());
}

// Fonts, if given, collects the keys that the reader hands to its callback; without it the
// callback does nothing.
TRef<TCachedVectorText> ReadBytes(std::vector<uint8_t> Bytes, std::vector<std::u16string>* Fonts = nullptr) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>(std::move(Bytes));
  S->SetPosition(S->GetSize());  // the reader starts from the beginning wherever the stream stands
  TRef<TCachedVectorText> Text;
  ReadCachedVectorText(Text, S.Get(), [Fonts](const std::u16string& Key) {
    if (Fonts) Fonts->push_back(Key);
  });
  return Text;
}

// Caches a glyph under Key: a square from (A, -Ascent) to (A + B, Descent) at Size.
void CacheSquare(const std::u16string& Key, uint16_t Index, float Size, int32_t A, int32_t B, int32_t C,
                 int32_t Ascent, int32_t Descent) {
  int32_t Pos = -1;
  TGlyphCache* Font = GlyphFontCache->Find(Key, Pos);
  // Only the first glyph of a key makes a font entry; later ones join it, as the two "Synth:"
  // squares of the measuring test do.
  if (!Font) {
    TRef<TGlyphCache> New = MakeRef<TGlyphCache>();
    New->Key = Key;
    GlyphFontCache->Add(New.Get());
    // New is released at the end of this block, so Font relies on the reference that the cache
    // keeps.
    Font = New.Get();
  }
  TGlyphInfo Info;
  Info.GlyphID = {Key, Index, Size};
  Info.LeftBearing = A;
  Info.BlackWidth = B;
  Info.RightBearing = C;
  Info.Advance = A + B + C;
  Info.Ascent = Ascent;
  Info.Descent = Descent;
  Info.Height = Ascent + Descent;
  TPath Path;
  // Corner, width and height, with y growing downwards from the baseline: A 2, B 10, Ascent 8,
  // Descent 2 give a square from (2, -8) to (12, 2).
  PathAddRect(Path, static_cast<float>(A), static_cast<float>(-Ascent), static_cast<float>(B),
              static_cast<float>(Ascent + Descent));
  Font->AddGlyph(Info, Path, Pos);
}

TRef<TCachedVectorText> OneGlyphText(const std::u16string& Key, uint16_t Index, int32_t X, float Size) {
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(1);
  // In order: ascent, descent, underline position and size, strike-out position and size.
  Text->Metrics = {8, 2, -1.5f, 1, 3, 0.5f};
  Text->Lines[0]->AddGlyph(Key, Index, X, Size);
  return Text;
}

class CachedVectorText : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeText();
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
  }
  void TearDown() override { GlyphFontCache->Clear(); }
};

TEST_F(CachedVectorText, WritesTheStreamLayoutExactly) {
  TRef<TCachedVectorText> Text = OneGlyphText(u"Arial:", 36, 3, 72);
  const std::vector<uint8_t> Written = BytesWritten(Text.Get());
  TPacker Expected;
  Expected.I32(1).I32(8).I32(2).F32(-1.5f).F32(1).F32(3).F32(0.5f);  // header
  Expected.I32(1);                                                    // the line's glyph count
  Expected.I32(3).F32(72).U16(36).Key(u"Arial:");                     // the glyph
  // 28 bytes of header, 4 of glyph count and 26 of glyph (X 4, size 4, index 2, key length 4, six
  // units 12).
  ASSERT_EQ(Written.size(), 58u);
  EXPECT_EQ(Written, Expected.Bytes);

  // Only a cached text has this form.
  class TOtherText : public TVectorText {
    void GetLineMetrics(int32_t, TLineMetrics&) override {}
    int32_t GetGlyphCount(int32_t) override { return 0; }
    void GetGlyphOutline(TPath&, int32_t, int32_t) override {}
    void GetGlyphInfo(TVectorGlyphInfo&, int32_t, int32_t) override {}
  };
  // Its overrides do nothing, since the write has to be refused for the type of the text, not for
  // its content.
  TRef<TOtherText> Other = MakeRef<TOtherText>();
  EXPECT_FALSE(AssertTextOf([&] { BytesWritten(Other.Get()); }).empty());
}

// The values sit at the edges of their fields: the largest 16-bit index, a negative pen position
// and the largest 32-bit one, a key beyond ASCII, an empty key, and an empty line between filled
// ones.
TEST_F(CachedVectorText, RoundTripsLinesKeysAndMetrics) {
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(3);
  Text->Metrics = {57, 13, -7.25f, 4.5f, 20, 4.5f};
  Text->Lines[0]->AddGlyph(u"Arial:", 43, 0, 72);
  Text->Lines[0]->AddGlyph(u"Arial:Bold,Italic", 72, 41, 36.5f);
  Text->Lines[0]->AddGlyph(u"Noto Sans \u0645:", 0xFFFF, -5, 72);
  // Line 1 stays empty.
  Text->Lines[2]->AddGlyph(u"", 7, 2147483647, 0);
  const std::vector<uint8_t> Written = BytesWritten(Text.Get());

  std::vector<std::u16string> Fonts;
  TRef<TCachedVectorText> Read = ReadBytes(Written, &Fonts);
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->LineCount, 3);
  // Asserted rather than expected, because the loop below indexes Lines directly.
  ASSERT_EQ(Read->Lines.size(), 3u);
  EXPECT_EQ(Read->Metrics.Ascent, 57);
  EXPECT_EQ(Read->Metrics.Descent, 13);
  EXPECT_EQ(Read->Metrics.UnderlinePos, -7.25f);
  EXPECT_EQ(Read->Metrics.UnderlineSize, 4.5f);
  EXPECT_EQ(Read->Metrics.StrikeOutPos, 20.0f);
  EXPECT_EQ(Read->Metrics.StrikeOutSize, 4.5f);
  for (int32_t L = 0; L < 3; ++L) {
    ASSERT_EQ(Read->GetGlyphCount(L), Text->GetGlyphCount(L)) << L;
    for (int32_t G = 0; G < Text->GetGlyphCount(L); ++G) {
      const TGlyphPointer* Want = Text->Lines[static_cast<size_t>(L)]->GetGlyph(G);
      const TGlyphPointer* Got = Read->Lines[static_cast<size_t>(L)]->GetGlyph(G);
      EXPECT_TRUE(Got->Key == Want->Key) << L << "/" << G;
      EXPECT_EQ(Got->Index, Want->Index);
      EXPECT_EQ(Got->X, Want->X);
      EXPECT_EQ(Got->Size, Want->Size);
    }
  }
  // Every glyph's key, in file order, as it is read.
  const std::vector<std::u16string> WantFonts = {u"Arial:", u"Arial:Bold,Italic", u"Noto Sans \u0645:", u""};
  EXPECT_EQ(Fonts, WantFonts);
  // Writing the result again must give the same bytes, which also covers a field the comparisons
  // above might leave out.
  EXPECT_EQ(BytesWritten(Read.Get()), Written);
  // A line index past the end or below 0 counts as a line without glyphs.
  EXPECT_EQ(Read->GetGlyphCount(3), 0);
  EXPECT_EQ(Read->GetGlyphCount(-1), 0);
}

// The outline is scaled by pointer size over cached size: 36 over 72 halves it, so the corner (12,
// 2) becomes (6, 1). The glyph is found by key and index even where the two sizes differ.
TEST_F(CachedVectorText, ServesCachedGlyphsScaledToThePointerSize) {
  struct TCase {
    float PointerSize, CachedSize, Ratio;
  };
  // Both sizes must be above 0 to scale; a cached size of 0 would make the ratio infinite.
  const TCase Cases[] = {{36, 72, 0.5f}, {72, 72, 1}, {144, 72, 2}, {0, 72, 1}, {-36, 72, 1}, {36, 0, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.PointerSize << " over " << C.CachedSize);
    GlyphFontCache->Clear();
    CacheSquare(u"Synth:", 36, C.CachedSize, 2, 10, 3, 8, 2);
    TRef<TCachedVectorText> Text = OneGlyphText(u"Synth:", 36, 5, C.PointerSize);
    TPath Path;
    Text->GetGlyphOutline(Path, 0, 0);
    // Four corners, and the first one again to close the outline.
    ASSERT_EQ(Path.Count, 5);
    // Relative to the glyph's own pen: the pointer's X of 5 is not added.
    const float Want[5][2] = {{2, -8}, {12, -8}, {12, 2}, {2, 2}, {2, -8}};
    for (int32_t P = 0; P < 5; ++P) {
      // Exact comparison works because the ratios 0.5, 1 and 2 scale these small integers without
      // rounding.
      EXPECT_EQ(Path.Items[static_cast<size_t>(P)].X, Want[P][0] * C.Ratio) << P;
      EXPECT_EQ(Path.Items[static_cast<size_t>(P)].Y, Want[P][1] * C.Ratio) << P;
    }
    // The metrics are the cached ones, whatever the pointer's size.
    TVectorGlyphInfo Info;
    Text->GetGlyphInfo(Info, 0, 0);
    EXPECT_EQ(Info.LeftBearing, 2);
    EXPECT_EQ(Info.BlackWidth, 10);
    EXPECT_EQ(Info.RightBearing, 3);
    EXPECT_EQ(Info.Advance, 15);
    EXPECT_EQ(Info.Ascent, 8);
    EXPECT_EQ(Info.Descent, 2);
    EXPECT_EQ(Info.Height, 10);
    EXPECT_EQ(Info.X, 5);
  }
}

// A text outlives its cached glyphs: the outline then comes back empty, the glyph info keeps all
// but X, and a line falls back to the text's own metrics.
TEST_F(CachedVectorText, GlyphsMissingFromTheCacheAreEmpty) {
  struct TCase {
    const char* Name;
    std::u16string Key;
    uint16_t Index;
    int32_t Line, Glyph;
    bool NewOwner;    // another show takes the cache after the text was made
    int32_t WantX;
    bool LineEmpty;   // none of the line's glyphs is cached
  };
  const TCase Cases[] = {
      {"font cleared by a new owner", u"Synth:", 36, 0, 0, true, 5, true},
      {"empty key", u"", 36, 0, 0, false, 5, true},
      {"other index", u"Synth:", 37, 0, 0, false, 5, true},
      {"no such glyph", u"Synth:", 36, 0, 1, false, 0, false},
      {"no such line", u"Synth:", 36, 1, 0, false, 0, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Undoes the owner change of the first row, so that each row starts from the same cache.
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
    CacheSquare(u"Synth:", 36, 72, 2, 10, 3, 8, 2);
    TRef<TCachedVectorText> Text = OneGlyphText(C.Key, C.Index, 5, 72);
    // The change of owner drops the cached fonts while the text keeps its pointers, which is why
    // this row still expects X 5.
    if (C.NewOwner) GlyphFontCache->SetOwner(u"show-1");
    TPath Path;
    // A point left in the path shows that the call empties it even when it finds no glyph.
    PathAddPoint(Path, 1, 1, PathKindMove);
    Text->GetGlyphOutline(Path, C.Line, C.Glyph);
    EXPECT_EQ(Path.Count, 0);
    // The metric fields stay as the caller had them; X is the pointer's or 0.
    TVectorGlyphInfo Info;
    Info.BlackWidth = 99;
    Info.X = 77;
    Text->GetGlyphInfo(Info, C.Line, C.Glyph);
    EXPECT_EQ(Info.BlackWidth, 99);
    EXPECT_EQ(Info.X, C.WantX);
    // A line with nothing cached measures as an empty line of the text's font height.
    TLineMetrics M;
    M.Width = 5;
    Text->GetLineMetrics(C.Line, M);
    EXPECT_EQ(M.Width, C.LineEmpty ? 0 : 15);
    EXPECT_EQ(M.Ascent, 8);
    EXPECT_EQ(M.Descent, 2);
    EXPECT_EQ(M.Height, 10);
  }
}

TEST_F(CachedVectorText, MeasuresLinesFromTheCachedMetrics) {
  CacheSquare(u"Synth:", 1, 72, 2, 10, 3, 8, 2);   // ink inside its cell
  CacheSquare(u"Synth:", 2, 72, -4, 6, 1, 9, 1);   // ink 4 left of its pen
  CacheSquare(u"Big:", 3, 72, 0, 5, -3, 12, 5);    // ink 3 past its advance
  struct TCase {
    const char* Name;
    std::vector<std::pair<uint16_t, int32_t>> Glyphs;  // index (in "Synth:" below 3) and pen X
    TLineMetrics Want;                                  // LeftBearing, InkWidth, RightBearing, Width, Asc, Desc, Height
  };
  // Positions count from the pen of the first cached glyph, so moving the pen changes nothing. In
  // "overhang left" the cells end at 3 + 15 = 18 and the ink starts at -4, giving an InkWidth of
  // 22. In "overhang right" the advances end at 15 + 2 = 17 but the ink at 20, giving a
  // RightBearing of -3. Ink inside the cells does not shrink the range: one glyph measures 15, not
  // 10.
  const TCase Cases[] = {
      {"one glyph", {{1, 0}}, {0, 15, 0, 15, 8, 2, 10}},
      {"pen moved", {{1, 7}}, {0, 15, 0, 15, 8, 2, 10}},
      {"overhang left", {{2, 0}, {1, 3}}, {-4, 22, 0, 18, 9, 2, 11}},
      {"overhang right and a taller font", {{1, 0}, {3, 15}}, {0, 20, -3, 17, 12, 5, 17}},
      {"uncached glyph skipped", {{9, 0}, {1, 20}}, {0, 15, 0, 15, 8, 2, 10}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(1);
    // Below the ascents and descents expected here, so those can only come from the glyphs and not
    // from the fallback.
    Text->Metrics = {6, 1, 0, 0, 0, 0};
    // Size 36 is half the cached 72, yet the expected widths are the cached ones: measuring does
    // not scale.
    for (const auto& [Index, X] : C.Glyphs) Text->Lines[0]->AddGlyph(Index == 3 ? u"Big:" : u"Synth:", Index, X, 36);
    TLineMetrics M;
    Text->GetLineMetrics(0, M);
    EXPECT_EQ(M.LeftBearing, C.Want.LeftBearing);
    EXPECT_EQ(M.InkWidth, C.Want.InkWidth);
    EXPECT_EQ(M.RightBearing, C.Want.RightBearing);
    EXPECT_EQ(M.Width, C.Want.Width);
    EXPECT_EQ(M.Ascent, C.Want.Ascent);
    EXPECT_EQ(M.Descent, C.Want.Descent);
    EXPECT_EQ(M.Height, C.Want.Height);
  }
}

TEST_F(CachedVectorText, RefusesDamagedStreams) {
  TRef<TCachedVectorText> Good = MakeRef<TCachedVectorText>(2);
  Good->Metrics = {8, 2, -1.5f, 1, 3, 0.5f};
  Good->Lines[0]->AddGlyph(u"Arial:", 36, 3, 72);
  Good->Lines[1]->AddGlyph(u"Arial:Bold", 40, 0, 72);
  const std::vector<uint8_t> GoodBytes = BytesWritten(Good.Get());

  const auto Header = [](int32_t LineCount) {
    TPacker P;
    P.I32(LineCount).I32(8).I32(2).F32(-1).F32(1).F32(3).F32(1);
    return P;
  };
  // Zero bytes after the count keep the stream from ending right there, so the count has to be
  // judged against the bytes that remain.
  const auto Padded = [](TPacker P, size_t Size) {
    P.Bytes.resize(std::max(P.Bytes.size(), Size));
    return P.Bytes;
  };
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  struct TCase {
    std::string Name;
    std::vector<uint8_t> Bytes;
  };
  // The NaN and infinity rows are complete streams, so only a check of the value itself can refuse
  // them. The two metric rows have no lines, which is valid in itself.
  std::vector<TCase> Cases = {
      {"negative line count", Header(-1).Bytes},
      {"line count 2^30 in 100 bytes", Padded(Header(1 << 30), 100)},
      {"negative glyph count", Header(1).I32(-1).Bytes},
      {"glyph count 2^30 in 100 bytes", Padded(Header(1).I32(1 << 30), 100)},
      {"key length past the end", Header(1).I32(1).I32(0).F32(72).U16(1).I32(1000).U16('A').Bytes},
      {"negative key length", Header(1).I32(1).I32(0).F32(72).U16(1).I32(-2).Bytes},
      {"glyph size NaN", Header(1).I32(1).I32(0).F32(NaN).U16(1).Key(u"A:").Bytes},
      {"glyph size infinite", Header(1).I32(1).I32(0).F32(-Inf).U16(1).Key(u"A:").Bytes},
      {"underline position NaN", TPacker().I32(0).I32(8).I32(2).F32(NaN).F32(1).F32(3).F32(1).Bytes},
      {"strike-out size infinite", TPacker().I32(0).I32(8).I32(2).F32(-1).F32(1).F32(3).F32(Inf).Bytes},
  };
  // Cut anywhere, inside every field, the stream is short of what it promises.
  for (size_t Cut = 0; Cut < GoodBytes.size(); ++Cut)
    Cases.push_back({"cut at " + std::to_string(Cut),
                     std::vector<uint8_t>(GoodBytes.begin(), GoodBytes.begin() + static_cast<ptrdiff_t>(Cut))});
  for (const TCase& C : Cases) {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>(C.Bytes);
    // Starts out holding a text, to show that a refused read leaves the caller's reference alone:
    // the result may be assigned only after everything has been read.
    TRef<TCachedVectorText> Text = Good;
    EXPECT_THROW(ReadCachedVectorText(Text, S.Get()), EStreamReadError) << C.Name;
    EXPECT_EQ(Text.Get(), Good.Get()) << C.Name;
  }
  // The whole stream reads; so does an empty text.
  EXPECT_EQ(ReadBytes(GoodBytes)->GetGlyphCount(1), 1);
  EXPECT_EQ(ReadBytes(Header(0).Bytes)->LineCount, 0);
}

}  // namespace cachedvectortext_test
