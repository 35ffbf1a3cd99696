#pragma once
// The engine's side of the application queue: the event data it posts (first frame, position
// reports, actions, rendered images, the show's window size), the position request the viewer
// sends, and TCustomVykEngine, which owns the event id and routes the engine's events to the
// viewer's callbacks on the GUI thread. The engine derives from the step-loop thread class for
// its mailbox only: the thread is never started and the mailbox is drained by the engine's step.
#include <cstdint>
#include <string>
#include <vector>

#include "appframe/EventList.h"
#include "appframe/VykThread.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TPostEventList;

// Codes of the events the engine posts to the application queue.
enum : int32_t {
  veFirstFrame = 1,   // the first frame was drawn (again after a device loss)
  vePosition = 2,     // Ints: open number, position ms, duration ms, ended (0 or 1)
  veAction = 12,      // Ints: type, index; Data: a TStrValue with the text when not empty
  veImage = 14,       // Data: the rendered TImage
  // Ints: width, height, mode (0 full screen, 1 bordered, 2 borderless); in full screen then
  // the width and height of the window to leave it to.
  veScreenMode = 17,
};

// Codes the viewer posts into the engine's mailbox.
enum : int32_t {
  vmRenderImage = 13,  // answered by veImage
  vmCloseDialog = 15,  // closes the overlay's topmost dialog
  vmShowHelp = 16,     // shows the help dialog
};

// One engine event.
class TVykEventData : public TRefObject {
 public:
  // Ints[0 .. High] are copied (High -1: none); with OwnsData the event releases Data.
  TVykEventData(int32_t Code, const int64_t* Ints, int32_t High, TRefObject* Data, bool OwnsData);
  void Dispose() override;

  int32_t Code;
  // 64 bits: a repeating show's position passes 2^31 ms after 24.8 days of play.
  std::vector<int64_t> Ints;
  TRefObject* Data;
  bool OwnsData;
};

// A pending position request, with the pause state it carries.
class TOpenParams : public TRefObject {
 public:
  bool Paused = false;
  int32_t OpenNumber = 0;
  int64_t Position = 0;  // ms
};

// The text of an action event.
class TStrValue : public TRefObject {
 public:
  explicit TStrValue(std::u16string Value) : Value(std::move(Value)) {}
  std::u16string Value;
};

class TCustomVykEngine;
using TEngineNotify = TMethod<void(TCustomVykEngine* Engine)>;
using TEnginePosition = TMethod<void(TCustomVykEngine* Engine, int64_t Position, int32_t Duration, bool Ended)>;
using TEngineEvent = TMethod<void(TCustomVykEngine* Engine, TVykEventData* Data)>;

// The engine's event id in the application's queue and the routing of its events.
class TCustomVykEngine : public TVykThread {
 public:
  // App: the queue of the engine's events (Application() when nil); an event id is allocated
  // there with HandleEvent as its handler.
  explicit TCustomVykEngine(TPostEventList* App = nullptr);
  // Removes the handler; the mailbox goes with the base.
  void Dispose() override;

  // Posts event Code with Ints[0 .. High] and Data (OwnsData: the event releases it).
  void PostEvent(int32_t Code, const int64_t* Ints, int32_t High, TRefObject* Data, bool OwnsData);
  // The next open number (the first is 1).
  int32_t NextOpenNumber() { return ++OpenCounter; }
  // The queue's handler (GUI thread): code 1 to OnFirstFrame, code 2 to OnPosition only when
  // it carries the latest open number, every code but 2 to OnEvent.
  void HandleEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Data);
  using TVykThread::HandleEvent;

  TPostEventList* App;
  int32_t EventId = 0;
  int32_t OpenCounter = 0;
  TEngineNotify OnFirstFrame;
  TEnginePosition OnPosition;
  TEngineEvent OnEvent;

 protected:
  // The thread is never started.
  void Step() override {}
};
