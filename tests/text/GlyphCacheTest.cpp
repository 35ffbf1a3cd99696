/*
 * Loads binary glyph streams, produced by a script, into font caches and compares the metrics and
 * outline points with known values. The fonts live in one global list, searched by exact key,
 * which a change of owner empties. Damaged streams must throw with a message naming their own
 * fault and leave the cache without glyphs. The last tests add glyphs by hand to a cache and to a
 * line of glyph pointers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"
#include "support/ToolScript.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

namespace glyphcache_test {

// An unreadable file is reported here but still returns a vector, an empty one, so the test goes
// on and fails again at its own checks.
std::vector<uint8_t> FixtureBytes(const std::string& Name) {
  std::ifstream In(ToolScriptOutput("glyphcache.py") + "/" + Name + ".bin", std::ios::binary);
  EXPECT_TRUE(In.good()) << Name;
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TRef<TStream> StreamOf(std::vector<uint8_t> Bytes) { return MakeRef<TMemoryStream>(std::move(Bytes)); }

// GlyphFontCache is shared by the whole process, so its fonts must go before each test. SetOwner
// keeps the fonts when the owner stays the same, which is why Clear is called as well.
class GlyphCache : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeText();
    GlyphFontCache->Clear();
    GlyphFontCache->SetOwner(u"");
  }
};

TEST_F(GlyphCache, LoadsAStreamWithItsMetricsPointsAndKinds) {
  TRef<TStream> S = StreamOf(FixtureBytes("good"));
  TGlyphCache* Cache = GlyphFontCache->LoadFont(S.Get());
  ASSERT_NE(Cache, nullptr);
  EXPECT_TRUE(Cache->Key == u"Synth:");
  ASSERT_EQ(Cache->Glyphs.size(), 2u);

  struct TExpected {
    uint16_t Index;
    int32_t A, B, C, Ascent, Descent;
    std::vector<TPathItem> Points;
  };
  // The points agree with the metrics. For glyph 36, x runs from A = 2 to A + B = 12 and y from
  // -Ascent = -8 to Descent = 2, so y grows downwards. The closing 0, 0 entry is part of the
  // stored path and counts as a point.
  const TExpected Expected[] = {
      {36, 2, 10, 3, 8, 2, {{2, -8, 0}, {12, -8, 1}, {12, 2, 1}, {2, 2, 1}, {2, -8, 1}, {0, 0, 9}}},
      {37, 1, 6, 1, 8, 2, {{1, 2, 0}, {7, 2, 1}, {4, -8, 1}, {0, 0, 9}}},
  };
  for (const TExpected& E : Expected) {
    SCOPED_TRACE(E.Index);
    // Neither a valid position nor the -1 of a failed search, so Find has to write it.
    int32_t Pos = -2;
    TGlyphData* G = Cache->Find(E.Index, Pos);
    ASSERT_NE(G, nullptr);
    // The address difference is the entry's index, which works because E is a reference into the
    // array and not a copy. Glyphs therefore keep the order of the stream.
    EXPECT_EQ(Pos, &E - Expected);
    EXPECT_TRUE(G->Info.GlyphID.Key == u"Synth:");
    EXPECT_EQ(G->Info.GlyphID.Size, 72.0f);
    EXPECT_EQ(G->Info.LeftBearing, E.A);
    EXPECT_EQ(G->Info.BlackWidth, E.B);
    EXPECT_EQ(G->Info.RightBearing, E.C);
    EXPECT_EQ(G->Info.Ascent, E.Ascent);
    EXPECT_EQ(G->Info.Descent, E.Descent);
    // Not stored in the stream: derived as run-time glyphs carry them.
    EXPECT_EQ(G->Info.Advance, E.A + E.B + E.C);
    EXPECT_EQ(G->Info.Height, E.Ascent + E.Descent);
    EXPECT_EQ(G->Info.X, 0);
    ASSERT_EQ(G->Path.Count, static_cast<int32_t>(E.Points.size()));
    for (size_t P = 0; P < E.Points.size(); ++P) {
      EXPECT_EQ(G->Path.Items[P].X, E.Points[P].X);
      EXPECT_EQ(G->Path.Items[P].Y, E.Points[P].Y);
      EXPECT_EQ(G->Path.Items[P].Kind, E.Points[P].Kind);
    }
  }
  // Starts at a wrong value to prove that a miss resets the position to -1.
  int32_t Pos = 7;
  EXPECT_EQ(Cache->Find(38, Pos), nullptr);
  EXPECT_EQ(Pos, -1);

  // The font is found by its exact key only, the first match in list order.
  TGlyphCache* Again = GlyphFontCache->LoadFont(StreamOf(FixtureBytes("good")).Get());
  // Loading the same key twice adds a second cache and does not replace the first, so the pointer
  // taken earlier stays the one that Find returns.
  EXPECT_NE(Again, Cache);
  EXPECT_EQ(GlyphFontCache->Find(u"Synth:", Pos), Cache);
  EXPECT_EQ(Pos, 0);
  EXPECT_EQ(GlyphFontCache->Find(u"synth:", Pos), nullptr);
  EXPECT_EQ(Pos, -1);
}

TEST_F(GlyphCache, RefusesDamagedStreams) {
  const std::vector<uint8_t> Good = FixtureBytes("good");
  // Cut anywhere, the stream is short of what its counts promise.
  for (size_t Cut = 0; Cut < Good.size(); ++Cut) {
    TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
    // Cut stays below the full size, so the complete stream is never among these. A cut of 0 tests
    // an empty one.
    TRef<TStream> S = StreamOf(std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<ptrdiff_t>(Cut)));
    EXPECT_THROW(Cache->LoadFromStream(S.Get()), EStreamReadError) << "cut at " << Cut;
    // A failure partway through must not leave the glyphs read so far in the cache.
    EXPECT_TRUE(Cache->Glyphs.empty()) << "cut at " << Cut;
  }
  // Each damaged stream is refused for its own fault (a stream refused only because it ran
  // out would hide a missing check).
  struct TCase {
    const char* Name;
    // The start of the message after its common prefix. A trailing minus sign is the sign of the
    // reported number, which tells a negative count from one that is too large.
    std::u16string Why;
  } Cases[] = {
      {"negative_glyph_count", u"glyph count -"},
      {"huge_glyph_count", u"glyph count"},
      {"negative_key_length", u"key length -"},
      {"key_past_end", u"key length"},
      {"huge_point_count", u"point count"},
      {"negative_point_count", u"point count -"},
      {"kind_5", u"unknown point kind 5"},
      {"nan_coordinate", u"a point coordinate is not a finite number"},
      {"infinite_coordinate", u"a point coordinate is not a finite number"},
      {"nan_size", u"a glyph size is not a finite number"},
      {"metrics_overflow", u"glyph metrics out of range"},
  };
  for (const TCase& C : Cases) {
    TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
    TRef<TStream> S = StreamOf(FixtureBytes(C.Name));
    try {
      Cache->LoadFromStream(S.Get());
      ADD_FAILURE() << C.Name << " was read";
    } catch (const EStreamReadError& E) {
      // Searching backwards from position 0 can match at the start alone, so this is a test for a
      // prefix.
      EXPECT_EQ(E.Message().rfind(u"Glyph cache stream: " + C.Why, 0), 0u) << C.Name << ": " << ToUtf8(E.Message());
      // Counts and lengths are checked against the bytes left in the stream, and their messages
      // must say so. The faults of kind and number have no such part.
      if (C.Why.find(u"count") != std::u16string::npos || C.Why.find(u"length") != std::u16string::npos) {
        EXPECT_NE(E.Message().find(u"does not fit the stream"), std::u16string::npos) << C.Name;
      }
    }
    EXPECT_TRUE(Cache->Glyphs.empty()) << C.Name;
  }
}

TEST_F(GlyphCache, AddsGlyphsUnderTheCacheKeyOnly) {
  TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
  // The key must be set before the first glyph, because AddGlyph compares it with the key in the
  // glyph's own ID.
  Cache->Key = u"Arial:Bold";
  TGlyphInfo Info;
  Info.GlyphID = {u"Arial:Bold", 5, 36};
  Info.BlackWidth = 9;
  TPath Path;
  PathAddPoint(Path, 1, 2, PathKindMove);
  int32_t Pos = -1;
  TGlyphData* Data = Cache->AddGlyph(Info, Path, Pos);
  EXPECT_EQ(Pos, 0);
  EXPECT_EQ(Data->Info.BlackWidth, 9);
  EXPECT_EQ(Data->Path.Count, 1);
  EXPECT_EQ(Cache->Find(5, Pos), Data);

  Info.GlyphID.Key = u"Arial:";
  // The mismatch has to raise the assertion before anything is stored, so the cache still holds
  // one glyph afterwards.
  EXPECT_EQ(AssertTextOf([&] { Cache->AddGlyph(Info, Path, Pos); }),
            u"A glyph added to the cache of another font key");
  EXPECT_EQ(Cache->Glyphs.size(), 1u);
}

TEST_F(GlyphCache, ClearsOnlyForAnotherOwner) {
  GlyphFontCache->SetOwner(u"show-1");
  GlyphFontCache->LoadFont(StreamOf(FixtureBytes("good")).Get());
  // Needs no start value, since Find sets it on a hit and on a miss.
  int32_t Pos;
  GlyphFontCache->SetOwner(u"show-1");
  EXPECT_NE(GlyphFontCache->Find(u"Synth:", Pos), nullptr);
  // Owners are compared with regard to case, so this counts as a change and drops the fonts.
  GlyphFontCache->SetOwner(u"Show-1");
  EXPECT_EQ(GlyphFontCache->Find(u"Synth:", Pos), nullptr);
  EXPECT_TRUE(GlyphFontCache->Owner == u"Show-1");
}

TEST(GlyphLine, HoldsPointersInOrder) {
  TRef<TGlyphLine> Line = MakeRef<TGlyphLine>();
  Line->AddGlyph(u"Arial:", 36, 3, 72);
  // An empty key, a negative X and a fractional size are taken as they are.
  TGlyphPointer* Second = Line->AddGlyph(u"", 0, -4, 36.5f);
  EXPECT_EQ(Line->Count(), 2);
  EXPECT_EQ(Line->GetGlyph(1), Second);
  EXPECT_EQ(Line->GetGlyph(0)->X, 3);
  EXPECT_EQ(Line->GetGlyph(0)->Index, 36);
  EXPECT_EQ(Second->Size, 36.5f);
  // An index outside the line gives null on either side and raises no assertion.
  EXPECT_EQ(Line->GetGlyph(2), nullptr);
  EXPECT_EQ(Line->GetGlyph(-1), nullptr);
}

}  // namespace glyphcache_test
