#include "foundation/Sorter.h"

#include <utility>

namespace {

// Ranges below this many items more than one are left to the selection sort.
constexpr int32_t SelectionLimit = 16;
constexpr int32_t IntroDepth = 32;

using TCompareFn = std::function<int32_t(int32_t, int32_t)>;
using TExchangeFn = std::function<void(int32_t, int32_t)>;

void SelectionSort(const TCompareFn& Compare, const TExchangeFn& Exchange, int32_t L, int32_t R) {
  for (int32_t A = R; A > L; --A) {
    int32_t B = A;
    for (int32_t I = L; I < A; ++I)
      if (Compare(B, I) < 0) B = I;
    if (B != A) Exchange(B, A);
  }
}

void SiftDown(const TCompareFn& Compare, const TExchangeFn& Exchange, int32_t Base, int32_t Node, int32_t Last) {
  int32_t D = 2 * Node - Base + 1;
  while (D <= Last) {
    if (D < Last && Compare(D, D + 1) < 0) ++D;
    if (Compare(Node, D) >= 0) return;
    Exchange(Node, D);
    Node = D;
    D = 2 * Node - Base + 1;
  }
}

void HeapSort(const TCompareFn& Compare, const TExchangeFn& Exchange, int32_t A, int32_t B) {
  for (int32_t I = A + (B - A - 1) / 2; I >= A; --I) SiftDown(Compare, Exchange, A, I, B);
  while (B > A) {
    Exchange(A, B);
    --B;
    SiftDown(Compare, Exchange, A, A, B);
  }
}

void IntroSort(const TCompareFn& Compare, const TExchangeFn& Exchange, int32_t L, int32_t R, int32_t Depth) {
  do {
    int32_t I, J;
    SortDetail::PartitionByPivot(Compare, Exchange, L, R, I, J);
    if (J - L < SelectionLimit) SelectionSort(Compare, Exchange, L, J);
    else if (Depth > 0) IntroSort(Compare, Exchange, L, J, Depth - 1);
    else HeapSort(Compare, Exchange, L, J);
    L = I;
  } while (L < R);
}

}  // namespace

TSortCallbacks MakeSortCallbacks(std::function<int32_t(int32_t, int32_t)> Compare,
                                 std::function<void(int32_t, int32_t)> Exchange) {
  return TSortCallbacks{std::move(Compare), std::move(Exchange)};
}

void SortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R) {
  if (R - L < SelectionLimit) SelectionSort(Callbacks.Compare, Callbacks.Exchange, L, R);
  else IntroSort(Callbacks.Compare, Callbacks.Exchange, L, R, IntroDepth);
}

int32_t BubbleSortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R) {
  const TCompareFn& Compare = Callbacks.Compare;
  const TExchangeFn& Exchange = Callbacks.Exchange;
  int32_t Exchanges = 0;
  int32_t Lo = L;
  int32_t Hi = R;
  while (Lo < Hi) {
    // Backward pass: the smallest remaining item sinks to Lo; everything before the last
    // exchange is in its final place.
    int32_t LastSwap = Hi;
    for (int32_t C = Hi; C > Lo; --C) {
      if (Compare(C - 1, C) > 0) {
        Exchange(C - 1, C);
        ++Exchanges;
        LastSwap = C;
      }
    }
    Lo = LastSwap;
    // Forward pass: the largest remaining item rises to Hi.
    LastSwap = Lo;
    for (int32_t I = Lo; I < Hi; ++I) {
      if (Compare(I, I + 1) > 0) {
        Exchange(I, I + 1);
        ++Exchanges;
        LastSwap = I;
      }
    }
    Hi = LastSwap;
  }
  return Exchanges;
}
