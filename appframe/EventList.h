#pragma once
// Event lists: registries of numbered events, each id with a chain of handler methods that
// DispatchEvent calls, oldest first. TCustomEventList is the interface; TEventList keeps the
// handlers in hashed buckets and hands out fresh (or freed) ids.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Method.h"
#include "foundation/RefObject.h"

class TCustomEventList;
// A handler, called with (Sender: the list, Id: the event id, Param: an object or nil).
using TEventMethod = TMethod<void(TCustomEventList* Sender, int32_t Id, TRefObject* Param)>;

// What every event list offers.
class TCustomEventList : public TRefObject {
 public:
  virtual int32_t AllocEventId() = 0;
  virtual void AddHandler(int32_t Id, const TEventMethod& Method) = 0;
  virtual void RemoveHandler(int32_t Id, const TEventMethod& Method) = 0;
  virtual void DispatchEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) = 0;
};

// One registered handler. The list holds one reference; a dispatch that is about to call it
// holds another, so a record removed meanwhile is recognised by its count and skipped.
class TEventListItem : public TRefObject {
 public:
  TEventListItem* Next = nullptr;
  int32_t Id = 0;
  TEventMethod Method;
};

// The registry: handlers in BucketCount chains (Id mod BucketCount, unsigned), newest first.
// Any thread may allocate ids, add, remove and dispatch; handlers run with no lock held, so
// they may add or remove handlers and dispatch again.
class TEventList : public TCustomEventList {
 public:
  static constexpr int32_t MaxBuckets = 4096;

  // BucketCount is clamped to 1..MaxBuckets; the first id handed out is FirstId.
  TEventList(int32_t BucketCount, int32_t FirstId);
  void Dispose() override;

  // The id freed last, else the next fresh one.
  int32_t AllocEventId() override;
  // Adds Method as the newest handler of Id.
  void AddHandler(int32_t Id, const TEventMethod& Method) override;
  // Removes the newest handler of Id that equals Method (code and object); none: nothing.
  void RemoveHandler(int32_t Id, const TEventMethod& Method) override;
  // Calls every handler of Id, oldest first. A handler removed before its turn is skipped;
  // one added during the dispatch is not called in it. A handler's exception ends the
  // dispatch and reaches the caller.
  void DispatchEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) override;
  // AllocEventId, then AddHandler with the new id; returns the id.
  int32_t RegisterHandler(const TEventMethod& Method);
  // Gives Id back for reuse.
  virtual void FreeEventId(int32_t Id);
  // Removes every handler.
  virtual void Clear();

  int32_t BucketCount() const { return FBucketCount; }
  // The bucket array grows only up to the highest bucket used so far.
  int32_t BucketArrayLength();

 private:
  uint32_t BucketIndex(int32_t Id) const { return static_cast<uint32_t>(Id) % static_cast<uint32_t>(FBucketCount); }
  // Both with FLock held.
  TEventListItem* GetBucket(int32_t Id) const;
  void SetBucket(int32_t Id, TEventListItem* Head);

  std::mutex FLock;  // the buckets and the free ids
  std::vector<TEventListItem*> FBuckets;
  const int32_t FBucketCount;
  std::atomic<int32_t> FIdCounter;
  std::vector<int32_t> FFreeIds;
  std::atomic<int32_t> FFreeCount{0};
};
