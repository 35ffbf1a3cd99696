#include "show/SlideRandom.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/HashList.h"
#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Random.h"

namespace {
namespace sliderandom_impl {

// The process-wide map from a project path to its order table, and the lock that guards the
// map and every table (growth and reads alike: a growing table moves its entries).
struct TSlideOrderState {
  TRef<TSafeCriticalSection> Lock = MakeRef<TSafeCriticalSection>();
  TRef<THashList> Map = MakeRef<THashList>(251);
};

TSlideOrderState& State() {
  // Made on first use (thread-safe), kept for the life of the process.
  static TSlideOrderState* S = new TSlideOrderState;
  return *S;
}

TIniSection* SectionOfNumber(TIniFile* Project, int64_t Number) {
  return Project->FindSection(u"Slide" + IntToStr(Number));
}

}  // namespace sliderandom_impl
}  // namespace

TSlideRandomList::TSlideRandomList(TIniFile* Project) {
  VYK_ASSERT(Project && Project->FindSection(u"Main"), "TSlideRandomList: the project has no Main section");
  int32_t Count = Project->ReadInteger(u"Times", u"opt_slidescount", 0);
  if (Count < 0) Count = 0;
  if (Count > MaxSlideOrderEntries) {
    GetLog()->Log(u"TSlideRandomList: opt_slidescount " + IntToStr(Count) + u" limited to " +
                  IntToStr(MaxSlideOrderEntries) + u" order entries");
    Count = MaxSlideOrderEntries;
  }
  FTable.resize(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) FTable[static_cast<size_t>(I)] = TPair{I, 0};
}

int32_t TSlideRandomList::GetCount() const {
  auto& S = sliderandom_impl::State();
  TEnterGuard<TSafeCriticalSection> Guard(*S.Lock);
  return static_cast<int32_t>(FTable.size());
}

TRef<TSlideRandomList> GetSlideRandomList(TIniFile* Project) {
  auto& S = sliderandom_impl::State();
  TEnterGuard<TSafeCriticalSection> Guard(*S.Lock);
  const std::u16string Path = Project->ReadString(u"Main", u"ProjectFilePath", u"");
  if (Path.empty()) return nullptr;
  TKeyItem* Entry = S.Map->FindOrAdd(Path);
  if (auto* L = dynamic_cast<TSlideRandomList*>(Entry->First())) return ShareRef(L);
  TRef<TSlideRandomList> L = MakeRef<TSlideRandomList>(Project);
  if (Entry->Insert(0, L.Get())) RefAddRef(L.Get());  // the map's reference
  return L;
}

TIniSection* FindSlideSection(TIniFile* Project, int32_t I) {
  using namespace sliderandom_impl;
  VYK_ASSERT(Project, "FindSlideSection: no project");
  if (I < 0) return nullptr;
  // The whole lookup runs under the module lock: reads of the table race with its growth
  // (which moves the entries), and a tree document builds its key index on the first lookup,
  // so two first lookups in one tree must not run at once either.
  TEnterGuard<TSafeCriticalSection> Guard(*State().Lock);
  TRef<TSlideRandomList> L = GetSlideRandomList(Project);
  if (!L || I >= MaxSlideOrderEntries) return SectionOfNumber(Project, static_cast<int64_t>(I) + 1);
  auto& Table = L->FTable;
  if (static_cast<size_t>(I) >= Table.size()) {
    const size_t Old = Table.size();
    Table.resize(static_cast<size_t>(I) + 1);
    for (size_t J = Old; J < Table.size(); ++J) Table[J] = TPair{static_cast<int32_t>(J), 0};
  }
  return SectionOfNumber(Project, static_cast<int64_t>(Table[static_cast<size_t>(I)].Value) + 1);
}

void FinalizeSlideRandom() {
  auto& S = sliderandom_impl::State();
  TEnterGuard<TSafeCriticalSection> Guard(*S.Lock);
  S.Map->Clear(true);
}

void ShufflePairs(TPair* Pairs, int32_t N) {
  if (N <= 0) return;
  RandomizeFromClock();
  for (int32_t I = 0; I < N; ++I) Pairs[I].Key = RandomInt(1000000);
  SortPairsByKey(Pairs, N);
}

void SortPairsByKey(TPair* Pairs, int32_t N) {
  while (N > 1) {
    const int32_t M = IndexOfMaxKey(Pairs, N);
    --N;
    if (M != N) std::swap(Pairs[M], Pairs[N]);
  }
}

int32_t IndexOfMaxKey(const TPair* Pairs, int32_t N) {
  if (N < 1) return 0;
  int32_t Best = 0;
  int32_t BestKey = Pairs[0].Key;
  for (int32_t I = N - 1; I >= 1; --I) {
    if (Pairs[I].Key > BestKey) {
      Best = I;
      BestKey = Pairs[I].Key;
    }
  }
  return Best;
}
