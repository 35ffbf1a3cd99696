#include "foundation/FlatRelease.h"

#include <exception>

namespace {
// The queue of the ReleaseFlat running on this thread, nil when none runs.
thread_local std::vector<TRefObject*>* FlatReleaseQueue = nullptr;
}  // namespace

void ReleaseFlat(const std::vector<TRefObject*>& Objects) {
  if (FlatReleaseQueue) {
    FlatReleaseQueue->insert(FlatReleaseQueue->end(), Objects.begin(), Objects.end());
    return;
  }
  std::vector<TRefObject*> Queue(Objects);
  FlatReleaseQueue = &Queue;
  std::exception_ptr First;
  // The queue grows while it is worked through: each Free may append the objects it owned.
  for (size_t I = 0; I < Queue.size(); ++I) {
    TRefObject* Obj = Queue[I];
    if (!Obj) continue;
    try {
      Obj->Free();
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  FlatReleaseQueue = nullptr;
  if (First) std::rethrow_exception(First);
}
