// The sets of slides a loader hands to the GUI thread: which references a set takes, keeps and
// gives back (append, Assign, Clear, ReleaseAll, the chain), and Covers over slide timings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "objects/DrawContainer.h"
#include "support/AssertText.h"
#include "viewer/SlidesCache.h"

namespace slidescache_test {

// A container of the timing {start, end, own transition, following transition}.
TRef<TDrawContainer> TimedEntry(double Begin, double End, double Own, double Next) {
  TRef<TDrawContainer> C = MakeRef<TDrawContainer>();
  C->Begin = Begin;
  C->End = End;
  C->OwnTransition = Own;
  C->NextTransition = Next;
  return C;
}

struct TTiming4 {
  double Begin, End, Own, Next;
};

TEST(SlidesCache, CoversTheTimesOneSlideOrATransitionShows) {
  // Slide A plays 0 .. 5000 and hands over to B in 1500 ms; B plays 5000 .. 10000 and comes in
  // during 5000 .. 6500.
  const TTiming4 A{0, 5000, 1500, 1500}, B{5000, 10000, 1500, 1500};
  struct TCase {
    const char* Name;
    std::vector<TTiming4> Entries;
    double Time;
    bool Covers;
  };
  const std::vector<TCase> Cases = {
      {"one entry, alone", {A}, 3000, true},
      {"one entry, the end of its incoming transition", {A}, 1500, true},
      {"one entry, its end", {A}, 5000, true},
      {"one entry inside its own incoming transition only", {A}, 1000, false},
      {"one entry inside its outgoing transition only", {A}, 5700, false},
      {"one entry, after it", {A}, 7000, false},
      {"two entries overlapping the time: a transition", {A, B}, 5700, true},
      {"two entries, the incoming one alone", {A, B}, 8000, true},
      {"two entries, before both", {A, B}, -10, false},
      {"two entries with a gap between them", {{0, 2000, 0, 0}, {5000, 9000, 0, 0}}, 3000, false},
      {"no entries", {}, 3000, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TSlidesCache> Set = MakeRef<TSlidesCache>();
    std::vector<TRef<TDrawContainer>> Made;
    for (const TTiming4& T : C.Entries) Made.push_back(TimedEntry(T.Begin, T.End, T.Own, T.Next));
    Set->Append(Made.data(), static_cast<int32_t>(Made.size()), true);
    EXPECT_EQ(Set->Covers(C.Time), C.Covers);
    EXPECT_EQ(TSlidesCache::Covers(Set.Get(), C.Time), C.Covers);
  }
  EXPECT_FALSE(TSlidesCache::Covers(nullptr, 3000));
}

TEST(SlidesCache, HoldsOneReferencePerEntryAndGivesItBackOnce) {
  TRef<TDrawContainer> E[4] = {TimedEntry(0, 1, 0, 0), TimedEntry(1, 2, 0, 0), TimedEntry(2, 3, 0, 0),
                               TimedEntry(3, 4, 0, 0)};
  auto Counts = [&] {
    return std::vector<int32_t>{E[0]->RefCount(), E[1]->RefCount(), E[2]->RefCount(), E[3]->RefCount()};
  };
  TRef<TSlidesCache> Set = MakeRef<TSlidesCache>();
  // Nil entries are skipped; a referenced append takes one reference to each.
  TDrawContainer* WithNil[] = {E[0].Get(), nullptr, E[1].Get()};
  Set->Append(WithNil, 3, true);
  EXPECT_EQ(Set->Count(), 2);
  EXPECT_EQ(Set->Get(0), E[0].Get());
  EXPECT_EQ(Set->Get(1), E[1].Get());
  EXPECT_EQ(Set->Get(2), nullptr);
  EXPECT_EQ(Set->Get(-1), nullptr);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 2, 1, 1}));
  // A fourth entry is refused whole, nils not counted.
  TDrawContainer* TwoMore[] = {E[2].Get(), E[3].Get()};
  EXPECT_EQ(AssertTextOf([&] { Set->Append(TwoMore, 2, true); }),
            u"TSlidesCache.Append: more than three slides in a set");
  EXPECT_EQ(Set->Count(), 2);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 2, 1, 1}));
  TDrawContainer* OneAndNils[] = {nullptr, E[2].Get(), nullptr};
  Set->Append(OneAndNils, 3, true);
  EXPECT_EQ(Set->Count(), 3);

  // Assign without a reference takes the entries over (the engine's hand-over); the source
  // set then forgets them without releasing, so the references moved.
  TRef<TSlidesCache> Taker = MakeRef<TSlidesCache>();
  TDrawContainer* Old[] = {E[3].Get()};
  Taker->Append(Old, 1, true);
  Taker->Assign(Set.Get(), false);
  EXPECT_EQ(Taker->Count(), 3);
  EXPECT_EQ(Taker->Get(2), E[2].Get());
  EXPECT_EQ(E[3]->RefCount(), 2) << "Assign clears without releasing";
  Set->Clear();
  EXPECT_EQ(Set->Count(), 0);
  Set = nullptr;
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 2, 2, 2}));
  RefRelease(E[3].Get());  // the reference Assign let go of without releasing

  // A referenced Assign adds references; ReleaseAll gives each back once.
  TRef<TSlidesCache> Copy = MakeRef<TSlidesCache>();
  Copy->Assign(Taker.Get(), true);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{3, 3, 3, 1}));
  Copy->ReleaseAll();
  EXPECT_EQ(Copy->Count(), 0);
  Copy = nullptr;
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 2, 2, 1}));
  Copy = MakeRef<TSlidesCache>();
  Copy->Assign(nullptr, true);
  EXPECT_EQ(Copy->Count(), 0);

  // A chain goes with its newest set: Dispose releases the next set and every entry.
  TRef<TDrawContainer>* Refs = E;
  Copy->Append(Refs + 3, 1, true);
  Taker->Next = Copy;
  Copy = nullptr;
  Taker = nullptr;
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(TSlidesCache::Count(nullptr), 0);
  EXPECT_EQ(TSlidesCache::Get(nullptr, 0), nullptr);
}

TEST(SlidesCache, AnUnreferencedAppendAdoptsTheCallersReferences) {
  TRef<TDrawContainer> Kept = TimedEntry(0, 1, 0, 0);
  TRef<TSlidesCache> Set = MakeRef<TSlidesCache>();
  TDrawContainer* Given[] = {ShareRef(Kept.Get()).Detach()};
  Set->Append(Given, 1, false);
  EXPECT_EQ(Kept->RefCount(), 2);
  Set = nullptr;
  EXPECT_EQ(Kept->RefCount(), 1);
}

}  // namespace slidescache_test
