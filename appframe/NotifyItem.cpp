/*
 * Keeps observer chains in the caller's head pointer. Adding at the head leaves older items behind
 * newer ones, so NotifyChain copies the chain first and walks the copy backwards.
 */
#include "appframe/NotifyItem.h"

#include <atomic>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Ref.h"

namespace {
std::atomic<int32_t> NotifySerial{0};
}

void TCallbackNotifyItem::Notify(int32_t Kind, int32_t Code, TRefObject* Param) {
  if (Method) Method(Kind, Code, Param);
}

void AddNotifyItem(TNotifyItem* Item, TNotifyItem*& ChainHead) {
  VYK_ASSERT(Item != nullptr, "AddNotifyItem: nil item");
  Item->Index = NotifySerial.fetch_add(1, std::memory_order_acq_rel) + 1;
  Item->Next = ChainHead;
  ChainHead = Item;
}

bool RemoveNotifyItem(TNotifyItem* Item, TNotifyItem*& ChainHead) {
  // P points at the link itself, so unlinking the head also updates the caller's ChainHead.
  for (TNotifyItem** P = &ChainHead; *P; P = &(*P)->Next) {
    if (*P == Item) {
      *P = Item->Next;
      Item->Next = nullptr;
      return true;
    }
  }
  return false;
}

bool NotifyChain(TNotifyItem* First, int32_t Kind, int32_t Code, TRefObject* Param) {
  if (!First || dynamic_cast<TSilentData*>(Param)) return false;
  // Notifiers may change the chain while it is reported: one unlinked meanwhile is still called.
  std::vector<TRef<TNotifyItem>> Items;
  for (TNotifyItem* P = First; P; P = P->Next) Items.push_back(ShareRef(P));
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) (*It)->Notify(Kind, Code, Param);
  return true;
}
