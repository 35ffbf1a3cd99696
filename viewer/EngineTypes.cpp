/*
 * Carries engine events to the viewer's callbacks through the application queue. The constructor
 * reserves an event id and registers HandleEvent for it, PostEvent wraps its arguments in a
 * TVykEventData under that id, and HandleEvent unpacks them. Dispose removes the handler before
 * the base class is disposed.
 */
#include "viewer/EngineTypes.h"

#include "appframe/Application.h"
#include "appframe/PostEventList.h"
#include "foundation/Assert.h"

namespace {
// The application handler among HandleEvent's overloads.
constexpr void (TCustomVykEngine::*EngineAppHandler)(TCustomEventList*, int32_t, TRefObject*) =
    &TCustomVykEngine::HandleEvent;
}  // namespace

TVykEventData::TVykEventData(int32_t Code, const int64_t* Ints, int32_t High, TRefObject* Data, bool OwnsData)
    : Code(Code), Data(Data), OwnsData(OwnsData) {
  // High is the last index, not a count: High 3 copies four values.
  if (Ints && High >= 0) this->Ints.assign(Ints, Ints + High + 1);
}

void TVykEventData::Dispose() {
  if (OwnsData && Data) {
    RefRelease(Data);
    Data = nullptr;
  }
  TRefObject::Dispose();
}

TCustomVykEngine::TCustomVykEngine(TPostEventList* App)
    : TVykThread(u"VykEngine"), App(App ? App : Application()) {
  VYK_ASSERT(this->App, "TCustomVykEngine: no application");
  EventId = this->App->AllocEventId();
  this->App->AddHandler(EventId, MakeMethod<EngineAppHandler>(this));
}

void TCustomVykEngine::Dispose() {
  if (App) App->RemoveHandler(EventId, MakeMethod<EngineAppHandler>(this));
  App = nullptr;
  TVykThread::Dispose();
}

void TCustomVykEngine::PostEvent(int32_t Code, const int64_t* Ints, int32_t High, TRefObject* Data, bool OwnsData) {
  if (!App) return;
  App->Post(EventId, new TVykEventData(Code, Ints, High, Data, OwnsData));
}

void TCustomVykEngine::HandleEvent(TCustomEventList*, int32_t Id, TRefObject* Data) {
  auto* E = dynamic_cast<TVykEventData*>(Data);
  if (Id != EventId || !E) return;
  if (E->Code == veFirstFrame && OnFirstFrame) OnFirstFrame(this);
  if (E->Code == vePosition) {
    // A report posted before a newer open still carries the old number, say 2 when OpenCounter is
    // already 3, and is dropped here.
    if (E->Ints.size() >= 4 && E->Ints[0] == OpenCounter && OnPosition)
      OnPosition(this, E->Ints[1], static_cast<int32_t>(E->Ints[2]), E->Ints[3] != 0);
    return;
  }
  if (OnEvent) OnEvent(this, E);
}
