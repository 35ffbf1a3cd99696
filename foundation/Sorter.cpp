#include "foundation/Sorter.h"

#include <utility>

TSortCallbacks MakeSortCallbacks(TSortCallback<int32_t(int32_t, int32_t)> Compare,
                                 TSortCallback<void(int32_t, int32_t)> Exchange) {
  return TSortCallbacks{std::move(Compare), std::move(Exchange)};
}

void SortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R) {
  // The views by value, so that the loops load the function and its target from the stack.
  auto Compare = Callbacks.Compare.View();
  auto Exchange = Callbacks.Exchange.View();
  SortWithCallbacks(Compare, Exchange, L, R);
}

int32_t BubbleSortWithCallbacks(const TSortCallbacks& Callbacks, int32_t L, int32_t R) {
  const auto Compare = Callbacks.Compare.View();
  const auto Exchange = Callbacks.Exchange.View();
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
