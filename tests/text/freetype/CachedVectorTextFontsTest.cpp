// Cached vector texts built at run time from the installed fonts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "FontFixture.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/Vectorizer.h"
#include "text/freetype/FreeTypeFont.h"

namespace cachedtextfonts_test {

TRef<TStringList> LinesOf(std::initializer_list<const char16_t*> Lines) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const char16_t* S : Lines) L->Add(S);
  return L;
}

class CachedTextFonts : public testing::Test {
 protected:
  // The glyph cache is one global shared by the tests, so it is emptied before and after each one;
  // the exact counts checked below, one font or none, depend on starting from empty. StartFonts
  // does its work once per process, so repeating the call here costs nothing.
  void SetUp() override {
    fontfix::StartFonts();
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
  }
  void TearDown() override { GlyphFontCache->Clear(); }
  static TFontParams Font(std::u16string_view Name, float Size) { return MakeFontParams(Name, Size, 0, {}, {}, true); }
};

TEST_F(CachedTextFonts, TextsInOneFontShareTheirGlyphs) {
  TFontParams F = Font(u"Arial", 72);
  TRef<TCachedVectorText> A = CreateCachedVectorText(F, *LinesOf({u"Hello", u"world"}));
  TFontParams Half = Font(u"Arial", 36);
  TRef<TCachedVectorText> B = CreateCachedVectorText(Half, *LinesOf({u"Help"}));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->LineCount, 2);
  EXPECT_GT(A->Metrics.Ascent, 0);
  ASSERT_EQ(A->GetGlyphCount(0), 5);
  ASSERT_EQ(B->GetGlyphCount(0), 4);
  // The key does not vary with the point size, so the 72-point and 36-point texts end up under a
  // single cache entry.
  const std::u16string Key = A->GetLine(0)->GetGlyph(0)->Key;
  EXPECT_EQ(B->GetLine(0)->GetGlyph(0)->Key, Key);
  ASSERT_EQ(GlyphFontCache->Fonts.size(), 1u);

  // "Hello world" and "Help" use H e l o w r d p: every index is cached once.
  int32_t Pos = -1;
  TGlyphCache* Cache = GlyphFontCache->Find(Key, Pos);
  ASSERT_TRUE(Cache);
  std::set<uint16_t> Indexes;
  // insert().second is false for an index already in the set, so a glyph cached twice fails here.
  // The first text brings 7 different letters and "Help" adds only the p, which makes 8.
  for (const TRef<TGlyphData>& G : Cache->Glyphs) EXPECT_TRUE(Indexes.insert(G->Info.GlyphID.Index).second);
  EXPECT_EQ(Indexes.size(), 8u);

  // The 36-point "H" is served from the 72-point outline, halved; its metrics stay at 72.
  TPath Big, Small;
  A->GetGlyphOutline(Big, 0, 0);
  B->GetGlyphOutline(Small, 0, 0);
  ASSERT_GT(Big.Count, 0);
  // Equal counts must be asserted before the loop, because it indexes both outlines by Big's
  // count.
  ASSERT_EQ(Small.Count, Big.Count);
  for (int32_t P = 0; P < Big.Count; ++P) {
    EXPECT_FLOAT_EQ(Small.Items[static_cast<size_t>(P)].X, Big.Items[static_cast<size_t>(P)].X / 2);
    EXPECT_FLOAT_EQ(Small.Items[static_cast<size_t>(P)].Y, Big.Items[static_cast<size_t>(P)].Y / 2);
  }
  TVectorGlyphInfo InfoA, InfoB;
  A->GetGlyphInfo(InfoA, 0, 0);
  B->GetGlyphInfo(InfoB, 0, 0);
  EXPECT_EQ(InfoB.BlackWidth, InfoA.BlackWidth);
  EXPECT_EQ(InfoB.Advance, InfoA.Advance);

  // Written and read back, the text gives the same glyphs, pens and line metrics.
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteCachedVectorText(A.Get(), S.Get());
  TRef<TCachedVectorText> Read;
  ReadCachedVectorText(Read, S.Get());
  ASSERT_TRUE(Read);
  for (int32_t L = 0; L < 2; ++L) {
    TLineMetrics MA, MR;
    A->GetLineMetrics(L, MA);
    Read->GetLineMetrics(L, MR);
    // A positive width keeps the equality checks below from passing on two empty lines.
    EXPECT_GT(MA.Width, 0);
    EXPECT_EQ(MR.Width, MA.Width);
    EXPECT_EQ(MR.InkWidth, MA.InkWidth);
    EXPECT_EQ(MR.Height, MA.Height);
    for (int32_t G = 0; G < A->GetGlyphCount(L); ++G) {
      TVectorGlyphInfo IA, IR;
      A->GetGlyphInfo(IA, L, G);
      Read->GetGlyphInfo(IR, L, G);
      EXPECT_EQ(IR.X, IA.X);
      EXPECT_EQ(IR.Advance, IA.Advance);
    }
  }
}

TEST_F(CachedTextFonts, AFontWithoutOutlinesIsBuiltAsArial) {
  // The bitmap face that StartFonts writes and lets fontconfig accept. F is a variable because the
  // call changes it: its Name comes back as Arial.
  TFontParams F = Font(u"Test Bitmap", 72);
  TRef<TCachedVectorText> Text = CreateCachedVectorText(F, *LinesOf({u"Hi"}));
  ASSERT_TRUE(Text);
  EXPECT_EQ(ToUtf8(F.Name), "Arial");
  // Keys begin with the resolved family, which may differ from the requested name: where Arial
  // resolves to Liberation Sans, the prefix is "Liberation Sans:". Searching with rfind from
  // position 0 matches only at the start of the key.
  const std::u16string Family = CreateFontFromParams(Font(u"Arial", 72))->ResolvedName;
  ASSERT_EQ(Text->GetGlyphCount(0), 2);
  for (int32_t G = 0; G < 2; ++G)
    EXPECT_EQ(ToUtf8(Text->GetLine(0)->GetGlyph(G)->Key).rfind(ToUtf8(Family) + ":", 0), 0u)
        << ToUtf8(Text->GetLine(0)->GetGlyph(G)->Key);
}

TEST_F(CachedTextFonts, NothingIsMadeWithoutAVectorizer) {
  // GetVectorizer is a global function pointer, so it has to be put back for later tests. The
  // check in between is an EXPECT, which carries on after a failure and still reaches the restore;
  // an ASSERT would return first.
  const TGetVectorizerFunc Saved = GetVectorizer;
  GetVectorizer = NoVectorizer;
  TFontParams F = Font(u"Arial", 72);
  EXPECT_FALSE(CreateCachedVectorText(F, *LinesOf({u"Hi"})));
  GetVectorizer = Saved;
  // The refused call must not leave an empty font entry behind in the cache.
  EXPECT_TRUE(GlyphFontCache->Fonts.empty());
}

}  // namespace cachedtextfonts_test
