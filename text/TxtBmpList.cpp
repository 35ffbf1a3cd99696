/*
 * Keeps the glyph images in an array whose size is its capacity, so slots from Count on hold nil
 * and lookups must test Count.
 */
#include "text/TxtBmpList.h"

#include "foundation/Assert.h"

void TTxtBmpItem::Dispose() {
  // The image lies over the bitmap, so it is let go first.
  Image = nullptr;
  Bitmap = nullptr;
  TRefObject::Dispose();
}

int32_t TxtBmpListAdd(TTxtBmpList& List, TTxtBmpItem* Item) {
  if (static_cast<size_t>(List.Count) >= List.Items.size()) {
    const size_t Capacity = List.Items.empty() ? 16 : List.Items.size() * 2;
    VYK_ASSERT(Capacity <= static_cast<size_t>(INT32_MAX), "The glyph image list cannot grow further");
    List.Items.resize(Capacity);
  }
  List.Items[static_cast<size_t>(List.Count)] = ShareRef(Item);
  return List.Count++;
}

TTxtBmpItem* TxtBmpListItem(const TTxtBmpList& List, int32_t Index) {
  return Index >= 0 && Index < List.Count ? List.Items[static_cast<size_t>(Index)].Get() : nullptr;
}

void TxtBmpListClear(TTxtBmpList& List) {
  List.Items.clear();
  List.Count = 0;
}
