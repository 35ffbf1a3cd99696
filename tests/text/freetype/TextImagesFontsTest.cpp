// Text images whose show lacks the vector text: built at 72 points from the installed fonts.
#include <gtest/gtest.h>

#include <string>

#include "FontFixture.h"
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/VykUnpack.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/TextKeys.h"
#include "text/VectorTextStore.h"
#include "text/freetype/FreeTypeFont.h"

namespace textimagesfonts_test {

// The glyph cache is shared by the whole process, so it is emptied both before and after each
// test; glyphs left by one test would otherwise be there for the next.
class TextImagesFonts : public testing::Test {
 protected:
  void SetUp() override {
    InitializeFileStreams();
    fontfix::StartFonts();
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
  }
  void TearDown() override { GlyphFontCache->Clear(); }
};

TEST_F(TextImagesFonts, AKeyWithoutItsStreamIsBuiltAt72Points) {
  // A show with other entries only.
  TTempDir Dir;
  // The only entry is the vector text of another string, so looking up the key built below must
  // miss.
  RunToolScript("showwriter.py", {Dir.File("other.show"), "--entry", "VectTxt2: Arial::\"<O>ther\"", "0", "x"});
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(Dir.File("other.show")));
  TRef<TPackedFileSource> Source = MakeRef<TPackedFileSource>(Unpack.Get(), false);
  TRef<TFileAccessor> Show = MakeRef<TFileAccessor>(Source.Get());
  // Proves the show opens and serves its entry, so the later miss comes from the absent key and
  // not from an unreadable show.
  ASSERT_TRUE(Show->OpenStream(u"VectTxt2: Arial::\"<O>ther\""));

  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u"Hi");
  Lines->Add(u"there");
  TTextParams P = DefaultTextParams;
  P.Scale = 0.5;
  const std::u16string Key = BuildTextKey(*EscapeKeyLines(*Lines), P, false);

  TRef<TVectorText> Text;
  TTextParams Params;
  // Starts as true so that the check for false below proves the call wrote it.
  bool Split = true;
  const TPoint Size = LoadVectorText(Key, Show.Get(), Text, Params, Split);
  ASSERT_TRUE(Text);
  EXPECT_FALSE(Split);
  EXPECT_EQ(Params.Scale, 0.5);
  auto* Cached = dynamic_cast<TCachedVectorText*>(Text.Get());
  ASSERT_TRUE(Cached);
  ASSERT_EQ(Cached->LineCount, 2);
  ASSERT_EQ(Cached->GetGlyphCount(0), 2);  // the text comes from the key's lines, unescaped
  ASSERT_EQ(Cached->GetGlyphCount(1), 5);
  // Arial may be substituted by an installed face, so the expected name is the resolved one, not a
  // literal.
  const std::u16string Family =
      CreateFontFromParams(MakeFontParams(u"Arial", 72, 0, {}, {}, true))->ResolvedName;
  for (int32_t L = 0; L < 2; ++L)
    for (int32_t G = 0; G < Cached->GetGlyphCount(L); ++G) {
      const TGlyphPointer* Glyph = Cached->GetLine(L)->GetGlyph(G);
      EXPECT_EQ(Glyph->Size, 72);
      EXPECT_EQ(ToUtf8(Glyph->Key), ToUtf8(Family) + ":");
    }
  // 72 points are 96 pixels: at scale 0.5 two lines of about 48 pixels each.
  EXPECT_EQ(Text->Metrics.Ascent + Text->Metrics.Descent > 90, true);
  // The bounds allow 40 to 70 pixels a line, room for a line height above the 48-pixel em. With
  // the scale ignored, two lines of over 90 pixels each would pass 180 and fail the upper bound.
  EXPECT_GT(Size.Y, 2 * 40);
  EXPECT_LT(Size.Y, 2 * 70);
  TPath Path;
  Text->GetGlyphOutline(Path, 0, 0);
  EXPECT_GT(Path.Count, 0);

  // The stream built for the vector-text key reads back as the same text.
  TRef<TMemoryStream> Built = BuildVectorTextStream(UnescapeKey(TextKeyToVectKey(Key)));
  ASSERT_TRUE(Built);
  TRef<TCachedVectorText> Read;
  ReadCachedVectorText(Read, Built.Get());
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->GetGlyphCount(1), 5);
  // Glyph 4 is the last "e" of "there"; its X follows from the four glyphs before it, so equality
  // here covers the stored positions as well as the count.
  EXPECT_EQ(Read->GetLine(1)->GetGlyph(4)->X, Cached->GetLine(1)->GetGlyph(4)->X);
}

}  // namespace textimagesfonts_test
