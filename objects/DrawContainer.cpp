#include "objects/DrawContainer.h"

void TDrawContainer::Dispose() {
  Slide = nullptr;
  Filter = nullptr;
  Timing = nullptr;
  TRefObject::Dispose();
}

void TDrawContainer::SetTime(double Time) {
  if (Slide) Slide->SetTime(Time - LoopOffset, true);
  // The holder counts seconds into the transition.
  if (Filter) Filter->Time = (Time - Begin) / 1000;
}
