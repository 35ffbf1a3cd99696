/*
 * Picks the transition into a slide: the slide's own effect read from its parameters, or a draw
 * from a shuffled pool of enabled catalogue effects. The constructor builds the pool;
 * GetTransition resolves the family name and goes either to the family's reader or to
 * NextRandomTransition. A draw maps a position through FOrder to a member of FPool, copies that
 * member and cuts the copy down to one variant. Unsynchronised draws move the shared counter and
 * parity, so their results depend on the order of calls.
 */
#include "show/TransitionPool.h"

#include <algorithm>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/ByteString.h"
#include "foundation/CaseFolding.h"
#include "foundation/Random.h"
#include "show/TransitionReaders.h"
#include "show/VykEffManager.h"

namespace {
namespace transitionpool_impl {

double ParamNumber(TEffectProp* E, std::u16string_view Key) {
  return TByteString::FromUnicode(E->GetParam(Key)).ToFloatDef(0);
}

// I mod N for N > 0, never negative.
int32_t NonNegativeMod(int32_t I, int32_t N) {
  // The remainder takes the sign of I: -1 with N = 5 gives -1, which becomes 4.
  const int32_t M = I % N;
  return M < 0 ? M + N : M;
}

}  // namespace transitionpool_impl
}  // namespace

TTransitionPool::TTransitionPool(TVYKEffectManager* Manager, int32_t SlideCount)
    : FManager(Manager), FSlideCount(std::max(SlideCount, 0)) {
  VYK_ASSERT(Manager != nullptr, "TTransitionPool: no effect manager");
  BuildRandomPool();
}

TRef<TVykEffect> TTransitionPool::GetTransition(int32_t I, double& Time, double& SmoothLine) {
  using namespace transitionpool_impl;
  Time = 0;
  SmoothLine = 0;
  if (I >= FSlideCount) {
    VYK_ASSERT(FSlideCount > 0, "GetTransition: the show has no slides");
    // With 5 slides, index 7 becomes 2. The wrapped index also steers the draw and the mosaic seed
    // below.
    I %= FSlideCount;
  }
  TEffectProp* T = FManager->GetSlideEffectCached(I);
  if (!T) return nullptr;
  Time = ParamNumber(T, u"time");
  SmoothLine = ParamNumber(T, u"smoothline");
  TRef<TVykEffect> E;
  const std::u16string Family = T->GetRefName();
  const int32_t Kind = TransitionKindOfName(Family);
  if (Kind == vtkRandom) {
    E = NextRandomTransition(I);
    // "default" takes the pool's time, while "defowntime" keeps the slide's own "time" read above.
    if (SameTextFolded(Family, u"default")) Time = FDefaultTime;
    SmoothLine = E ? E->SmoothLine : 0;
  } else if (Kind != vtkQuick) {
    E = ReadTransition(T, Kind);
  }
  if (!E) {
    Time = 0;
    return nullptr;
  }
  if (E->Kind == vtkMosaic) {
    // The reader fills three numbers (columns, rows, appearance); the fourth is the pattern seed.
    // Synchronised, it depends only on slide and seed: slide 5 with seed 3 gives 6.
    E->IntParams.resize(4);
    E->IntParams[3] = FSynchronised ? (I ^ FSeed) : RandomSeed24();
  }
  // Tested only now, so a random slide of length 0 has still used up a draw.
  if (Time == 0) return nullptr;
  return E;
}

TRef<TVykEffect> TTransitionPool::ReadStandardTransition(TEffectProp* Entry, int32_t I) {
  const int32_t Kind = TransitionKindOfStdIndex(TEffectProp::StdIndexOf(Entry));
  // BuildRandomPool passes -1, which keeps a random entry from drawing out of the pool while it is
  // being filled.
  if (Kind == vtkRandom) return I >= 0 ? NextRandomTransition(I) : nullptr;
  if (Kind == vtkQuick) return nullptr;
  return ReadTransition(Entry, Kind);
}

void TTransitionPool::BuildRandomPool() {
  FPool.clear();
  FDefaultTime = TByteString::FromUnicode(FManager->GetDefaultTimeText()).ToFloatDef(0);
  const int32_t Count = FManager->GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    TEffectProp* Entry = FManager->GetEntry(I);
    if (TEffectProp::CheckedStateOf(Entry) == csNone) continue;
    if (!SameTextFolded(Entry->GetKind(), u"custom")) {
      // Nil descriptors are left out, so a stored descriptor has at least one variant, as
      // NextRandomTransition asserts.
      if (auto E = ReadStandardTransition(Entry, -1)) FPool.push_back(TMember{std::move(E), nullptr, -1});
      continue;
    }
    const int32_t Combos = Entry->GetComboCount();
    // One shared reference serves all combinations of the entry and keeps it alive as long as the
    // pool holds them.
    const TRef<TEffectProp> Held = ShareRef(Entry);
    for (int32_t C = 0; C < Combos; ++C)
      if (Entry->IsComboChecked(C) && Entry->GetComboItem(C)) FPool.push_back(TMember{nullptr, Held, C});
  }
  FOrder.resize(FPool.size());
  for (size_t K = 0; K < FOrder.size(); ++K) FOrder[K] = static_cast<int32_t>(K);
  ShufflePermutation(FOrder.data(), static_cast<int32_t>(FOrder.size()));
}

TRef<TVykEffect> TTransitionPool::NextRandomTransition(int32_t I) {
  using namespace transitionpool_impl;
  const auto Size = static_cast<int32_t>(FPool.size());
  if (Size == 0) return nullptr;
  int32_t C;
  if (FSynchronised) {
    C = NonNegativeMod(I, Size);
  } else {
    C = FCounter % Size;
    // Kept non-negative: after 2^31 draws the count starts again at 0.
    FCounter = FCounter == INT32_MAX ? 0 : FCounter + 1;
    // Shuffled before FOrder is read, so the first draw of a round already follows the new order.
    if (C == 0) ShufflePermutation(FOrder.data(), Size);
  }
  const int32_t K = FOrder[static_cast<size_t>(C)];
  const TMember& M = FPool[static_cast<size_t>(K)];
  // A custom combination has one variant.
  const int32_t Count = M.Effect ? M.Effect->VariantCount : 1;
  VYK_ASSERT(Count >= 1, "NextRandomTransition: a pool effect without variants");
  int32_t V;
  if (FSynchronised) {
    // Unsigned arithmetic keeps V in 0 .. Count - 1 even when the exclusive-or is negative.
    V = static_cast<int32_t>(static_cast<uint32_t>(I ^ FSeed) % static_cast<uint32_t>(Count));
    // V should be odd for odd slides, or the reverse when FParity is set. Slide 5, seed 3, Count
    // 4, FParity false: 6 % 4 = 2 is even, so V becomes 3. A single variant stays 0.
    if (((FParity ? 1 : 0) ^ (I & 1)) != (V & 1)) V = V + 1 == Count ? 0 : V + 1;
  } else {
    V = RandomInt(Count);
    // Here FParity set asks for an even V and clear for an odd one; the flag then flips for the
    // next draw.
    if (((V & 1) == 0) != FParity) V = V + 1 == Count ? 0 : V + 1;
    FParity = !FParity;
  }
  // The flags are cut down on a new descriptor, so the pool member keeps all its variants for
  // later draws.
  TRef<TVykEffect> R = PoolEffect(K);
  SelectTransitionVariant(R.Get(), V);
  return R;
}

TRef<TVykEffect> TTransitionPool::PoolEffect(int32_t K) const {
  VYK_ASSERT(K >= 0 && K < PoolSize(), "PoolEffect: no such pool member");
  const TMember& M = FPool[static_cast<size_t>(K)];
  return M.Effect ? M.Effect->Clone() : CustomTransitionOfCombo(M.Entry.Get(), M.Combo);
}

void SelectTransitionVariant(TVykEffect* R, int32_t V) {
  auto& O = R->Options;
  int32_t Directions = 0;
  switch (R->Kind) {
    case vtkHourHand:
      Directions = 9;
      break;
    case vtkShapes:
      Directions = 3;
      break;
    case vtkCurling:
      Directions = 8;
      break;
    default: {
      // One list of flags: the set one numbered V stays.
      const size_t E = R->Kind == vtkFlip ? std::min<size_t>(4, O.size()) : O.size();
      int32_t N = 0;
      for (size_t K = 0; K < E; ++K)
        if (O[K]) O[K] = N++ == V ? 1 : 0;
      return;
    }
  }
  if (O.size() < static_cast<size_t>(Directions + 2)) return;
  // Actions by directions, numbered action 0 first: only the pair numbered V stays set. An
  // action that is not set contributes no direction.
  std::vector<uint8_t> Table[2] = {std::vector<uint8_t>(static_cast<size_t>(Directions), 0),
                                   std::vector<uint8_t>(static_cast<size_t>(Directions), 0)};
  // Example: both actions and directions 0 and 2 set give pairs (0,0), (0,2), (1,0), (1,2); V = 2
  // leaves action 1 with direction 0.
  int32_t N = 0;
  for (int32_t A = 0; A < 2; ++A) {
    if (!O[static_cast<size_t>(A)]) continue;
    O[static_cast<size_t>(A)] = 0;
    for (int32_t D = 0; D < Directions; ++D) {
      if (!O[static_cast<size_t>(2 + D)]) continue;
      Table[A][static_cast<size_t>(D)] = N == V ? 1 : 0;
      if (N == V) O[static_cast<size_t>(A)] = 1;
      ++N;
    }
  }
  // Written back only after both actions are done, because the second action still reads the
  // original direction flags.
  for (int32_t D = 0; D < Directions; ++D)
    O[static_cast<size_t>(2 + D)] = (Table[0][static_cast<size_t>(D)] | Table[1][static_cast<size_t>(D)]) ? 1 : 0;
}

void ShufflePermutation(int32_t* Order, int32_t N) {
  RandomizeFromClock();
  for (int32_t I = 0; I <= N - 2; ++I) {
    const int32_t J = RandomInt(N - I);
    if (J != I) std::swap(Order[I], Order[J]);
  }
}

int32_t RandomSeed24() {
  // Drawn in its own statement because the order of two calls within one expression is not fixed.
  // The largest result is 4095 * 4096 + 4095 = 16777215.
  const int32_t High = RandomInt(4096);
  return High * 4096 + RandomInt(4096);
}
