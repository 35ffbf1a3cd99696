#pragma once
// Notifier chains: observers that hear of every event a posted-event queue dispatches, once
// before (kind 0) and once after (kind 1). A chain is a singly linked list, newest first,
// that holds no references; each item carries a process-wide serial index, larger for newer
// items. TSilentData marks event parameters whose events no notifier hears of.
#include <cstdint>

#include "foundation/Method.h"
#include "foundation/RefObject.h"

enum : int32_t { nkBefore = 0, nkAfter = 1 };

// One observer in a chain.
class TNotifyItem : public TRefObject {
 public:
  virtual void Notify(int32_t Kind, int32_t Code, TRefObject* Param) = 0;

  TNotifyItem* Next = nullptr;
  int32_t Index = 0;
};

// Called with (Kind, Code, Param).
using TNotifyCallback = TMethod<void(int32_t Kind, int32_t Code, TRefObject* Param)>;

// An observer that calls a method.
class TCallbackNotifyItem : public TNotifyItem {
 public:
  // Calls Method when it is assigned.
  void Notify(int32_t Kind, int32_t Code, TRefObject* Param) override;

  TNotifyCallback Method;
};

// Event parameters of this class are dispatched without telling the notifiers.
class TSilentData : public TRefObject {};

// Links Item at the head of the chain with the next serial index; a nil Item is an assertion.
void AddNotifyItem(TNotifyItem* Item, TNotifyItem*& ChainHead);
// Unlinks Item; false when it is not in the chain.
bool RemoveNotifyItem(TNotifyItem* Item, TNotifyItem*& ChainHead);
// Reports (Kind, Code, Param) to First and every older item after it, the oldest first, each
// held while it runs. False, and nothing reported, when First is nil or Param is a
// TSilentData. A notifier's exception ends the report and reaches the caller.
bool NotifyChain(TNotifyItem* First, int32_t Kind, int32_t Code, TRefObject* Param);
