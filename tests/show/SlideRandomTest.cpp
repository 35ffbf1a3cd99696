// Slide sections through the per-project order table (shared by path, grown on demand, read
// and grown from several threads), and the pair shuffle and sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "show/ShowTreeText.h"
#include "foundation/Random.h"
#include "show/SlideRandom.h"

namespace {
namespace sliderandom_test {

// Writes small shows as text, loads them, and compares the section found for a zero-based slide
// index with the one found directly by its one-based name. With a project path the look-up passes
// through an order table shared by every show of that path; without one it goes straight to the
// section. The tables outlive the shows, so the fixture drops them after each test. The pair tests
// at the end need no show: they sort and shuffle by key, with a replaced random generator that
// must be put back.
std::string ShowText(const std::string& Path, int Count, int Sections) {
  std::string S = "[Main]\n";
  if (!Path.empty()) S += "ProjectFilePath=" + Path + "\n";
  // The stated count and the number of sections are separate, so a test can make them disagree and
  // force the table to grow.
  S += "[Times]\nopt_slidescount=" + std::to_string(Count) + "\n";
  for (int I = 1; I <= Sections; ++I) S += "[Slide" + std::to_string(I) + "]\nn=" + std::to_string(I) + "\n";
  return S;
}

TIniSection* FindSlideSectionByName(TIniFile* Ini, int N) {
  // The name is plain ASCII, so widening it character by character gives valid UTF-16.
  const std::string Name = "Slide" + std::to_string(N);
  return Ini->FindSection(std::u16string(Name.begin(), Name.end()));
}

class SlideRandom : public ::testing::Test {
 protected:
  void TearDown() override { FinalizeSlideRandom(); }
};

}  // namespace sliderandom_test
}  // namespace

using namespace sliderandom_test;

TEST_F(SlideRandom, WithoutProjectPathNoTable) {
  auto Ini = ShowTreeOf(ShowText("", 3, 3));
  EXPECT_FALSE(GetSlideRandomList(Ini.Get()));
  EXPECT_EQ(FindSlideSection(Ini.Get(), 0), Ini->FindSection(u"Slide1"));
  EXPECT_EQ(FindSlideSection(Ini.Get(), 2), Ini->FindSection(u"Slide3"));
  EXPECT_EQ(FindSlideSection(Ini.Get(), 3), nullptr);
  EXPECT_EQ(FindSlideSection(Ini.Get(), -1), nullptr);
  // The one-based number of this index would not fit into 32 bits, so the answer has to be null
  // without that sum overflowing.
  EXPECT_EQ(FindSlideSection(Ini.Get(), INT32_MAX), nullptr);
}

TEST_F(SlideRandom, TableGrowsOnDemandAndIsSharedByPath) {
  auto Ini = ShowTreeOf(ShowText("C:\\Shows\\a.vyk", 3, 6));
  TRef<TSlideRandomList> L = GetSlideRandomList(Ini.Get());
  ASSERT_TRUE(L);
  EXPECT_EQ(L->GetCount(), 3);
  // Index 5 lies beyond the three stated slides but Slide6 exists, so the table grows to 6. L sees
  // this, since the same object grows, and the smaller index asked next does not shrink it.
  EXPECT_EQ(FindSlideSection(Ini.Get(), 5), Ini->FindSection(u"Slide6"));
  EXPECT_EQ(L->GetCount(), 6);
  EXPECT_EQ(FindSlideSection(Ini.Get(), 1), Ini->FindSection(u"Slide2"));
  EXPECT_EQ(L->GetCount(), 6);

  // A second opening of the same project file shares the table.
  auto Again = ShowTreeOf(ShowText("C:\\Shows\\a.vyk", 3, 6));
  // The two trees are separate objects; the equal path alone makes them share. Each still gets
  // sections from its own tree.
  EXPECT_EQ(GetSlideRandomList(Again.Get()).Get(), L.Get());
  EXPECT_EQ(FindSlideSection(Again.Get(), 4), Again->FindSection(u"Slide5"));
  auto Other = ShowTreeOf(ShowText("C:\\Shows\\b.vyk", 2, 2));
  EXPECT_NE(GetSlideRandomList(Other.Get()).Get(), L.Get());
}

TEST_F(SlideRandom, NegativeOrHugeSlideCounts) {
  auto Neg = ShowTreeOf(ShowText("neg.vyk", -3, 2));
  TRef<TSlideRandomList> L = GetSlideRandomList(Neg.Get());
  ASSERT_TRUE(L);
  // A count of -3 gives an empty table, not a failure, and index 1 is still found afterwards.
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(FindSlideSection(Neg.Get(), -1), nullptr);
  EXPECT_EQ(FindSlideSection(Neg.Get(), 1), Neg->FindSection(u"Slide2"));

  // A show claiming two billion slides gets a bounded table; slides beyond it keep the
  // natural order.
  auto Huge = ShowTreeOf(ShowText("huge.vyk", 2000000000, 1));
  TRef<TSlideRandomList> H = GetSlideRandomList(Huge.Get());
  EXPECT_EQ(H->GetCount(), MaxSlideOrderEntries);
  EXPECT_EQ(FindSlideSection(Huge.Get(), 0), Huge->FindSection(u"Slide1"));
  // This index is past the table's limit, so it is looked up as Slide2000000000, which does not
  // exist, and the table must not grow for it.
  EXPECT_EQ(FindSlideSection(Huge.Get(), 1999999999), nullptr);
  EXPECT_EQ(H->GetCount(), MaxSlideOrderEntries);
}

TEST_F(SlideRandom, ThreadsGrowAndReadOneTable) {
  auto Ini = ShowTreeOf(ShowText("threads.vyk", 1, 400));
  std::vector<TIniSection*> Expected;
  // Taken by name before the threads start, so the expected sections do not depend on the table
  // under test.
  for (int I = 1; I <= 400; ++I) Expected.push_back(FindSlideSectionByName(Ini.Get(), I));
  std::atomic<int> Wrong{0};
  std::vector<std::thread> Threads;
  // Four threads ask for growing indexes while four others read an existing entry.
  for (int T = 0; T < 4; ++T) {
    Threads.emplace_back([&, T] {
      // Thread T takes T, T + 4, T + 8 and so on, so together the four ask for each index from 0
      // to 399 once, while the table starts with one entry.
      for (int I = T; I < 400; I += 4)
        if (FindSlideSection(Ini.Get(), I) != Expected[static_cast<size_t>(I)]) ++Wrong;
    });
  }
  for (int T = 0; T < 4; ++T) {
    Threads.emplace_back([&] {
      for (int R = 0; R < 400; ++R)
        if (FindSlideSection(Ini.Get(), 0) != Expected[0]) ++Wrong;
    });
  }
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Wrong.load(), 0);
  EXPECT_EQ(GetSlideRandomList(Ini.Get())->GetCount(), 400);
}

TEST(SlidePairs, IndexOfMaxKeyTies) {
  // In a tie the first entry wins if it has the greatest key, as 5, 5, 5 gives 0; otherwise the
  // later one does, as 1, 5, 5 gives 2.
  const struct {
    std::vector<int32_t> Keys;
    int32_t Index;
  } Cases[] = {{{5, 5, 5}, 0}, {{1, 5, 5}, 2}, {{1, 7, 5}, 1}, {{9, 1, 2}, 0}, {{3}, 0}};
  for (const auto& C : Cases) {
    std::vector<TPair> Pairs;
    for (int32_t K : C.Keys) Pairs.push_back(TPair{0, K});
    EXPECT_EQ(IndexOfMaxKey(Pairs.data(), static_cast<int32_t>(Pairs.size())), C.Index);
  }
  // An empty array also gives 0, so the result does not prove that an entry exists.
  EXPECT_EQ(IndexOfMaxKey(nullptr, 0), 0);
}

TEST(SlidePairs, SortAndShuffle) {
  std::vector<TPair> Pairs = {{0, 30}, {1, -4}, {2, 30}, {3, 7}, {4, 0}};
  SortPairsByKey(Pairs.data(), 5);
  for (size_t I = 1; I < Pairs.size(); ++I) EXPECT_LE(Pairs[I - 1].Key, Pairs[I].Key);
  EXPECT_EQ(Pairs[0].Value, 1);

  // A replaced generator makes the shuffle's keys known.
  static int32_t Next;
  // Being static, the counter needs no capture by the lambda; the reset starts the keys afresh if
  // the test runs again.
  Next = 0;
  const TRandomIntHook Saved = SetRandomIntHook([](int32_t N) {
    EXPECT_EQ(N, 1000000);
    // Values 0, 1 and 2 receive the keys 500, 100 and 900; sorted by key, the values then stand as
    // 1, 0, 2.
    const int32_t Keys[] = {500, 100, 900};
    return Keys[Next++ % 3];
  });
  std::vector<TPair> Three = {{0, 0}, {1, 0}, {2, 0}};
  ShufflePairs(Three.data(), 3);
  // Put back before the checks, since the rounds below need the real generator.
  SetRandomIntHook(Saved);
  EXPECT_EQ(Three[0].Value, 1);
  EXPECT_EQ(Three[1].Value, 0);
  EXPECT_EQ(Three[2].Value, 2);

  // With the real generator: a permutation ordered by the new keys.
  for (int Round = 0; Round < 20; ++Round) {
    std::vector<TPair> P = {{0, 0}, {1, 0}, {2, 0}};
    ShufflePairs(P.data(), 3);
    std::vector<int32_t> Values = {P[0].Value, P[1].Value, P[2].Value};
    std::sort(Values.begin(), Values.end());
    EXPECT_EQ(Values, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_LE(P[0].Key, P[1].Key);
    EXPECT_LE(P[1].Key, P[2].Key);
    EXPECT_LT(P[2].Key, 1000000);
    EXPECT_GE(P[0].Key, 0);
  }
}
