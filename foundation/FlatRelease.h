#pragma once
// Releasing a tree of objects without recursion. Freeing a list frees its items, and an item
// that is a list frees its own: done directly, a deep tree (a path of 100,000 levels made by
// code) would overflow the stack. ReleaseFlat gives each object one Free; a ReleaseFlat that
// starts while another runs on the same thread only queues its objects, and the outer one
// frees them in turn, so the stack stays flat however deep the tree is.
#include <cstddef>
#include <exception>
#include <vector>

#include "foundation/RefObject.h"

// Frees one reference of each object (nil entries skipped), in order. An exception of a Free
// is passed on after every object was freed (the first one, when several raise).
void ReleaseFlat(const std::vector<TRefObject*>& Objects);

// Frees one reference of each of Count items: those NestsLists(Item) names (holders of nested
// lists) through ReleaseFlat, the others at once, as they own nothing nested. Every item is
// freed even when one of them raises; the first failure is passed on.
template <class TItem, class TNestsLists>
void ReleaseItemsFlat(TItem* const* Items, std::size_t Count, TNestsLists NestsLists) {
  std::vector<TRefObject*> Lists;
  std::exception_ptr First;
  for (std::size_t I = 0; I < Count; ++I) {
    TItem* Item = Items[I];
    if (NestsLists(Item)) {
      Lists.push_back(Item);
      continue;
    }
    try {
      Item->Free();
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (!Lists.empty()) {
    try {
      ReleaseFlat(Lists);
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (First) std::rethrow_exception(First);
}
