#pragma once
// A queue of image-generation tasks (drop shadows of slide objects) for a background worker:
// an owner keeps at most one pending task per key, replaces it when its parameters change,
// and cancels its tasks when it goes.
//
// What the queue expects of a worker (the program itself has none): inside the monitor it
// takes the task at index Taken (then increments Taken) and holds a reference of its own to
// it while it works; it does not deliver a task whose State became tsCancelled; when done it
// enters the monitor and, unless the queue is Stopped, removes the task from the list
// (decrementing Taken), then hands the result to Callback; when it ends it sets Stopped.
#include <cstdint>
#include <string>

#include "foundation/List.h"
#include "foundation/Method.h"
#include "foundation/Monitor.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TImage;
class TImageTask;

// Called with the result when a task is done; the slide objects take Image.
using TImageTaskCallback = TMethod<void(TRefObject* Sender, TImageTask* Task, TImage* Image)>;

// Task states.
enum : uint8_t { tsQueued = 0, tsCancelled = 2 };

// One image to make.
class TImageTask : public TRefObject {
 public:
  void Dispose() override;

  std::u16string Name;    // what casts the shadow
  std::u16string Params;  // the shadow parameters as text
  TImageTaskCallback Callback;
  std::u16string Key;     // the owner's key: at most one pending task per key
  uint8_t Flag = 0;       // given by the caller
  TRef<TRefObject> Result;  // what the worker produced, released with the task
  TRef<TImage> Image;
  uint8_t State = tsQueued;
};

// The tasks in arrival order; those below Taken are with the worker. Every field is read and
// changed only inside the monitor.
class TImageTaskQueue : public TActiveMonitor {
 public:
  TImageTaskQueue();
  // Releases the tasks still queued.
  void Dispose() override;

  TList* Queue() const { return FQueue.Get(); }
  int32_t Taken = 0;
  bool Stopped = false;

 private:
  TRef<TList> FQueue;
};

// Queues a task, replacing the pending task of the same key. Nothing on a stopped queue.
void TextTaskQueueAdd(TImageTaskQueue* Queue, const TImageTaskCallback& Callback, const std::u16string& Key,
                      const std::u16string& Name, const std::u16string& Params, uint8_t Flag);
// Marks the taken tasks of Key cancelled and removes its pending task. Nothing on a stopped queue.
void TextTaskQueueCancel(TImageTaskQueue* Queue, const std::u16string& Key);
// Asks the worker to end, waits for it (about 500 ms at most, with the monitor released),
// then stops the queue for good and releases every task still in it.
void TextTaskQueueStop(TImageTaskQueue* Queue);
// Inside the monitor: the first pending task of Key taken out of the list (the caller gets
// the list's reference), or nil.
TImageTask* TextTaskQueueTakePending(TImageTaskQueue* Queue, const std::u16string& Key);

// How long the stop waits for the worker, and the step it sleeps.
constexpr int64_t TextTaskStopWaitMs = 500;
constexpr uint32_t TextTaskStopStepMs = 100;
