/*
 * Connects the viewer's engine interface to a TVykEngine and decides which implementation a viewer
 * gets. Calls are forwarded to the inner engine, and its four callbacks return through private
 * methods that drop the sender and call the viewer's handler if one is set. MakeShowEngine uses
 * the installed factory, or builds a TVykShowEngine when there is none; a mutex guards that shared
 * factory.
 */
#include "viewer/ShowEngine.h"

#include <mutex>

#include "viewer/DrawController.h"
#include "viewer/ThirdSlide.h"

TVykShowEngine::TVykShowEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag)
    : Engine(MakeRef<TVykEngine>(Screen, Paused, OverlayFlag)) {
  // The four callbacks are bound to this object, so each one added here must also be cleared in
  // Dispose.
  Engine->OnRepaint = MakeMethod<&TVykShowEngine::EngineRepaint>(this);
  Engine->OnFirstFrame = MakeMethod<&TVykShowEngine::EngineFirstFrame>(this);
  Engine->OnPosition = MakeMethod<&TVykShowEngine::EnginePosition>(this);
  Engine->OnEvent = MakeMethod<&TVykShowEngine::EngineEvent>(this);
}

void TVykShowEngine::Dispose() {
  // The callbacks go first because another holder of a reference could keep the engine running
  // after this release. The test lets Dispose run twice, but the forwarding methods below do not
  // check for nil and must not be called afterwards.
  if (Engine) {
    Engine->OnRepaint = {};
    Engine->OnFirstFrame = {};
    Engine->OnPosition = {};
    Engine->OnEvent = {};
    Engine = nullptr;
  }
  TShowEngine::Dispose();
}

void TVykShowEngine::SetPlayerMode(bool Value) { Engine->PlayerMode = Value; }
void TVykShowEngine::OpenShow(TFileAccessor* FileSource, TIniFile* Project, bool Flag, bool HandOver, double Time) {
  Engine->OpenShow(FileSource, Project, Flag, HandOver, Time);
}
void TVykShowEngine::SetPauseEvent(bool Paused) { Engine->SetPauseEvent(Paused); }
void TVykShowEngine::SetPosition(int64_t Position) { Engine->SetPosition(Position); }
// The engine reads its requests in a step; a paused engine steps only when asked to redraw.
void TVykShowEngine::PostRequest(int32_t Code) {
  // Posted before the repaint is requested, so the step it causes finds the request already
  // waiting.
  Engine->Mailbox()->Post(Code, nullptr);
  Engine->RequestRepaint();
}
void TVykShowEngine::MouseEvent(const TVykEngine::TMouseRecord& Mouse, const TVykActionInfo& DefaultAction) {
  Engine->MouseEvent(Mouse, DefaultAction);
}
bool TVykShowEngine::HasHotObject() { return Engine->HasHotObject(); }
bool TVykShowEngine::HasDialog() { return Engine->HasDialog(); }
bool TVykShowEngine::HasSlidesForTime() { return Engine->HasSlidesForTime(); }
bool TVykShowEngine::OverlayIsAnimating() { return Engine->OverlayIsAnimating(); }
bool TVykShowEngine::UpdateOverlay() { return Engine->UpdateOverlay(); }
bool TVykShowEngine::AreSlidesLoaded(bool Strict) { return Engine->AreSlidesLoaded(Strict); }
void TVykShowEngine::Paint(bool Invalidate) { Engine->Paint(Invalidate); }
bool TVykShowEngine::PlayStep() { return Engine->PlayStep(); }

void TVykShowEngine::SetViewRect(const TRect& Rect) { Engine->SetViewRect(Rect); }

bool TVykShowEngine::ResizeOverlay(const TPoint& Size, bool Cover, bool FullScreen) {
  if (!Engine->Overlay) return false;
  Engine->Overlay->Resize(Size, Cover, FullScreen);
  return true;
}

bool TVykShowEngine::AtPausePoint() { return Engine->AtBarrier; }
// The next step finds nothing holding play and starts the clock again; a paused engine draws
// once more.
void TVykShowEngine::ClearPausePoint() {
  // Cleared before the repaint request, so the step that follows no longer sees the barrier.
  Engine->AtBarrier = false;
  Engine->RequestRepaint();
}
std::u16string TVykShowEngine::HotObjectClass() { return Engine->HotObjectClass; }

void TVykShowEngine::EngineRepaint(TCustomVykEngine*) {
  // The handler is optional: without one the notice is dropped, as in the three methods below.
  if (OnRepaint) OnRepaint();
}
void TVykShowEngine::EngineFirstFrame(TCustomVykEngine*) {
  if (OnFirstFrame) OnFirstFrame();
}
void TVykShowEngine::EnginePosition(TCustomVykEngine*, int64_t Position, int32_t Duration, bool Ended) {
  if (OnPosition) OnPosition(Position, Duration, Ended);
}
void TVykShowEngine::EngineEvent(TCustomVykEngine*, TVykEventData* Data) {
  if (OnEvent) OnEvent(Data);
}

namespace {

std::mutex ShowEngineFactoryLock;
TShowEngineFactory ShowEngineFactory;

}  // namespace

TShowEngineFactory SetShowEngineFactory(TShowEngineFactory Factory) {
  std::lock_guard<std::mutex> Hold(ShowEngineFactoryLock);
  // The old function is moved out and returned, so the caller can install it again later, and what
  // it captured is not destroyed under the lock.
  TShowEngineFactory Old = std::move(ShowEngineFactory);
  ShowEngineFactory = std::move(Factory);
  return Old;
}

TRef<TShowEngine> MakeShowEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag) {
  TShowEngineFactory Factory;
  {
    std::lock_guard<std::mutex> Hold(ShowEngineFactoryLock);
    // Copied under the lock and called outside it: std::mutex is not recursive, so a factory that
    // itself called MakeShowEngine or SetShowEngineFactory would otherwise deadlock.
    Factory = ShowEngineFactory;
  }
  if (Factory) return Factory(Screen, Paused, OverlayFlag);
  return MakeRef<TVykShowEngine>(Screen, Paused, OverlayFlag);
}
