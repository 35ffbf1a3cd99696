/*
 * Builds, reverses and takes apart linked chains of filters, and runs the enabled filters over a
 * number, a group or pixels. The building functions move the reference held by a link instead of
 * adding one. The apply functions share ForEachFromTail, which collects plain pointers before its
 * first callback, so the caller must keep the chain alive meanwhile.
 */
#include "show/FilterChain.h"

#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/Assert.h"

namespace {
namespace filterchain_impl {

// Calls Fn for each filter of the chain, the last one first. Chains of key frames are short
// and are walked every frame, so up to 32 filters are remembered without allocating.
template <class TFn>
void ForEachFromTail(TObjectFilter* Chain, TFn Fn) {
  constexpr size_t Small = 32;
  std::array<TObjectFilter*, Small> Near;
  size_t N = 0;
  TObjectFilter* P = Chain;
  for (; P && N < Small; P = P->Next) Near[N++] = P;
  // P is null when the chain fitted: 32 filters still do, while a 33rd leaves P on it and the
  // vector takes over.
  if (!P) {
    while (N > 0) Fn(*Near[--N]);
    return;
  }
  std::vector<TObjectFilter*> All(Near.begin(), Near.end());
  for (; P; P = P->Next) All.push_back(P);
  for (size_t I = All.size(); I > 0; --I) Fn(*All[I - 1]);
}

}  // namespace filterchain_impl
}  // namespace

TRef<TObjectFilter> PrependFilter(TRef<TObjectFilter> Filter, TRef<TObjectFilter> Chain) {
  if (!Filter) return Chain;
  VYK_ASSERT(Filter->Next == nullptr, "PrependFilter: the filter is already in a chain");
  Filter->Next = Chain.Detach();
  return Filter;
}

TRef<TObjectFilter> ReverseFilterChain(TRef<TObjectFilter> Chain) {
  TObjectFilter* Done = nullptr;
  TObjectFilter* P = Chain.Detach();
  while (P) {
    // Each reference moves along with its link, so counts stay untouched: A, B, C becomes C, B, A.
    TObjectFilter* Rest = std::exchange(P->Next, Done);
    Done = P;
    P = Rest;
  }
  return TRef<TObjectFilter>(Done);
}

TRef<TObjectFilter> DetachFilterChainHead(TObjectFilter* Chain) {
  if (!Chain) return nullptr;
  // The caller keeps the head; the result owns what followed it.
  return TRef<TObjectFilter>(std::exchange(Chain->Next, nullptr));
}

void ReleaseFilterChain(TRef<TObjectFilter>& Chain) { Chain.Reset(); }

void ApplyFilterChainToValue(TObjectFilter* Chain, double& Value) {
  filterchain_impl::ForEachFromTail(Chain, [&Value](TObjectFilter& F) {
    if (!F.Disabled && F.ForValue) Value = F.ApplyValue(Value);
  });
}

void ApplyFilterChainToSingle(TObjectFilter* Chain, float& Value) {
  filterchain_impl::ForEachFromTail(Chain, [&Value](TObjectFilter& F) {
    // The value is rounded to single precision after each filter, not just at the end.
    if (!F.Disabled && F.ForValue) Value = static_cast<float>(F.ApplyValue(Value));
  });
}

void ApplyFilterChainToGroup(TObjectFilter* Chain, int32_t Index, double Value) {
  filterchain_impl::ForEachFromTail(Chain, [Index, Value](TObjectFilter& F) {
    // Unlike the value walkers, nothing is passed on here: each filter gets the same Value.
    if (!F.Disabled && F.ForGroup) F.ApplyGroup(Index, Value);
  });
}

void ApplyFilterChainToPixels(TObjectFilter* Chain, TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  filterchain_impl::ForEachFromTail(Chain, [&](TObjectFilter& F) {
    if (!F.Disabled) F.ProcessPixels(Bitmap, Width, RowCount);
  });
}

uint8_t CombineFilterKinds(TObjectFilter* Chain) {
  uint8_t Kind = fkNone;
  bool SeenValue = false;
  for (TObjectFilter* P = Chain; P && Kind < fkMixing; P = P->Next) {
    if (P->Disabled) continue;
    const uint8_t K = P->GetKind();
    // Tested before SeenValue is updated, and sensitive to order: from the head, a value filter
    // followed by a higher kind fails, while the reverse order passes.
    if (K > fkValue && SeenValue) VYK_FAIL(FilterKindsMismatchText);
    SeenValue = SeenValue || K == fkValue;
    if (K > Kind) Kind = K;
  }
  return Kind;
}

TByteString FilterChainRevisionKey(const TObjectFilter* Chain) {
  // Revisions come from the show file: the sum saturates instead of overflowing.
  int64_t Sum = 0;
  for (const TObjectFilter* P = Chain; P; P = P->Next)
    if (__builtin_add_overflow(Sum, P->Revision, &Sum))
      Sum = P->Revision > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return Sum < 1 ? TByteString() : TByteString::FromInt(Sum);
}
