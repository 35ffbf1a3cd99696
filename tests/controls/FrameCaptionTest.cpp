// Captions: the reading direction, the layout with inline children, shortening with the
// ellipsis (by whole clusters), the font they follow, and what they paint, on kind-3 forms
// of the headless backend drawn by the software drawer. Widths come from the caption's own
// text elements, never from a particular font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServiceFormFixtures.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "controls/FrameCaption.h"
#include "controls/FramePanel.h"
#include "foundation/TextConv.h"
#include "text/Clusters.h"
#include "text/freetype/FontFixture.h"

namespace {

using framefix::TFillControl;

// Draws given text elements at given places, clipped to Clip: the reference a caption's ink
// is compared with.
class TElementPainter : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  void Paint(TDrawSurface* S) override {
    for (auto& [E, P] : Items) S->DrawTextElement(E.Get(), P, Clip);
  }
  std::vector<std::pair<TRef<TTextElement>, TPoint>> Items;
  TRect Clip{0, 0, 0, 0};
};

// Counts the notifications of one id of a control.
class TNotifyCounter : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t, void*) override { ++Count; }
  int32_t Count = 0;
};

class FrameCaption : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    TServicesTest::SetUp();
    S = Shown(3, {0, 0, 400, 240});
    Root = S->RootControl;
  }
  void TearDown() override {
    Counters.clear();  // each counter leaves the lists still holding it
    TServicesTest::TearDown();
  }
  TFrameCaption* AddCaption(std::u16string_view Text, TRect R) {
    TFrameCaption* C = CreateFrameCaption(Root->CreateChildFrame(), u"Caption");
    C->SetBounds(R);
    C->SetText(Text);
    return C;
  }
  TNotifyCounter* Count(TFrameControl* C, int32_t Id) {
    auto H = MakeRef<TNotifyCounter>();
    C->GetEvents()->AddHandler(Id, H.Get());
    Counters.push_back(H);
    return H.Get();
  }
  // The presented window as 0xRRGGBB rows.
  std::vector<uint32_t> Pixels(int32_t& W) {
    S->Refresh();
    std::vector<uint32_t> P;
    int32_t H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    for (uint32_t& V : P) V &= 0xFFFFFF;
    return P;
  }
  // The pixels of R and of R moved down by Dy are the same; answers how many of R differ from
  // the background (so that a comparison of two empty areas is told apart).
  int32_t ExpectSameArea(const TRect& R, int32_t Dy) {
    int32_t W = 0;
    const std::vector<uint32_t> P = Pixels(W);
    const uint32_t Back = P[0];
    int32_t Ink = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) {
        const uint32_t A = P[static_cast<size_t>(Y) * W + X], B = P[static_cast<size_t>(Y + Dy) * W + X];
        EXPECT_EQ(A, B) << "at (" << X << ", " << Y << ")";
        if (A != B) return -1;
        Ink += A != Back;
      }
    return Ink;
  }
  // The largest cluster end n of Text whose first n characters and the ellipsis fit in Room:
  // what stepping back from the whole text one cluster end at a time, measuring each, found.
  static int32_t FittingCount(TFrameCaption* C, const std::vector<int32_t>& Ends, int32_t Room) {
    int32_t Best = 0;
    for (int32_t N : Ends)
      if (C->TextElement->MeasureRange(1, N) <= Room) Best = N;
    return Best;
  }

  TDrawFormServices* S = nullptr;
  TFrameControl* Root = nullptr;
  std::vector<TRef<TNotifyCounter>> Counters;
};

TEST(CaptionDirection, TheFirstStrongCharacterDecides) {
  struct TCase {
    std::u16string Text;
    bool RightToLeft;
  };
  const TCase Cases[] = {
      {u"123 \u05E9\u05DC\u05D5\u05DD", true},          // digits are weak
      {u"(\u0627", true},                               // so is punctuation
      {u"\u03B1\u03B2 \u05E9\u05DC\u05D5\u05DD", true},  // Greek counts as neutral here
      {u"abc \u05E9\u05DC\u05D5\u05DD", false},
      {u"", false},
      {u"123", false},
      {u"\u0301\u05D0", true},  // a lone combining mark is skipped
  };
  for (const TCase& C : Cases) EXPECT_EQ(TextIsRightToLeft(C.Text), C.RightToLeft) << ToUtf8(C.Text);

  // Single characters at the edges of the ranges: a strong one decides before the letter that
  // follows, a neutral one lets that letter decide.
  enum { Neutral, LeftToRight, RightToLeft };
  const std::pair<char16_t, int> Chars[] = {
      {u'A', LeftToRight},    {u'Z', LeftToRight},    {u'a', LeftToRight},    {u'z', LeftToRight},
      {u'@', Neutral},        {u'[', Neutral},        {0x00BF, Neutral},      {0x00C0, LeftToRight},
      {0x00F6, LeftToRight},  {0x00F7, Neutral},      {0x00F8, Neutral},      {0x00F9, LeftToRight},
      {0x02A8, LeftToRight},  {0x02A9, Neutral},      {0x0400, Neutral},      {0x0401, LeftToRight},
      {0x044F, LeftToRight},  {0x0450, Neutral},      {0x0451, LeftToRight},  {0x045C, LeftToRight},
      {0x045D, Neutral},      {0x0590, Neutral},      {0x0591, RightToLeft},  {0x05F4, RightToLeft},
      {0x05F5, Neutral},      {0x0620, Neutral},      {0x0621, RightToLeft},  {0x064A, RightToLeft},
      {0x064B, Neutral},      {0x066D, Neutral},      {0x066E, RightToLeft},  {0x06D3, RightToLeft},
      {0x06D4, Neutral},      {0xD83D, Neutral},      {u'5', Neutral},        {u' ', Neutral},
  };
  for (auto [Ch, Class] : Chars) {
    const std::u16string BeforeHebrew{Ch, u'\u05D0'}, BeforeLatin{Ch, u'b'};
    EXPECT_EQ(TextIsRightToLeft(BeforeHebrew), Class != LeftToRight) << std::hex << int(Ch);
    EXPECT_EQ(TextIsRightToLeft(BeforeLatin), Class == RightToLeft) << std::hex << int(Ch);
  }
}

TEST_F(FrameCaption, ANarrowCaptionShowsTheLeadingPartThatFitsAndTheEllipsis) {
  const std::u16string Text = u"Quarterly figures of the northern region";
  TFrameCaption* C = AddCaption(Text, {10, 10, 400, 40});
  ASSERT_NE(C->TextElement, nullptr) << "no text services";
  const int32_t Full = C->TextElement->GetWidth();
  ASSERT_GT(Full, 40);
  EXPECT_EQ(C->GetPreferredWidth(), Full);
  EXPECT_EQ(C->DisplayMode, cdmWhole);
  EXPECT_EQ(C->ShownWidth(), Full);

  // Narrower than the text: the ellipsis appears and the text is cut before it.
  C->SetSize(Full - 1, 30);
  ASSERT_EQ(C->DisplayMode, cdmShortened);
  ASSERT_NE(C->EllipsisElement, nullptr);
  const int32_t Dots = C->EllipsisElement->GetWidth();
  ASSERT_GT(Dots, 0);
  std::vector<int32_t> Ends;
  for (int32_t I = 1; I <= static_cast<int32_t>(Text.size()); ++I) Ends.push_back(I);
  for (int32_t W : {Full - 1, Full / 2, Full / 3, Dots + 1, Dots + 3}) {
    C->SetSize(W, 30);
    const int32_t N = FittingCount(C, Ends, W - Dots);
    EXPECT_EQ(C->ShortElement ? C->ShortElement->CharCount() : 0, N) << W;
    const int32_t ShortWidth = C->ShortElement ? C->ShortElement->GetWidth() : 0;
    EXPECT_EQ(C->ShownWidth(), Dots + ShortWidth) << W;
    EXPECT_EQ(C->TextX, 0) << W;  // left to right, aligned by direction: on the left
  }

  // Narrower than the ellipsis (or as wide): only the ellipsis, clipped to the caption.
  for (int32_t W : {Dots, Dots - 1, 1}) {
    C->SetSize(W, 30);
    EXPECT_EQ(C->DisplayMode, cdmShortened) << W;
    EXPECT_EQ(C->ShortElement, nullptr) << W;
    EXPECT_EQ(C->ShownWidth(), W) << W;
  }
  C->SetSize(0, 30);
  EXPECT_EQ(C->DisplayMode, cdmNothing);

  // Wide enough again: the whole text. Without the ellipsis allowed it overflows instead.
  C->SetSize(Full, 30);
  EXPECT_EQ(C->DisplayMode, cdmWhole);
  EXPECT_EQ(C->ShortElement, nullptr);
  C->EllipsisAllowed = 0;
  C->SetSize(Full / 2, 30);
  EXPECT_EQ(C->DisplayMode, cdmWhole);
  EXPECT_EQ(C->ShownWidth(), Full);
}

TEST_F(FrameCaption, WhatACaptionPaintsIsItsElementsDrawnAloneWhereItPlacedThem) {
  enum TWidth { TwoThirds, BelowEllipsis, Whole };
  struct TCase {
    std::u16string Text;
    bool RightToLeft;
    TWidth Width;
    int32_t Mode;
  };
  const std::u16string Latin = u"Annual report of the society";
  const std::u16string Hebrew = u"\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9 \u05E9\u05DC \u05D4\u05D0\u05D2\u05D5\u05D3\u05D4";
  const TCase Cases[] = {
      {Latin, false, TwoThirds, cdmShortened},  {Hebrew, true, TwoThirds, cdmShortened},
      {Latin, false, BelowEllipsis, cdmShortened}, {Hebrew, true, BelowEllipsis, cdmShortened},
      {Latin, false, Whole, cdmWhole},          {Hebrew, true, Whole, cdmWhole},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(testing::Message() << T.RightToLeft << " " << T.Width);
    TFrameCaption* C = AddCaption(T.Text, {10, 10, 400, 40});
    ASSERT_NE(C->TextElement, nullptr);
    EXPECT_EQ(C->RightToLeft != 0, T.RightToLeft);
    const int32_t Full = C->TextElement->GetWidth();
    C->SetSize(Full - 1, 30);  // the ellipsis is made the first time the text does not fit
    ASSERT_NE(C->EllipsisElement, nullptr);
    const int32_t Dots = C->EllipsisElement->GetWidth();
    const int32_t Width = T.Width == TwoThirds ? Full * 2 / 3 : T.Width == BelowEllipsis ? Dots - 2 : Full + 40;
    C->SetSize(Width, 30);
    ASSERT_EQ(C->DisplayMode, T.Mode);
    EXPECT_EQ(C->ShortElement != nullptr, T.Width == TwoThirds);
    const int32_t ShortWidth = C->ShortElement ? C->ShortElement->GetWidth() : 0;
    // By direction: left to right on the left, the ellipsis after the text; right to left on
    // the right, the ellipsis before it.
    const int32_t Shown = T.Mode == cdmWhole ? Full : T.Width == BelowEllipsis ? Width : Dots + ShortWidth;
    EXPECT_EQ(C->ShownWidth(), Shown);
    EXPECT_EQ(C->TextX, T.RightToLeft ? Width - Shown : 0);
    auto* Ref = new TElementPainter(Root->CreateChildFrame());
    Ref->SetBounds({10, 110, 10 + Width, 140});
    if (T.Mode == cdmWhole) {
      Ref->Clip = {-1000, -1000, 1000, 1000};
      Ref->Items = {{C->TextElement, {C->TextX, C->TextTop}}};
    } else {
      Ref->Clip = {0, 0, Width, 30};
      const TPoint DotsAt{T.RightToLeft ? C->TextX : C->TextX + ShortWidth, C->TextTop};
      Ref->Items = {{C->EllipsisElement, DotsAt}};
      if (C->ShortElement) Ref->Items.push_back({C->ShortElement, {T.RightToLeft ? C->TextX + Dots : C->TextX, C->TextTop}});
    }
    // Some pixels past the caption's right edge too: a shortened text stays inside.
    EXPECT_GT(ExpectSameArea({10, 10, 10 + Width + 20, 40}, 100), 0);
    Ref->Free();
    C->Free();
  }
}

// A shortened text ends between clusters, and at every width on the count stepping back one
// cluster at a time from the whole text found (FittingCount), which the search that replaced
// it must agree with: for marks and pairs, Latin text with kerned pairs, right-to-left Hebrew
// and Arabic (joined forms change widths) and mixed runs.
TEST_F(FrameCaption, AShortenedTextEndsOnlyBetweenClusters) {
  const std::u16string Texts[] = {
      u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",  // e + acute
      u"a\U0001D400b\U0001D401c\U0001D402d\U0001D403e\U0001D404",                  // surrogate pairs
      u"o\u0308\u0304\U0001D400\u0301xo\u0308\u0304\U0001D400\u0301xo\u0308\u0304",  // both, marks stacked
      u"\u0915\u093E\u0915\u093E\u0915\u093E\u0915\u093E\u0915\u093E",  // marks with an advance of their own
      u"a\u0903a\u0903a\u0903a\u0903a\u0903a\u0903",
      u"AVATAR Yo, WAVE To. Tj ff fi AV AW Ty",  // kerned pairs, no marks
      u"\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9 \u05E9\u05DC \u05D4\u05D0\u05D2\u05D5\u05D3\u05D4",
      u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 \u0644\u063A\u0629 \u062C\u0645\u064A\u0644\u0629",
      u"Report \u05D3\u05D5\u05D7 2024 \u0644\u063A\u0629 final (v2)",
      u"\u05E9\u05DC\u05D5\u05DD abc 123 \u05E2\u05D5\u05DC\u05DD",
  };
  for (const std::u16string& Text : Texts) {
    TFrameCaption* C = AddCaption(Text, {10, 10, 400, 40});
    ASSERT_NE(C->TextElement, nullptr);
    // The cluster ends: after a base (or a pair) and its marks.
    std::vector<int32_t> Ends;
    for (int32_t I = 1; I <= static_cast<int32_t>(Text.size()); ++I) {
      const bool NextJoins = I < static_cast<int32_t>(Text.size()) &&
                             (IsCombiningMark(Text[I]) || (Text[I] >= 0xDC00 && Text[I] <= 0xDFFF));
      if (!NextJoins) Ends.push_back(I);
    }
    const int32_t Full = C->TextElement->GetWidth();
    C->SetSize(Full - 1, 30);
    ASSERT_EQ(C->DisplayMode, cdmShortened);
    const int32_t Dots = C->EllipsisElement->GetWidth();
    for (int32_t W = Dots + 1; W < Full; ++W) {
      C->SetSize(W, 30);
      const int32_t Count = C->ShortElement ? C->ShortElement->CharCount() : 0;
      EXPECT_EQ(Count, FittingCount(C, Ends, W - Dots)) << ToUtf8(Text) << " width " << W;
    }
    C->Free();
  }
}

// A caption of 100,000 characters is laid out only as far as its widest line reaches: its
// element holds a few thousand characters, and the ellipsis shows however wide it is made. A
// caption of CaptionCutFrom characters is never cut.
TEST_F(FrameCaption, ALongTextIsLaidOutOnlyAsFarAsItsWidestLine) {
  std::u16string Long;
  while (Long.size() < 100000) Long += u"Breaking news: the ticker runs on. ";
  Long.resize(100000);
  TFrameCaption* C = AddCaption(Long, {10, 10, 300, 40});
  ASSERT_NE(C->TextElement, nullptr);
  EXPECT_TRUE(C->TextCut());
  const int32_t Count = C->TextElement->CharCount();
  EXPECT_LT(Count, 100000);
  EXPECT_GT(C->TextElement->GetWidth(), CaptionLineLimit) << "the leading part passes the widest line";
  EXPECT_LE(C->TextElement->MeasureRange(1, Count / 2), CaptionLineLimit) << "and little more";
  EXPECT_EQ(C->GetPreferredWidth(), CaptionLineLimit);
  for (int32_t W : {300, CaptionLineLimit, C->TextElement->GetWidth() + 10}) {
    C->SetSize(W, 30);
    EXPECT_EQ(C->DisplayMode, cdmShortened) << W;
    ASSERT_NE(C->ShortElement, nullptr) << W;
    EXPECT_LE(C->ShownWidth(), W) << W;
    EXPECT_GT(C->ShownWidth(), W - 40) << W;
  }
  C->SetSize(300, 30);
  EXPECT_EQ(ToUtf8(Long.substr(0, static_cast<size_t>(C->ShortElement->CharCount()))).substr(0, 14), "Breaking news:");
  // Short enough: the whole text, however wide.
  C->SetText(Long.substr(0, CaptionCutFrom));
  EXPECT_FALSE(C->TextCut());
  EXPECT_EQ(C->TextElement->CharCount(), CaptionCutFrom);
  C->SetSize(C->TextElement->GetWidth(), 30);
  EXPECT_EQ(C->DisplayMode, cdmWhole);
  C->Free();
}

TEST_F(FrameCaption, AlignmentPlacesTheBlockOfTextAndChildren) {
  TFrameCaption* C = AddCaption(u"Name", {10, 10, 311, 40});
  ASSERT_NE(C->TextElement, nullptr);
  const int32_t Text = C->TextElement->GetWidth();
  auto* Icon = new TFillControl(C->CreateChildFrame(), 0xFF2040C0);
  Icon->SetSize(17, 9);
  const int32_t Block = Text + 17;
  ASSERT_EQ(C->GetPreferredWidth(), Block);
  struct TCase {
    uint8_t Alignment;
    bool RightToLeft;
    int32_t Start;
  };
  const TCase Cases[] = {
      {caByDirection, false, 0},           {caLeft, false, 0},       {caRight, false, 301 - Block},
      {caCenter, false, (301 - Block) / 2}, {caByDirection, true, 301 - Block}, {caLeft, true, 0},
      {caCenter, true, (301 - Block) / 2},
  };
  for (const TCase& T : Cases) {
    C->SetText(T.RightToLeft ? u"\u05E9\u05DD" : u"Name");
    const int32_t Shown = C->TextElement->GetWidth();
    C->SetAlignment(T.Alignment);
    C->LayoutText();
    const int32_t Start = T.Alignment == caCenter ? (301 - Shown - 17) / 2
                          : T.Alignment == caLeft ? 0
                          : T.Alignment == caRight || T.RightToLeft ? 301 - Shown - 17
                                                                    : 0;
    (void)T.Start;
    // Left to right the children come first; right to left after the text.
    EXPECT_EQ(C->TextX, T.RightToLeft ? Start : Start + 17) << int(T.Alignment) << T.RightToLeft;
    EXPECT_EQ(Icon->GetPosition().X, T.RightToLeft ? Start + Shown : Start) << int(T.Alignment) << T.RightToLeft;
    // Centred in the children's row.
    EXPECT_EQ(Icon->GetPosition().Y, (30 - 9) / 2 + (9 - 9) / 2);
  }

  // Shortened right to left with a child: text on the right end of the room, then the child.
  C->SetAlignment(caByDirection);
  C->SetText(u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1");
  const int32_t Long = C->TextElement->GetWidth();
  C->SetSize(Long / 2 + 17, 30);
  ASSERT_EQ(C->DisplayMode, cdmShortened);
  EXPECT_EQ(C->TextX, C->Width - 17 - C->ShownWidth());
  EXPECT_EQ(Icon->GetPosition().X, C->TextX + C->ShownWidth());
  // No room beside the children: nothing shown.
  C->SetSize(17, 30);
  EXPECT_EQ(C->DisplayMode, cdmNothing);
  EXPECT_EQ(C->ShownWidth(), 0);
}

TEST_F(FrameCaption, ChangesRebuildLayOutAndNotifyOnlyWhenSomethingChanged) {
  TFrameCaption* C = AddCaption(u"Status", {10, 10, 310, 40});
  TNotifyCounter* Changes = Count(C, fcnChanged);
  TRef<TTextElement> Before = C->TextElement;
  ASSERT_NE(Before, nullptr);
  C->SetText(u"Status");
  EXPECT_EQ(Changes->Count, 0);
  EXPECT_EQ(C->TextElement.Get(), Before.Get());  // the element is still the one held above

  // Through the filter: what it makes of the text counts, not what was given.
  C->TextFilter = [](std::u16string_view T) { return std::u16string(T.substr(0, 6)); };
  C->SetText(u"Status bar");
  EXPECT_EQ(Changes->Count, 0);
  EXPECT_EQ(C->Text, u"Status");
  C->SetText(u"Stat");
  EXPECT_EQ(Changes->Count, 1);
  EXPECT_NE(C->TextElement.Get(), Before.Get());
  C->TextFilter = nullptr;

  // An inline child: laid out beside the text and Changed; resizing it does both again.
  const int32_t TextX = C->TextX;
  auto* Icon = new TFillControl(C->CreateChildFrame(), 0xFF00A000);
  EXPECT_EQ(Changes->Count, 2);
  Icon->SetSize(12, 12);
  EXPECT_EQ(Changes->Count, 3);
  EXPECT_EQ(C->TextX, TextX + 12);
  Icon->SetSize(20, 12);
  EXPECT_EQ(Changes->Count, 4);
  EXPECT_EQ(C->TextX, TextX + 20);
  EXPECT_EQ(C->GetPreferredWidth(), 20 + C->TextElement->GetWidth());
  // The same alignment again changes nothing; a new one lays out without Changed.
  C->SetAlignment(caByDirection);
  C->SetAlignment(caRight);
  EXPECT_EQ(Changes->Count, 4);
  EXPECT_EQ(C->TextX, 300 - C->TextElement->GetWidth());
  Icon->Free();
  EXPECT_EQ(Changes->Count, 5);
  EXPECT_EQ(C->TextX, 300 - C->TextElement->GetWidth());
}

TEST_F(FrameCaption, AChildWithABaselineSitsOnTheTextsBaseline) {
  TFrameCaption* C = AddCaption(u"Mixed line", {10, 10, 300, 40});
  TFontMetrics M;
  C->TextElement->GetMetrics(M);
  TSurfaceFontMetrics Line;
  C->Frame->Device->GetFontMetrics(C->Font, Line);
  // Taller than the text above and below its baseline, and than a line of the font.
  auto* Tall = new TFillControl(C->CreateChildFrame(), 0xFF00A000);
  const int32_t TallDescent = std::max(Line.LineHeight, M.Descent + 1);
  Tall->Baseline = M.Ascent + 6;
  Tall->SetSize(14, M.Ascent + 6 + TallDescent);
  auto* Plain = new TFillControl(C->CreateChildFrame(), 0xFFA00000);  // no baseline
  Plain->SetSize(10, 7);
  const int32_t Row = M.Ascent + 6 + TallDescent;
  EXPECT_EQ(C->GetPreferredHeight(0), Row);
  EXPECT_EQ(C->SetWidthAutoHeight(300), Row);
  EXPECT_EQ(C->Baseline, C->TextTop + M.Ascent);
  EXPECT_EQ(Tall->GetPosition().Y + Tall->Baseline, C->Baseline);
  // Halves truncate: an odd spare height puts the text half a pixel high.
  C->SetSize(300, M.Height + 7);
  EXPECT_EQ(C->TextTop, 7 / 2);
  EXPECT_EQ(C->Baseline, 7 / 2 + M.Ascent);
  EXPECT_EQ(Plain->GetPosition().Y, (C->Height - Row) / 2 + (Row - 7) / 2);
  // Taller or shorter than its preferred height, the child stays on the text's baseline.
  for (const int32_t H : {M.Height + 7, Row + 9, Row - 3}) {
    C->SetSize(300, H);
    EXPECT_EQ(Tall->GetPosition().Y + Tall->Baseline, C->Baseline) << H;
    EXPECT_EQ(C->Baseline, (H - M.Height) / 2 + M.Ascent) << H;
  }
  // The children side by side in order, after the text's room on the left.
  EXPECT_EQ(Tall->GetPosition().X, 0);
  EXPECT_EQ(Plain->GetPosition().X, 14);
  EXPECT_EQ(C->TextX, 24);
}

TEST_F(FrameCaption, TheFontFollowsTheParentWhereTheMaskSaysSo) {
  TFramePanel* P = CreateFramePanel(Root->CreateChildFrame(), u"Panel");
  P->SetBounds({0, 0, 400, 200});
  TFrameCaption* C = CreateFrameCaption(P->CreateChildFrame(), u"Caption");
  C->SetBounds({10, 10, 300, 40});
  C->SetText(u"Following");
  TNotifyCounter* Changes = Count(C, fcnChanged);
  TFontParams Inherited;
  P->GetFont(Inherited);
  EXPECT_TRUE(FontParamsSameFont(C->Font, Inherited));
  const int32_t Normal = C->TextElement->GetWidth();

  // Its own size, the rest still inherited: a wider text and one Changed.
  TFontParams Big = Inherited;
  Big.Size = Inherited.Size * 2;
  Big.Color = MakeFColor(1, 2, 3);
  C->SetFont(Big, fpaName | fpaStyle | fpaColors);
  EXPECT_EQ(Changes->Count, 1);
  EXPECT_EQ(C->Font.Size, Big.Size);
  EXPECT_EQ(C->Font.Color, Inherited.Color);  // the colours follow the parent
  EXPECT_GT(C->TextElement->GetWidth(), Normal);
  C->SetFont(Big, fpaName | fpaStyle | fpaColors);
  EXPECT_EQ(Changes->Count, 1);
  TFontParams Child;
  auto* Inline = new TFillControl(C->CreateChildFrame(), 0);
  Inline->GetFont(Child);
  EXPECT_EQ(Child.Size, Big.Size);  // children inherit the caption's font
  const int32_t AfterChild = Changes->Count;

  // Disabling the panel dims its font: the caption takes the colour, not the size, and
  // rebuilds without Changed.
  P->SetEnabled(false);
  TFontParams Dim;
  P->GetFont(Dim);
  EXPECT_EQ(C->Font.Color, Dim.Color);
  EXPECT_EQ(C->Font.Size, Big.Size);
  EXPECT_EQ(Changes->Count, AfterChild);
  P->SetEnabled(true);
  EXPECT_EQ(C->Font.Color, Inherited.Color);

  // Mask 0: nothing follows the parent any more.
  C->SetFont(Big, 0);
  EXPECT_EQ(C->Font.Color, Big.Color);
  P->SetEnabled(false);
  EXPECT_EQ(C->Font.Color, Big.Color);
}

TEST_F(FrameCaption, HitsClicksAndPaintExtentFollowTheShownText) {
  TFrameCaption* C = AddCaption(u"Click here", {10, 10, 300, 40});
  TNotifyCounter* Clicks = Count(C, fcnClick);
  TRect Bounds;
  C->TextElement->GetBounds(Bounds, {C->TextX, C->TextTop});
  const TPoint Mid{(Bounds.Left + Bounds.Right) / 2, (Bounds.Top + Bounds.Bottom) / 2};
  EXPECT_FALSE(C->ContainsPoint(Mid.X, Mid.Y));  // transparent to the mouse after creation
  C->MouseTransparent = 0;
  EXPECT_TRUE(C->ContainsPoint(Mid.X, Mid.Y));
  EXPECT_FALSE(C->ContainsPoint(Bounds.Right + 1, Mid.Y));
  TRect Extent = DrawEmptySentinel;
  C->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawSameRect(Extent, Bounds));

  // A left press on the text clicks once; the press that follows a capture does not.
  MoveTo(S->Form, 10 + Mid.X, 10 + Mid.Y);
  ASSERT_TRUE(Headless->SimulateInput(WindowOf(S), wmLButtonDown, 1, MousePos(10 + Mid.X, 10 + Mid.Y)));
  Pump();
  ASSERT_TRUE(Headless->SimulateInput(WindowOf(S), wmLButtonUp, 0, MousePos(10 + Mid.X, 10 + Mid.Y)));
  Pump();
  EXPECT_EQ(Clicks->Count, 1);
  TMouseData M;
  M.Kind = mkDown;
  M.Button = mbLeft;
  M.Captured = 1;
  C->MouseInput(&M);
  M.Captured = 0;
  M.Button = mbRight;
  C->MouseInput(&M);
  EXPECT_EQ(Clicks->Count, 1);

  // Shortened: the ellipsis and the short text hit, the whole control is the extent.
  const int32_t Full = C->TextElement->GetWidth();
  C->SetSize(Full / 2, 30);
  ASSERT_EQ(C->DisplayMode, cdmShortened);
  Extent = DrawEmptySentinel;
  C->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawSameRect(Extent, {0, 0, Full / 2, 30}));
  TRect DotsBounds;
  C->EllipsisElement->GetBounds(DotsBounds, {C->TextX + C->ShortElement->GetWidth(), C->TextTop});
  EXPECT_TRUE(C->ContainsPoint((DotsBounds.Left + DotsBounds.Right) / 2, Mid.Y));
  C->SetSize(0, 30);
  Extent = DrawEmptySentinel;
  C->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawRectEmpty(Extent));
  EXPECT_FALSE(C->ContainsPoint(0, Mid.Y));
}

TEST_F(FrameCaption, TeardownWithChildrenLaysNothingOutAndFiresNothing) {
  TFrameCaption* C = AddCaption(u"Leaving", {10, 10, 300, 40});
  auto* Icon = new TFillControl(C->CreateChildFrame(), 0);
  Icon->SetSize(5, 5);
  TNotifyCounter* Changes = Count(C, fcnChanged);
  TNotifyCounter* Moves = Count(Icon, fcnMoved);
  C->Free();  // the child goes with it, unsubscribed, without a layout on the way out
  EXPECT_EQ(Changes->Count, 0);
  EXPECT_EQ(Moves->Count, 0);
}

}  // namespace
