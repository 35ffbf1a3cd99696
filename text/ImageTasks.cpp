/*
 * Keeps a list split at Taken: entries below it are with the worker, entries from it on are
 * pending. Adding and cancelling take a pending task out through TextTaskQueueTakePending, while a
 * taken one can only be marked. List changes happen inside the monitor, and the references removed
 * are dropped after it is left.
 */
#include "text/ImageTasks.h"

#include "foundation/Tick.h"
#include "imaging/Image.h"

void TImageTask::Dispose() {
  Result = nullptr;
  Image = nullptr;
  TRefObject::Dispose();
}

TImageTaskQueue::TImageTaskQueue() : FQueue(MakeRef<TList>()) {}

void TImageTaskQueue::Dispose() {
  if (FQueue) FQueue->FreeItemsDetached();
  FQueue = nullptr;
  TActiveMonitor::Dispose();
}

// The search starts at Taken, so a task the worker holds is not pulled out from under it and Taken
// needs no adjusting.
TImageTask* TextTaskQueueTakePending(TImageTaskQueue* Queue, const std::u16string& Key) {
  TList* L = Queue->Queue();
  for (int32_t I = Queue->Taken; I < L->Count(); ++I) {
    auto* Task = static_cast<TImageTask*>(L->Get(I));
    if (Task && Task->Key == Key) {
      L->Delete(I);
      return Task;
    }
  }
  return nullptr;
}

void TextTaskQueueAdd(TImageTaskQueue* Queue, const TImageTaskCallback& Callback, const std::u16string& Key,
                      const std::u16string& Name, const std::u16string& Params, uint8_t Flag) {
  if (!Queue) return;
  TRef<TImageTask> Task = MakeRef<TImageTask>();
  Task->Name = Name;
  Task->Params = Params;
  Task->Callback = Callback;
  Task->Key = Key;
  Task->Flag = Flag;
  TRef<TImageTask> Replaced;
  {
    TMonitorGuard G(*Queue);
    // Checked inside: a stop may have run since the caller looked.
    if (Queue->Stopped) return;
    Replaced.Reset(TextTaskQueueTakePending(Queue, Key));
    // A result of 0 or more means the list now owns the reference, so the local one is given up
    // without releasing it.
    if (Queue->Queue()->Add(Task.Get()) >= 0) Task.Detach();
  }
  // Task (when the list refused it) and Replaced are released here, outside the monitor.
}

void TextTaskQueueCancel(TImageTaskQueue* Queue, const std::u16string& Key) {
  if (!Queue) return;
  TRef<TImageTask> Removed;
  {
    TMonitorGuard G(*Queue);
    if (Queue->Stopped || Queue->Queue()->Count() == 0) return;
    TList* L = Queue->Queue();
    for (int32_t I = 0; I < Queue->Taken && I < L->Count(); ++I) {
      auto* Task = static_cast<TImageTask*>(L->Get(I));
      if (Task && Task->Key == Key) Task->State = tsCancelled;
    }
    Removed.Reset(TextTaskQueueTakePending(Queue, Key));
  }
}

void TextTaskQueueStop(TImageTaskQueue* Queue) {
  if (!Queue) return;
  TRef<TList> Left = MakeRef<TList>();
  {
    TMonitorGuard G(*Queue);
    Queue->Terminate();
    const int64_t Start = TickCount64();
    while (!Queue->Stopped && TickCount64() - Start < TextTaskStopWaitMs) Queue->SleepUnlocked(TextTaskStopStepMs);
    // Set even when the wait ran out, so a worker that finishes late finds the queue stopped and
    // leaves the emptied list alone.
    Queue->Stopped = true;
    TList* L = Queue->Queue();
    for (int32_t I = 0; I < L->Count(); ++I)
      if (L->Get(I)) Left->Add(L->Get(I));
    L->Clear();
    Queue->Taken = 0;
  }
  Left->FreeItems();  // outside the monitor
}
