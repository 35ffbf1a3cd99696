#pragma once
// TEventsWithTags: the event list of a control, with a list of tag objects other parts hang
// on the control and find again by class (the form services hang their root tag this way).
#include <cstdint>

#include "appframe/Events.h"
#include "foundation/List.h"

// A control's event list (16 buckets, the control as owner) and its tags.
class TEventsWithTags : public TEvents {
 public:
  explicit TEventsWithTags(TRefObject* Owner) : TEvents(Owner, 16) {}
  // Releases the tags (one reference each), frees the tag list, then the subscriptions.
  void Dispose() override;

  // The tag list, made on first use. It holds one reference per tag: Add hands one over.
  TList* GetTagList();
  // Nil until GetTagList made it.
  TList* TagList() const { return FTags.Get(); }
  // The first tag that is a T or derives from it; nil when none (the list is not made).
  template <class T>
  T* FindTag() const;

 private:
  TRef<TList> FTags;
};

template <class T>
T* TEventsWithTags::FindTag() const {
  if (!FTags) return nullptr;
  for (int32_t I = 0; I < FTags->Count(); ++I)
    if (T* Found = dynamic_cast<T*>(FTags->Get(I))) return Found;
  return nullptr;
}
