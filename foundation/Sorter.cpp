#include "foundation/Sorter.h"

#include <utility>

namespace {

using TCompareFn = std::function<int32_t(int32_t, int32_t)>;
using TExchangeFn = std::function<void(int32_t, int32_t)>;

}  // namespace

TSortCallbacks MakeSortCallbacks(std::function<int32_t(int32_t, int32_t)> Compare,
                                 std::function<void(int32_t, int32_t)> Exchange) {
  return TSortCallbacks{std::move(Compare), std::move(Exchange)};
}

void SortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R) {
  SortWithCallbacks(Callbacks.Compare, Callbacks.Exchange, L, R);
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
