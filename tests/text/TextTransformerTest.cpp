#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/JSON.h"
#include "foundation/Ref.h"
#include "foundation/UTF8.h"
#include "support/AssertText.h"
#include "text/TextTransformer.h"

namespace texttransformer_test {

struct TGlyphPlace {
  int32_t Line;
  int32_t Word;
};

// A transformer over N glyphs of one line, one word each unless Places are given.
TRef<TTextTransformer> Make(const char* Params, int32_t N, std::vector<TGlyphPlace> Places = {}) {
  TRef<TTextTransformer> T = CreateTextTransformer(TByteString::FromString(Params), 1);
  for (int32_t I = 0; I < (Places.empty() ? N : static_cast<int32_t>(Places.size())); ++I) {
    const TGlyphPlace P = Places.empty() ? TGlyphPlace{0, I} : Places[static_cast<size_t>(I)];
    T->AddGlyph({10, 20}, {I * 10, P.Line * 20}, P.Line, P.Word);
  }
  T->Prepare();
  return T;
}

void ExpectWindow(const TTextTransformer& T, int32_t Glyph, int32_t Phase, double Start, double End,
                  const std::string& Where) {
  const TTimeWindow& W = T.Glyph(Glyph)->Windows[Phase];
  EXPECT_NEAR(W.Start, Start, 1e-6) << Where << " glyph " << Glyph << " phase " << Phase;
  EXPECT_NEAR(W.End, End, 1e-6) << Where << " glyph " << Glyph << " phase " << Phase;
}

TEST(TextTransformer, DefaultParametersOnTenGlyphs) {
  for (const char* Text : {"", "{mod:", DefaultTransformParams}) {
    TRef<TTextTransformer> T = Make(Text, 10);
    for (int32_t I = 0; I < 10; ++I) {
      ExpectWindow(*T, I, 0, 0.03 * I, 0.03 * (I + 1), Text);
      ExpectWindow(*T, I, 1, 0.7 + 0.03 * I, 0.7 + 0.03 * (I + 1), Text);
    }
    EXPECT_EQ(T->Phase(0).StyleIndex, 0);
    EXPECT_TRUE(T->Phase(1).Animator->Reverse);  // ".eq": the appearance played backwards
    EXPECT_FALSE(T->Phase(1).Retrace);
  }
  // What a glyph looks like on the way: the "Fade" style at half its in window, fully
  // shown between the phases, gone after its out window.
  TRef<TTextTransformer> T = Make("", 10);
  EXPECT_EQ(T->DrawParams(0).Opacity, 0);  // scheduled, no time set yet
  T->SetTime(0.015f);
  EXPECT_NEAR(T->DrawParams(0).Opacity, 0.5, 1e-4);
  EXPECT_EQ(T->DrawParams(1).Opacity, 0);
  T->SetTime(0.5f);
  for (int32_t I = 0; I < 10; ++I) EXPECT_EQ(T->DrawParams(I).Opacity, 1);
  EXPECT_EQ(T->DrawParams(3).Position.X, 30);  // neutral: the image's top-left
  T->SetTime(0.715f);
  EXPECT_NEAR(T->DrawParams(0).Opacity, 0.5, 1e-4);
  T->SetTime(0.8f);
  EXPECT_EQ(T->DrawParams(0).Opacity, 0);
  EXPECT_EQ(T->DrawParams(9).Opacity, 1);
}

TEST(TextTransformer, DirectionsOrderTheSlots) {
  struct TCase {
    int32_t Dir;
    int32_t N;
    std::vector<int32_t> Slots;  // empty: every glyph has the whole window
    int32_t SlotCount;
  };
  const TCase Cases[] = {
      {0, 4, {0, 1, 2, 3}, 4},    {1, 10, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10},
      {2, 5, {2, 1, 0, 1, 2}, 3}, {2, 4, {1, 0, 0, 1}, 2},
      {3, 5, {0, 1, 2, 1, 0}, 3}, {3, 4, {0, 1, 1, 0}, 2},
      {4, 5, {}, 0},              {7, 5, {}, 0},
      {-1, 5, {}, 0},
  };
  for (const TCase& C : Cases) {
    const std::string Params =
        "{mod:1,in:{ord:1,dur:100,gl:{g1:{dir:" + std::to_string(C.Dir) + ",time:100}}}}";
    TRef<TTextTransformer> T = Make(Params.c_str(), C.N);
    for (int32_t I = 0; I < C.N; ++I) {
      if (C.Slots.empty()) {
        ExpectWindow(*T, I, 0, 0, 1, Params);
      } else {
        const double Slot = C.Slots[static_cast<size_t>(I)];
        ExpectWindow(*T, I, 0, Slot / C.SlotCount, (Slot + 1) / C.SlotCount, Params);
      }
    }
  }
}

TEST(TextTransformer, SlotLengthsFollowTimeAndTheWindow) {
  // time 200 on 4 glyphs: each takes half of the 0.6-long window, starts L / 6 apart.
  TRef<TTextTransformer> T = Make("{mod:1,in:{ord:1,dur:60,gl:{g1:{time:200}}}}", 4);
  for (int32_t I = 0; I < 4; ++I) ExpectWindow(*T, I, 0, 0.1 * I, 0.1 * I + 0.3, "time 200");
  // time 0: the shortest slot; ord 0 (no rule): the whole window, whatever the levels say.
  T = Make("{mod:1,in:{ord:1,dur:100,gl:{g1:{time:0}}}}", 3);
  ExpectWindow(*T, 2, 0, 1 - 0.000001, 1, "time 0");
  for (const char* Ord : {"0", "8", "9"}) {
    const std::string Params = std::string("{mod:1,in:{ord:") + Ord + ",dur:50,gl:{g1:{time:100}}}}";
    T = Make(Params.c_str(), 5);
    for (int32_t I = 0; I < 5; ++I) ExpectWindow(*T, I, 0, 0, 0.5, Params);
  }
  // A range other than [0, 1].
  T = Make("{mod:3,in:{ord:1,dur:50,gl:{g1:{time:100}}},out:{dur:25}}", 2);
  T->SetTimeRange(10, 14);
  ExpectWindow(*T, 1, 0, 11, 12, "range");
  ExpectWindow(*T, 1, 1, 13, 14, "range");
}

TEST(TextTransformer, WordsWithoutGlyphsTakeTheirSlot) {
  // "ab " on line 0 (the trailing space leaves word 1 empty), an empty line 1 (word 2), "cd"
  // on line 2 (word 3).
  TRef<TTextTransformer> T =
      Make("{mod:1,in:{ord:2,dur:100,wd:{g1:{time:100}}}}", 0, {{0, 0}, {0, 0}, {2, 3}, {2, 3}});
  ExpectWindow(*T, 0, 0, 0, 0.25, "word 0");
  ExpectWindow(*T, 1, 0, 0, 0.25, "word 0");
  ExpectWindow(*T, 2, 0, 0.75, 1, "word 3");
  ExpectWindow(*T, 3, 0, 0.75, 1, "word 3");
  ASSERT_GE(T->WordRanges().size(), 4u);
  EXPECT_LE(T->WordRanges()[1].Count, 0);
  EXPECT_EQ(T->LineRanges()[2].Start, 2);
  EXPECT_EQ(T->LineRanges()[2].Count, 2);
  EXPECT_EQ(T->Glyph(3)->IndexInWord, 1);
  EXPECT_EQ(T->Glyph(3)->IndexInLine, 1);
  // Word and glyph levels together: each word's glyphs share the word's slot in turn.
  T = Make("{mod:1,in:{ord:3,dur:100,wd:{g1:{time:100}},gl:{g1:{time:100}}}}", 0, {{0, 0}, {0, 0}, {0, 1}});
  ExpectWindow(*T, 0, 0, 0, 0.25, "glyph 0");
  ExpectWindow(*T, 1, 0, 0.25, 0.5, "glyph 1");
  ExpectWindow(*T, 2, 0, 0.5, 1, "glyph 2");
}

TEST(TextTransformer, SplitLevelDealsWholeLines) {
  // Four lines of two one-glyph words; two groups (forward, backward) take the lines in turn.
  TRef<TTextTransformer> T = Make("{mod:1,in:{ord:2,dur:100,wd:{gcnt:2,split:2,g1:{dir:0,time:100},g2:{dir:1,time:100}}}}",
                                  0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}});
  for (int32_t Line = 0; Line < 4; ++Line) {
    const bool Forward = Line % 2 == 0;
    ExpectWindow(*T, 2 * Line, 0, Forward ? 0 : 0.5, Forward ? 0.5 : 1, "line " + std::to_string(Line));
    ExpectWindow(*T, 2 * Line + 1, 0, Forward ? 0.5 : 0, Forward ? 1 : 0.5, "line " + std::to_string(Line));
  }
  // Without a split the groups take the words in turn, each over its own slots.
  T = Make("{mod:1,in:{ord:2,dur:100,wd:{gcnt:2,g1:{dir:0,time:100},g2:{dir:1,time:100}}}}", 0,
           {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
  ExpectWindow(*T, 0, 0, 0, 0.5, "word 0");
  ExpectWindow(*T, 1, 0, 0.5, 1, "word 1");
  ExpectWindow(*T, 2, 0, 0.5, 1, "word 2");
  ExpectWindow(*T, 3, 0, 0, 0.5, "word 3");
}

TEST(TextTransformer, ModesAndOutStyles) {
  // mod 1: no out phase; the glyphs stay to the end.
  TRef<TTextTransformer> T = Make("{mod:1,in:{ord:1,dur:30,gl:{g1:{time:100}}},out:{effstl:\".eq\",dur:30}}", 3);
  EXPECT_FALSE(T->Phase(1).Schedule);
  T->SetTime(1);
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(T->DrawParams(I).Opacity, 1);
  // Both phases off (mod 2 with ".eq" needs the in phase; no "mod" at all): every glyph is
  // shown, from scheduling on and at every time.
  for (const char* Text : {"{mod:2,in:{dur:30},out:{effstl:\".eq\",dur:30}}", "{in:{dur:30}}", "{mod:3}"}) {
    T = Make(Text, 3);
    EXPECT_FALSE(T->Phase(0).Schedule) << Text;
    EXPECT_FALSE(T->Phase(1).Schedule) << Text;
    EXPECT_EQ(T->DrawParams(2).Opacity, 1) << Text;
    for (float Time : {0.0f, 0.5f, 1.0f}) {
      T->SetTime(Time);
      for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(T->DrawParams(I).Opacity, 1) << Text << " " << Time;
    }
  }
  // ".rev": the in order backwards, so the last glyph leaves first.
  T = Make("{mod:3,in:{ord:1,dur:30,gl:{g1:{dir:0,time:100}}},out:{effstl:\".rev\",dur:30}}", 10);
  for (int32_t I = 0; I < 10; ++I) ExpectWindow(*T, I, 1, 0.7 + 0.03 * (9 - I), 0.7 + 0.03 * (10 - I), ".rev");
  EXPECT_TRUE(T->Phase(1).Retrace);
  EXPECT_FALSE(T->Phase(1).Animator->Reverse);
  // Own keys: glrev 0 reverses the animator, any other value retraces.
  T = Make("{mod:3,in:{dur:30},out:{dur:30,glstl:\"ZoomIn\"}}", 1);
  EXPECT_TRUE(T->Phase(1).Animator->Reverse);
  EXPECT_EQ(T->Phase(1).StyleIndex, 1);
  T = Make("{mod:3,in:{dur:30},out:{dur:30,glrev:1,glstl:\"Nope\",ga:{sm:3}}}", 1);
  EXPECT_TRUE(T->Phase(1).Retrace);
  EXPECT_EQ(T->Phase(1).StyleIndex, -1);
  EXPECT_EQ(T->Phase(1).Animator->Easing, 3);
}

TEST(TextTransformer, TimesClampAndRepeat) {
  TRef<TTextTransformer> T = Make("{mod:1,in:{ord:1,dur:100,gl:{g1:{time:100}}}}", 2);
  T->SetTimeRange(2, 5);
  const std::pair<float, bool> Active[] = {{2, true}, {5, true}, {3.5f, true}, {1.99f, false}, {5.01f, false}};
  for (const auto& [Time, Expected] : Active) EXPECT_EQ(T->IsActiveAt(Time), Expected) << Time;
  T->SetTime(-100);
  EXPECT_EQ(T->CurrentTime, 2);
  EXPECT_EQ(T->DrawParams(0).Opacity, 0);
  T->SetTime(100);
  EXPECT_EQ(T->CurrentTime, 5);
  EXPECT_EQ(T->DrawParams(1).Opacity, 1);
  // The same time again does nothing: a glyph reset behind the transformer's back stays so.
  T->Glyph(1)->SetWindow(0, 2, 5);
  T->SetTime(5);
  EXPECT_EQ(T->DrawParams(1).Opacity, 0);
  T->SetTime(4.9f);
  EXPECT_GT(T->DrawParams(1).Opacity, 0.5);
  // Scheduling again makes the next time count, even the time set before: a text that only
  // leaves is fully shown at its start.
  T = Make("{mod:2,out:{dur:50,glstl:\"SlideUp\"}}", 2);
  EXPECT_EQ(T->DrawParams(0).Opacity, 0);
  T->SetTime(0);
  EXPECT_EQ(T->DrawParams(0).Opacity, 1);
  T->SetTimeRange(0, 1);
  EXPECT_EQ(T->DrawParams(0).Opacity, 0);
  T->SetTime(0);
  EXPECT_EQ(T->DrawParams(0).Opacity, 1);
  T->SetTime(0.75f);
  EXPECT_LT(T->DrawParams(0).Opacity, 1);
  EXPECT_GT(T->DrawParams(0).Opacity, 0);
}

TEST(TextTransformer, DurationScale) {
  const char* Text = "{mod:3,in:{dur:30},out:{dur:\"40\"},x:{dur:5}}";
  const std::pair<double, double> Cases[] = {{2, 2}, {0.5, 0.5}, {1, 1}, {0, 1}, {-2, 1}};
  for (const auto& [Scale, Factor] : Cases) {
    TRef<TTextTransformer> T = CreateTextTransformer(TByteString::FromString(Text), Scale);
    EXPECT_NEAR(TJSONItem::GetFloat(TJSONItem::FindPath(T->Params(), u"in.dur"), 0), 30 * Factor, 1e-9) << Scale;
    EXPECT_NEAR(TJSONItem::GetFloat(TJSONItem::FindPath(T->Params(), u"out.dur"), 0), 40 * Factor, 1e-9) << Scale;
    EXPECT_NEAR(T->Phase(0).Duration, 0.3 * Factor, 1e-9) << Scale;
  }
  TRef<TTextTransformer> T = CreateTextTransformer(TByteString::FromString("{in:{dur:0},out:{dur:-5}}"), 3);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(T->Params(), u"in.dur"), 1), 0);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(T->Params(), u"out.dur"), 1), -5);
  T = CreateTextTransformer(TByteString::FromString("{in:{dur:1}}"), 1.0 / 3);
  EXPECT_EQ(WideToUTF8(TJSONItem::GetString(TJSONItem::FindPath(T->Params(), u"in.dur"))), "0.33333333");
}

TEST(TextTransformer, GroupCountsAndSplitLevelsAreBounded) {
  struct TCase {
    const char* Level;
    int32_t Count;
    int32_t Split;
    int32_t Level0Split;
  };
  const TCase Cases[] = {{"gcnt:0", 1, 0, 0},           {"gcnt:-5", 1, 0, 0},         {"gcnt:1000000000", 65536, 0, 0},
                         {"gcnt:2,split:7", 2, 2, 2},   {"gcnt:2,split:-3", 2, 0, 0}, {"gcnt:1,split:2", 1, 0, 0},
                         {"gcnt:3,split:1", 3, 1, 1}};
  for (const TCase& C : Cases) {
    const std::string Text = std::string("{mod:1,in:{ord:1,dur:100,gl:{") + C.Level + ",g1:{time:100}}}}";
    TRef<TTextTransformer> T = Make(Text.c_str(), 6, {{0, 0}, {0, 0}, {0, 1}, {1, 2}, {1, 2}, {1, 3}});
    const TAnimateRule* R = T->Phase(0).Rules.Get();
    ASSERT_TRUE(R) << Text;
    EXPECT_EQ(R->GroupCount, C.Count) << Text;
    EXPECT_EQ(R->Groups.size(), static_cast<size_t>(C.Count)) << Text;
    EXPECT_EQ(R->SplitLevel, C.Level0Split) << Text;
    for (int32_t I = 0; I < 6; ++I) EXPECT_GT(T->Glyph(I)->Windows[0].Scale, 0) << Text << " " << I;
  }
  // One group schedules like the plain glyph order.
  TRef<TTextTransformer> T = Make("{mod:1,in:{ord:1,dur:100,gl:{gcnt:0,g1:{time:100}}}}", 4);
  for (int32_t I = 0; I < 4; ++I) ExpectWindow(*T, I, 0, I * 0.25, (I + 1) * 0.25, "gcnt 0");
}

TEST(TextTransformer, InternalMisuseAsserts) {
  TRef<TTextTransformer> T = Make("", 1);
  EXPECT_EQ(WideToUTF8(AssertTextOf([&] { T->AddGlyph({1, 1}, {0, 0}, -1, 0); })),
            "TTextTransformer.AddGlyph: negative line or word number");
  EXPECT_EQ(WideToUTF8(AssertTextOf([&] { T->Glyph(0)->SetWindow(2, 0, 1); })),
            "TGlyphTransform.SetWindow: phase out of range");
  TRef<TAnimateRule> R = MakeRef<TAnimateRule>();
  R->Transformer = T.Get();
  R->Active = true;
  EXPECT_EQ(WideToUTF8(AssertTextOf([&] { R->Schedule({0, 1}, 0, 1, 0); })), "TAnimateRule.Schedule: a rule without groups");
  EXPECT_EQ(GlyphImageSize(nullptr).X, 0);
}

}  // namespace texttransformer_test
