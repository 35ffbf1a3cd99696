#pragma once
// Releasing a tree of objects without recursion. Freeing a list frees its items, and an item
// that is a list frees its own: done directly, a deep tree (a path of 100,000 levels made by
// code) would overflow the stack. ReleaseFlat gives each object one Free; a ReleaseFlat that
// starts while another runs on the same thread only queues its objects, and the outer one
// frees them in turn, so the stack stays flat however deep the tree is.
#include <vector>

#include "foundation/RefObject.h"

// Frees one reference of each object (nil entries skipped), in order. An exception of a Free
// is passed on after every object was freed (the first one, when several raise).
void ReleaseFlat(const std::vector<TRefObject*>& Objects);
