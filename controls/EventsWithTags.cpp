#include "controls/EventsWithTags.h"

void TEventsWithTags::Dispose() {
  // The tags go first, while the list still exists: a tag's teardown may look at its control.
  ClearListVar(FTags);
  FTags = nullptr;
  TEvents::Dispose();
}

TList* TEventsWithTags::GetTagList() {
  if (!FTags) FTags = MakeRef<TList>();
  return FTags.Get();
}
