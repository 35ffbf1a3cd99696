// Lookups in THashList and sorts of TList and of callback data, each against the standard
// library doing the same work on the same data. Every benchmark times its own operation as
// the iteration time and reports "ratio": its time divided by the reference's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/HashList.h"
#include "foundation/List.h"
#include "foundation/Ref.h"
#include "foundation/Sorter.h"

namespace {

std::vector<std::u16string> MakeKeys(int N) {
  std::vector<std::u16string> Keys;
  Keys.reserve(N);
  for (int I = 0; I < N; ++I) {
    std::u16string K = u"Slide";
    K.push_back(static_cast<char16_t>(u'A' + I % 26));
    K.append(u"/obj");
    K.push_back(static_cast<char16_t>(u'0' + I % 10));
    K.push_back(static_cast<char16_t>(0x100 + I));
    Keys.push_back(std::move(K));
  }
  return Keys;
}

// A THashList and the reference map over the same keys.
struct TLookupTables {
  TLookupTables(const std::vector<std::u16string>& Keys, int32_t Buckets) : H(MakeRef<THashList>(Buckets)) {
    for (const auto& K : Keys) Ref.emplace(K, H->FindOrAdd(K));
  }
  TRef<THashList> H;
  std::unordered_map<std::u16string, TKeyItem*> Ref;
};

// Looks up every key once per iteration, in shuffled order, so the last-lookup cache
// answers none of them.
void BM_HashListLookup(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const int32_t Buckets = static_cast<int32_t>(State.range(1));
  const std::vector<std::u16string> Keys = MakeKeys(N);
  TLookupTables T(Keys, Buckets);
  std::vector<std::u16string> Order = Keys;
  std::shuffle(Order.begin(), Order.end(), std::mt19937(1));
  size_t Found = 0;
  RunAgainst(
      State, [] {},
      [&] {
        for (const auto& K : Order) {
          TKeyItem* Item = nullptr;
          Found += T.H->TryGet(K, Item);
        }
      },
      [&] {
        for (const auto& K : Order) Found += T.Ref.find(K) != T.Ref.end();
      });
  benchmark::DoNotOptimize(Found);
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_HashListLookup)->Args({1000, 251})->Args({10000, 251})->Args({10000, 9997})->UseManualTime();

// The same key again and again: the cache answers.
void BM_HashListRepeatedLookup(benchmark::State& State) {
  const std::vector<std::u16string> Keys = MakeKeys(1000);
  TLookupTables T(Keys, 251);
  const std::u16string Key = Keys[500];
  size_t Found = 0;
  RunAgainst(
      State, [] {},
      [&] {
        for (int I = 0; I < 1000; ++I) Found += T.H->Exists(Key);
      },
      [&] {
        for (int I = 0; I < 1000; ++I) Found += T.Ref.find(Key) != T.Ref.end();
      });
  benchmark::DoNotOptimize(Found);
}
BENCHMARK(BM_HashListRepeatedLookup)->UseManualTime();

class TValueItem : public TRefObject {
 public:
  explicit TValueItem(int V) : Value(V) {}
  int Value;
};

// TList::Sort against std::sort over the same items in the same start order.
void BM_ListSort(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  std::mt19937 Rng(7);
  std::vector<TRef<TValueItem>> Owned;
  std::vector<TRefObject*> Start;
  for (int I = 0; I < N; ++I) {
    Owned.push_back(MakeRef<TValueItem>(static_cast<int>(Rng() % (N * 4u))));
    Start.push_back(Owned.back().Get());
  }
  auto L = MakeRef<TList>();
  L->SetCount(N);
  std::vector<TRefObject*> Ref;
  auto Less = [](TRefObject* A, TRefObject* B) {
    return static_cast<TValueItem*>(A)->Value < static_cast<TValueItem*>(B)->Value;
  };
  auto Compare = [](TRefObject* A, TRefObject* B) {
    return static_cast<TValueItem*>(A)->Value - static_cast<TValueItem*>(B)->Value;
  };
  RunAgainst(
      State,
      [&] {
        for (int I = 0; I < N; ++I) L->Put(I, Start[I]);
        Ref = Start;
      },
      [&] { L->Sort(Compare); }, [&] { std::sort(Ref.begin(), Ref.end(), Less); });
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_ListSort)->Arg(100)->Arg(10000)->Arg(200000)->UseManualTime();

// The introspective callback sort over plain numbers against std::sort.
void BM_SortWithCallbacks(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  std::mt19937 Rng(9);
  std::vector<float> Start(N);
  for (float& V : Start) V = static_cast<float>(Rng() % 100000) * 0.5f;
  std::vector<float> Data, Ref;
  const TSortCallbacks Callbacks = MakeSortCallbacks(
      [&Data](int32_t I, int32_t J) { return Data[I] < Data[J] ? -1 : (Data[I] > Data[J] ? 1 : 0); },
      [&Data](int32_t I, int32_t J) { std::swap(Data[I], Data[J]); });
  RunAgainst(
      State,
      [&] {
        Data = Start;
        Ref = Start;
      },
      [&] { SortWithCallbacks(Callbacks, 0, N - 1); }, [&] { std::sort(Ref.begin(), Ref.end()); });
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_SortWithCallbacks)->Arg(100)->Arg(10000)->Arg(200000)->UseManualTime();

// The same sort through its template form, the callbacks handed over as they are.
void BM_SortWithInlineCallbacks(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  std::mt19937 Rng(9);
  std::vector<float> Start(N);
  for (float& V : Start) V = static_cast<float>(Rng() % 100000) * 0.5f;
  std::vector<float> Data, Ref;
  auto Compare = [&Data](int32_t I, int32_t J) { return Data[I] < Data[J] ? -1 : (Data[I] > Data[J] ? 1 : 0); };
  auto Exchange = [&Data](int32_t I, int32_t J) { std::swap(Data[I], Data[J]); };
  RunAgainst(
      State,
      [&] {
        Data = Start;
        Ref = Start;
      },
      [&] { SortWithCallbacks(Compare, Exchange, 0, N - 1); }, [&] { std::sort(Ref.begin(), Ref.end()); });
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_SortWithInlineCallbacks)->Arg(100)->Arg(10000)->Arg(200000)->UseManualTime();

}  // namespace
