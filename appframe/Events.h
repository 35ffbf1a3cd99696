#pragma once
// Multicast notifications. TEvents: a list that an owner (a form, the clipboard, a menu
// description) fires numbered events through; any number of TEventHandler objects subscribe
// to codes. Handlers are called newest subscription first; a handler leaves every list it is
// in when it goes. GUI thread only: lists are not locked.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/RefObject.h"

class TEvents;
class TEventHandler;

// A subscription record of a list: the list and the record's index (nil list: none).
struct TEventLink {
  TEvents* List = nullptr;
  int32_t Index = -1;
};

// One subscription.
struct TEventSubscription {
  int32_t Code = 0;         // FreeEventCode marks a free record
  int32_t HandlerCode = 0;  // the code the handler receives
  TEventHandler* Handler = nullptr;
  int32_t BucketNext = -1;  // a free record: the next free one
  int32_t BucketPrev = -1;
  TEventLink HandlerNext;  // the handler's next older subscription
  TEventLink HandlerPrev;  // the handler's next newer subscription
};
constexpr int32_t FreeEventCode = static_cast<int32_t>(0x80000001u);

// The list of subscriptions of one owner.
class TEvents : public TRefObject {
 public:
  // Owner is the sender handlers are given; BucketCount (at least 1) is fixed (forms use 16).
  TEvents(TRefObject* Owner, int32_t BucketCount);
  // Removes every subscription (without Changed).
  void Dispose() override;

  // Subscribes Handler (asserted) to Code; it is called with HandlerCode. Then Changed.
  void AddHandlerAs(int32_t Code, int32_t HandlerCode, TEventHandler* Handler);
  void AddHandler(int32_t Code, TEventHandler* Handler) { AddHandlerAs(Code, Code, Handler); }
  void AddHandlers(std::span<const int32_t> Codes, TEventHandler* Handler);
  // Removes the newest subscription of Handler to Code (then Changed); false when none.
  bool RemoveHandler(int32_t Code, TEventHandler* Handler);
  // Removes every subscription of Handler to this list, then Changed once; false when none.
  bool RemoveAllOf(TEventHandler* Handler);
  // Calls every handler of Code, newest first, with (owner, handler code, Data); the list
  // needs an owner (asserted). Handlers may subscribe, unsubscribe and fire again meanwhile.
  // True when Code had a subscription.
  bool Fire(int32_t Code, void* Data);
  // Called after subscriptions change.
  virtual void Changed() {}

  TRefObject* Owner() const { return FOwner; }
  // The length of the record array (free records included).
  int32_t RecordCapacity() const { return static_cast<int32_t>(FRecords.size()); }

 private:
  friend class TEventHandler;
  int32_t TakeRecord();
  void RemoveRecord(int32_t Index, bool Notify);
  int32_t FindFirst(int32_t Code);
  int32_t NextOfSameCode(int32_t Index) const;
  int32_t BucketOf(int32_t Code) const;
  bool ValidIndex(int32_t Index) const { return Index >= 0 && Index < static_cast<int32_t>(FRecords.size()); }

  TRefObject* FOwner;
  std::vector<TEventSubscription> FRecords;
  int32_t FFreeHead = -1;
  std::vector<int32_t> FBuckets;  // record index + 1 of each chain's head, 0 when empty
  int32_t FFireCursor = 0;        // record index + 1 of the next record Fire calls, 0 when none
  int32_t FCacheCode = 0;
  int32_t FCacheIndex = 0;  // record index + 1 of the cached code's first record, 0 when none
};

// A receiver of events of any number of lists.
class TEventHandler : public TRefObject {
 public:
  // Leaves every list it is subscribed to (each list hears Changed).
  void Dispose() override;
  // Empty here; subclasses act on the events.
  virtual void HandleEvent(TRefObject* Sender, int32_t Code, void* Data);

 private:
  friend class TEvents;
  TEventLink FFirst;  // the newest subscription, in any list
};
