// Composite descriptions: the text round trip, joined and nested descriptions, the limits a
// text may not pass, and the volume text of an item.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/TextConv.h"
#include "media/CompositeParams.h"

namespace {
namespace compositeparams_test {

// A description of the INI text Ini (lines split by '\n'), escaped as a writer escapes it.
std::u16string Desc(const std::string& Ini) {
  // Each description opens with the identifier, so joining two results puts one at the start of
  // every part.
  std::u16string Out(CompositeTextId);
  // The escaping turns the text into a single line: "[0]", a line break and "A=1" become [0]\nA=1,
  // where \n is two characters. Each byte is widened on its own, so Ini has to be plain ASCII.
  for (char C : Ini) {
    if (C == '\\')
      Out += u"\\\\";
    else if (C == '\n')
      Out += u"\\n";
    else
      Out += static_cast<char16_t>(C);
  }
  // The closing escaped break ends the last line, so whatever a test appends starts a line of its
  // own.
  return Out + u"\\n";
}

// A description of Duration ms with one item per (file, time line) pair.
std::u16string Simple(int32_t Duration, const std::vector<std::pair<std::u16string, int32_t>>& Items) {
  auto P = MakeRef<TCompositeParams>();
  P->Duration = Duration;
  for (const auto& [File, Time] : Items) {
    // Each item lasts 1000 ms whatever its place, so items may overlap or leave gaps. The total
    // length comes from Duration alone.
    TCompositeItem* It = P->AddItem(File, Time);
    It->Duration = 1000;
  }
  std::u16string Text;
  P->SaveToText(Text);
  return Text;
}

// Flattens an envelope to (time, volume) pairs, so that one comparison covers both its length and
// its values.
std::vector<std::pair<int32_t, int32_t>> PointsOf(const TVolumeParams* V) {
  std::vector<std::pair<int32_t, int32_t>> Out;
  for (int32_t I = 0; I < V->Count(); ++I) Out.emplace_back(V->GetItem(I)->Time, V->GetItem(I)->Volume);
  return Out;
}

}  // namespace compositeparams_test
}  // namespace

using namespace compositeparams_test;

TEST(CompositeParams, SavedTextRoundTripsItemsEnvelopesAndTheMainVolume) {
  auto P = MakeRef<TCompositeParams>();
  P->Duration = 12000;
  // The path holds backslashes, which the writer has to double because a backslash opens an
  // escape.
  TCompositeItem* A = P->AddItem(u"C:\\Music\\Intro.wav", 0);
  A->BeginTime = 250;
  A->Duration = 8000;
  // A gets two envelopes and B none, which shows that the count is kept per item and that
  // envelopes do not run into each other.
  TVolumeParams* Fade = A->Fades->AddParams();
  Fade->AddItem(0, 0);
  Fade->AddItem(500, 1000);
  A->Fades->AddParams()->AddItem(100, 700);
  TCompositeItem* B = P->AddItem(u"music/b.mp3", 7000);
  B->Duration = 5000;
  TVolumeParams* Main = P->AddMainVolume();
  Main->AddItem(0, 1000);
  Main->AddItem(12000, 0);

  std::u16string Text;
  P->SaveToText(Text);
  ASSERT_TRUE(IsCompositeText(Text));
  // A saved description holds no real line break, only the two characters backslash and n.
  EXPECT_EQ(Text.find(u'\n'), std::u16string::npos);
  EXPECT_NE(Text.find(u"C:\\\\Music\\\\Intro.wav"), std::u16string::npos);
  EXPECT_NE(Text.find(u"\\n"), std::u16string::npos);

  auto Q = MakeRef<TCompositeParams>();
  ASSERT_TRUE(Q->LoadFromText(Text));
  EXPECT_EQ(Q->Duration, 12000);
  ASSERT_EQ(Q->Count(), 2);
  const TCompositeItem* QA = Q->GetItem(0);
  EXPECT_EQ(QA->FileName, u"C:\\Music\\Intro.wav");
  EXPECT_EQ(QA->BeginTime, 250);
  EXPECT_EQ(QA->Duration, 8000);
  EXPECT_EQ(QA->TimeLine, 0);
  ASSERT_EQ(QA->Fades->Count(), 2);
  EXPECT_EQ(PointsOf(QA->Fades->GetParams(0)), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {500, 1000}}));
  EXPECT_EQ(PointsOf(QA->Fades->GetParams(1)), (std::vector<std::pair<int32_t, int32_t>>{{100, 700}}));
  EXPECT_EQ(Q->GetItem(1)->FileName, u"music/b.mp3");
  EXPECT_EQ(Q->GetItem(1)->TimeLine, 7000);
  EXPECT_EQ(Q->GetItem(1)->Fades->Count(), 0);
  ASSERT_NE(Q->MainVolume(), nullptr);
  EXPECT_EQ(Q->MainVolume()->Kind(), 0);
  ASSERT_EQ(Q->MainVolume()->Count(), 1);
  EXPECT_EQ(PointsOf(Q->MainVolume()->GetParams(0)), (std::vector<std::pair<int32_t, int32_t>>{{0, 1000}, {12000, 0}}));

  std::vector<std::pair<float, float>> Pts;
  // GetPoints keeps the times and divides each volume by its second argument: 1000 / 1000 gives 1,
  // and 1000 / 1 gives 1000. The second call reuses Pts, so its index 1 is right only if the old
  // points are replaced, not added to.
  QA->Fades->GetParams(0)->GetPoints(Pts, 1000);
  EXPECT_EQ(Pts, (std::vector<std::pair<float, float>>{{0.f, 0.f}, {500.f, 1.f}}));
  QA->Fades->GetParams(0)->GetPoints(Pts, 1);
  EXPECT_EQ(Pts[1].second, 1000.f);
}

TEST(CompositeParams, JoinedDescriptionsPlayOneAfterAnother) {
  // The second part is moved by the first part's Duration, not by the end of its last item: c.wav
  // lands at 10000 + 1000 = 11000, although b.wav is over at 5000.
  const std::u16string Text = Simple(10000, {{u"a.wav", 0}, {u"b.wav", 4000}}) + Simple(5000, {{u"c.wav", 1000}});
  auto P = MakeRef<TCompositeParams>();
  ASSERT_TRUE(P->LoadFromText(Text));
  EXPECT_EQ(P->Duration, 15000);
  ASSERT_EQ(P->Count(), 3);
  EXPECT_EQ(P->GetItem(0)->TimeLine, 0);
  EXPECT_EQ(P->GetItem(1)->TimeLine, 4000);
  EXPECT_EQ(P->GetItem(2)->FileName, u"c.wav");
  EXPECT_EQ(P->GetItem(2)->TimeLine, 11000);
}

TEST(CompositeParams, JoinedDescriptionsWithoutAFinalLineBreakPlayBothParts) {
  std::u16string First = Simple(1000, {{u"a.wav", 0}});
  ASSERT_EQ(First.substr(First.size() - 2), u"\\n");
  const std::u16string Second = Simple(1000, {{u"b.wav", 0}});
  // The second head loses its last two characters, the escaped break. The next identifier then
  // follows directly on the last value, and the loader still has to see a new part there.
  for (const std::u16string& Head : {First, First.substr(0, First.size() - 2)}) {
    SCOPED_TRACE(Head.size());
    auto P = MakeRef<TCompositeParams>();
    ASSERT_TRUE(P->LoadFromText(Head + Second));
    EXPECT_EQ(P->Duration, 2000);
    ASSERT_EQ(P->Count(), 2);
    EXPECT_EQ(P->GetItem(1)->FileName, u"b.wav");
    EXPECT_EQ(P->GetItem(1)->TimeLine, 1000);
  }
}

// A description standing as an item's file name stays whole, alone and inside a joined text.
TEST(CompositeParams, NestedDescriptionInAFileNameLoadsWhole) {
  // The nested text carries its own identifier and line breaks. Cutting the outer text at every
  // identifier would tear the file name apart, so the loader must tell a part's start from one
  // inside a value.
  const std::u16string Inner = Simple(3000, {{u"x\\inner.wav", 0}, {u"y.wav", 1500}});
  const std::u16string InnerJoined = Inner + Simple(2000, {{u"z.wav", 0}});
  for (const std::u16string& Nested : {Inner, InnerJoined}) {
    const std::u16string Outer = Simple(6000, {{u"first.wav", 0}, {Nested, 2000}});
    for (const std::u16string& Text : {Outer, Outer + Simple(1000, {{u"tail.wav", 0}})}) {
      auto P = MakeRef<TCompositeParams>();
      ASSERT_TRUE(P->LoadFromText(Text));
      // Only the text with the tail part is longer than Outer. The tail then adds 1000 ms and a
      // third item.
      const bool Joined = Text.size() > Outer.size();
      EXPECT_EQ(P->Duration, Joined ? 7000 : 6000);
      ASSERT_EQ(P->Count(), Joined ? 3 : 2);
      EXPECT_EQ(P->GetItem(1)->FileName, Nested);
      EXPECT_EQ(P->GetItem(1)->TimeLine, 2000);
      if (Joined) {
        // The tail starts at the outer Duration of 6000; the nested description's own length plays
        // no part.
        EXPECT_EQ(P->GetItem(2)->TimeLine, 6000);
      }
      auto N = MakeRef<TCompositeParams>();
      // The extracted name must load again as a description, which works only if exactly one level
      // of escaping was taken off. InnerJoined gives 3000 + 2000 = 5000.
      ASSERT_TRUE(N->LoadFromText(P->GetItem(1)->FileName));
      EXPECT_EQ(N->Duration, Nested == Inner ? 3000 : 5000);
      EXPECT_EQ(N->GetItem(0)->FileName, u"x\\inner.wav");
    }
  }
}

TEST(CompositeParams, TextsThatDoNotLoad) {
  struct TCase {
    const char* Name;
    std::u16string Text;
  };
  // The empty file name stands before a good item, and the load still fails: the item list ends at
  // the first bad item, which leaves none. The text without an identifier is written out by hand
  // because Desc always adds one.
  const TCase Cases[] = {
      {"zero duration", Desc("[Main]\nDuration=0\n[0]\nFileName=a.wav\nDuration=100")},
      {"no duration", Desc("[0]\nFileName=a.wav\nDuration=100")},
      {"no items", Desc("[Main]\nDuration=1000")},
      {"empty file name", Desc("[Main]\nDuration=1000\n[0]\nFileName=\n[1]\nFileName=b.wav")},
      {"no identifier", u"[Main]\\nDuration=1000\\n[0]\\nFileName=a.wav"},
      {"empty", u""},
      {"malformed escape", Desc("[Main]\nDuration=1000\n[0]\nFileName=a.wav") + u"\\q"},
  };
  for (const TCase& C : Cases) {
    auto P = MakeRef<TCompositeParams>();
    EXPECT_FALSE(P->LoadFromText(C.Text)) << C.Name;
  }
  EXPECT_FALSE(IsCompositeText(u""));
  // One character short of the full identifier is not enough, while the identifier alone passes.
  // IsCompositeText therefore does not promise that the text has items or a duration.
  EXPECT_FALSE(IsCompositeText(std::u16string(CompositeTextId.substr(0, 35))));
  EXPECT_TRUE(IsCompositeText(CompositeTextId));
}

TEST(CompositeParams, FadeCountAboveTheLimitEndsTheItemList) {
  auto P = MakeRef<TCompositeParams>();
  // 1000000 is the highest count accepted. Item 1 is one above it, so the list ends there and the
  // valid item 2 is dropped too, but the load succeeds with item 0. Item 0 claims a million
  // envelopes and has data for one, and only that one is created.
  ASSERT_TRUE(P->LoadFromText(
      Desc("[Main]\nDuration=9000\n[0]\nFileName=a.wav\nFadeCount=1000000\n[Vol_0_0_0]\n0=5\n1=500\n"
           "[1]\nFileName=b.wav\nFadeCount=1000001\n[2]\nFileName=c.wav")));
  ASSERT_EQ(P->Count(), 1);
  ASSERT_EQ(P->GetItem(0)->Fades->Count(), 1);
  EXPECT_EQ(PointsOf(P->GetItem(0)->Fades->GetParams(0)), (std::vector<std::pair<int32_t, int32_t>>{{5, 500}}));
  // A negative count fails the same way.
  ASSERT_TRUE(P->LoadFromText(Desc("[Main]\nDuration=9000\n[0]\nFileName=a.wav\n[1]\nFileName=b.wav\nFadeCount=-1")));
  // P already held one item, so a count of 1 also shows that loading replaces the earlier
  // contents.
  EXPECT_EQ(P->Count(), 1);
}

TEST(CompositeParams, MalformedEscapeSkipsItsOwnPartOnly) {
  // Everything before the unknown escape \x is well formed, yet the whole part is dropped, its
  // 7000 ms included. That is why the total is 10000 + 5000 and c.wav starts at 10000, not 17000.
  const std::u16string Bad = Desc("[Main]\nDuration=7000\n[0]\nFileName=bad.wav") + u"\\x\\n";
  const std::u16string Text = Simple(10000, {{u"a.wav", 0}}) + Bad + Simple(5000, {{u"c.wav", 0}});
  auto P = MakeRef<TCompositeParams>();
  ASSERT_TRUE(P->LoadFromText(Text));
  EXPECT_EQ(P->Duration, 15000);
  ASSERT_EQ(P->Count(), 2);
  EXPECT_EQ(P->GetItem(1)->FileName, u"c.wav");
  EXPECT_EQ(P->GetItem(1)->TimeLine, 10000);
}

TEST(CompositeParams, EnvelopePointsEndAtTheFirstMissingVolume) {
  auto P = MakeRef<TCompositeParams>();
  // In a point's section key 0 is the time and key 1 the volume, and the last number of the
  // section name counts the points. A volume of -1 counts as missing, so the complete point at 200
  // after it is not read.
  ASSERT_TRUE(P->LoadFromText(
      Desc("[Main]\nDuration=9000\n[MainVolume]\nFadeCount=1\n[Vol_MainVolume_0_0]\n0=0\n1=1000\n"
           "[Vol_MainVolume_0_1]\n0=100\n1=-1\n[Vol_MainVolume_0_2]\n0=200\n1=300\n"
           "[0]\nFileName=a.wav\nFadeCount=1\n[Vol_0_0_0]\n0=10\n[Vol_0_0_1]\n0=20\n1=20")));
  ASSERT_NE(P->MainVolume(), nullptr);
  EXPECT_EQ(PointsOf(P->MainVolume()->GetParams(0)), (std::vector<std::pair<int32_t, int32_t>>{{0, 1000}}));
  // The first point of the item's envelope has no volume: the envelope has no points.
  EXPECT_EQ(P->GetItem(0)->Fades->Count(), 0);
}

TEST(CompositeParams, VolumeTextGivesMillisecondPointsCutAtTheDuration) {
  struct TCase {
    std::u16string Text;
    int32_t Duration;
    // Taken off every time: with 500, sample 44100 at 1000 ms becomes 500 and sample 88200 at 2000
    // ms becomes 1500.
    int32_t Shift;
    std::vector<std::pair<int32_t, int32_t>> Points;
  };
  // Positions count samples at 44100 per second and 65536 is full volume, stored as 1000. So
  // 22050:65536 is 500 ms at 1000. In the second case 88200:0 lies at 2000 ms, and the cut at 1000
  // ms is halfway down, at 500.
  const TCase Cases[] = {
      {u"0:0,22050:65536,88200:65536", 1500, 0, {{0, 0}, {500, 1000}, {1500, 1000}}},
      // The cut interpolates between the previous point and the first one past the end.
      {u"0:65536,88200:0,132300:0", 1000, 0, {{0, 1000}, {1000, 500}}},
      // Points at one sample position get times 1 ms apart.
      {u"44100:65536,44100:32768,44100:0", 5000, 0, {{1000, 1000}, {1001, 500}, {1002, 0}}},
      // Pieces that are not numbers count as 0; pieces without a colon are skipped.
      {u"abc:65536,nothing,4410:x", 5000, 0, {{0, 1000}, {100, 0}}},
      {u"44100:65536,88200:0", 5000, 500, {{500, 1000}, {1500, 0}}},
      // A first point at or past the end stands alone at the end.
      {u"88200:32768,132300:0", 1000, 0, {{1000, 500}}},
      {u"", 1000, 0, {}},
  };
  for (const TCase& C : Cases) {
    auto Item = MakeRef<TCompositeItem>();
    Item->Duration = C.Duration;
    Item->SetVolumeText(C.Text, C.Shift);
    // An empty text adds no envelope at all, rather than one without points.
    if (C.Points.empty()) {
      EXPECT_EQ(Item->Fades->Count(), 0) << ToUtf8(C.Text);
      continue;
    }
    ASSERT_EQ(Item->Fades->Count(), 1) << ToUtf8(C.Text);
    EXPECT_EQ(PointsOf(Item->Fades->GetParams(0)), C.Points) << ToUtf8(C.Text);
  }
}
