#include "objects/DrawContainer.h"

void TDrawContainer::Dispose() {
  Slide = nullptr;
  Filter = nullptr;
  Timing = nullptr;
  TRefObject::Dispose();
}

void TDrawContainer::SetTime(double Time) { (void)Time; }
