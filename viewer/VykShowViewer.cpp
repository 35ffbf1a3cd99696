/*
 * Drives a show engine from a frame control: while playing, an animator tick asks the engine
 * whether a new frame is due, and a due frame repaints the form, which leads through the panel's
 * paint back into the engine's own paint. While paused, deferred updates take over and keep an
 * animating overlay moving and poll for slides still loading. Most methods test the engine first,
 * since it exists only between CreateEngine and Dispose. Opening a show holds back overlay sizing
 * until a screen mode event has placed the form.
 */
#include "viewer/VykShowViewer.h"

#include <cstdint>

#include "controls/DrawFrameUtils.h"
#include "controls/FormServices.h"
#include "foundation/IniFile.h"
#include "imaging/Image.h"
#include "show/FileAccessor.h"
#include "viewer/EngineTypes.h"
#include "viewer/WindowPlacement.h"

namespace {

// Clears a flag when it leaves scope, also when the code inside raises.
struct TShowViewerFlagScope {
  // The flag ends up false whatever it was before, so a nested scope on the same flag would clear
  // it for the outer one too.
  explicit TShowViewerFlagScope(bool& AFlag) : Flag(AFlag) { Flag = true; }
  ~TShowViewerFlagScope() { Flag = false; }
  bool& Flag;
};

}  // namespace

TVykShowViewer::TVykShowViewer(TFrameControl* AOwner, bool AFollowOwner, TAnimatorClock Clock)
    : TFrame3DPanel(AOwner, AFollowOwner) {
  Paused = true;
  Animator = TPlayAnimator::Create(FormServices, Clock);
  Animator->OnTick = MakeMethod<&TVykShowViewer::Tick>(this);
}

void TVykShowViewer::Dispose() {
  // The play loop stops before the engine goes: a tick after this finds no engine.
  if (Animator) Animator->SetPaused(true);
  if (Engine) {
    // Moving the reference out empties the member first, so a method called while the engine is
    // let go takes its no-engine path. The callbacks are cleared before the local reference drops,
    // so an engine that others still hold cannot call into this viewer.
    TRef<TShowEngine> E = std::move(Engine);
    E->OnRepaint = {};
    E->OnFirstFrame = {};
    E->OnPosition = {};
    E->OnEvent = {};
  }
  if (Animator) {
    Animator->OnTick = {};
    // A loop event still queued after a resume finds no handler once the paused animator
    // went, and is dropped (the animator keeps its id taken).
    Animator = nullptr;
  }
  TFrame3DPanel::Dispose();
}

void TVykShowViewer::CreateEngine(TIniFile* Project) {
  if (Engine) return;
  Engine = MakeShowEngine(Get3DScreen(), true, false);
  Engine->OnRepaint = MakeMethod<&TVykShowViewer::EngineRepaint>(this);
  Engine->OnFirstFrame = MakeMethod<&TVykShowViewer::EngineFirstFrame>(this);
  Engine->OnPosition = MakeMethod<&TVykShowViewer::EnginePosition>(this);
  Engine->OnEvent = MakeMethod<&TVykShowViewer::HandleEngineEvent>(this);
  // PlayerMode is read only here, so it must be set before the engine is made; a later change of
  // the field does not reach the engine.
  Engine->SetPlayerMode(PlayerMode);
  UpdateViewRect();
  if (Project) {
    // The form has the show's size before the show opens.
    const TWindowSizeRequest Mode = ScreenModeOfProject(Project);
    const int64_t Ints[5] = {Mode.Width, Mode.Height, Mode.Mode, Mode.WindowWidth, Mode.WindowHeight};
    TRef<TVykEventData> Event = MakeRef<TVykEventData>(veScreenMode, Ints, 4, nullptr, false);
    HandleEngineEvent(Event.Get());
  }
}

void TVykShowViewer::OpenShow(TFileAccessor* FileSource, TIniFile* Project, double StartTime) {
  // Stays set until a screen mode event is handled. When CreateEngine makes a new engine and has a
  // project, its own event clears the flag before the show is opened; with an existing engine
  // CreateEngine returns at once and the flag waits for an event from the engine.
  Opening = true;
  CreateEngine(Project);
  TRef<TFileAccessor> Accessor;
  if (FileSource && FileSource == DefaultFileAccessor())
    Accessor = CreateDefaultFileAccessor();
  else if (FileSource)
    Accessor = FileSource->Clone();
  else
    Accessor = CreateDefaultFileAccessor();
  // BeforeOpen may change this copy without touching the caller's project; with no project the
  // engine gets an empty one.
  TRef<TIniFile> Copy = MakeRef<TIniFile>();
  if (Project) Copy->Assign(Project);
  BeforeOpen(Copy.Get());
  Engine->OpenShow(Accessor.Detach(), Copy.Detach(), true, true, StartTime);
}

void TVykShowViewer::SetPaused(bool Value) {
  // Without an engine Paused keeps its value, so a request to play made before CreateEngine is
  // lost and must be repeated.
  if (Value == Paused || !Engine) return;
  Paused = Value;
  Engine->SetPauseEvent(Value);
  Animator->SetPaused(Value);
  Invalidate();
  UpdateOverlayState();
}

void TVykShowViewer::SetPosition(int64_t APosition) {
  if (APosition < 0) return;
  if (Engine) Engine->SetPosition(APosition);
  // Kept even without an engine, but CreateEngine does not pass it on; OpenShow takes its own
  // start time.
  Position = APosition;
  CheckLoad(false);
}

void TVykShowViewer::SetPositionAndPause(int64_t APosition, bool APaused) {
  SetPosition(APosition);
  SetPaused(APaused);
}

void TVykShowViewer::ShowHelp() {
  if (Engine) Engine->PostRequest(vmShowHelp);
}
void TVykShowViewer::CloseDialog() {
  if (Engine) Engine->PostRequest(vmCloseDialog);
}
void TVykShowViewer::RequestImage() {
  if (Engine) Engine->PostRequest(vmRenderImage);
}

bool TVykShowViewer::MouseEvent(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
  return MouseEventWithAction(Shift, X, Y, Button, Action, TVykActionInfo());
}

bool TVykShowViewer::MouseEventWithAction(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action,
                                          const TVykActionInfo& DefaultAction) {
  if (!Engine) return false;
  TVykEngine::TMouseRecord Mouse;
  Mouse.Shift = Shift;
  Mouse.X = X;
  Mouse.Y = Y;
  Mouse.Button = Button;
  Mouse.Action = Action;
  Engine->MouseEvent(Mouse, DefaultAction);
  UpdateOverlayState();
  // The engine is tested again after the calls above, so the result is false if it has gone
  // meanwhile.
  return Engine && Engine->HasHotObject();
}

bool TVykShowViewer::IsHotObject() { return Engine && Engine->HasHotObject(); }
bool TVykShowViewer::HasDialog() { return Engine && Engine->HasDialog(); }
bool TVykShowViewer::HasSlidesForTime() { return Engine && Engine->HasSlidesForTime(); }

void TVykShowViewer::HandleEngineEvent(TVykEventData* Data) {
  if (!Data) return;
  switch (Data->Code) {
    case veAction: {
      if (!OnAction) return;
      TVykActionInfo Action;
      if (Data->Ints.size() > 0) Action.Type = Data->Ints[0];
      if (Data->Ints.size() > 1) Action.Index = Data->Ints[1];
      if (auto* Text = dynamic_cast<TStrValue*>(Data->Data)) Action.Text = Text->Value;
      OnAction(Action);
      return;
    }
    case veImage:
      // Data that is not an image reaches the handler as null, so the handler must accept null.
      if (OnImage) OnImage(dynamic_cast<TImage*>(Data->Data));
      return;
    case veScreenMode: {
      if (Data->Ints.size() < 3) return;
      TWindowSizeRequest Request;
      Request.Width = Data->Ints[0];
      Request.Height = Data->Ints[1];
      Request.Mode = Data->Ints[2];
      // Window size counts only as a pair: with three or four values both fields keep their
      // defaults.
      if (Data->Ints.size() >= 5) {
        Request.WindowWidth = Data->Ints[3];
        Request.WindowHeight = Data->Ints[4];
      }
      // The form is placed while Opening may still be set, so a resize this causes updates only
      // the view rectangle. The overlay gets its size once, from the UpdateViewRect call after the
      // flag is cleared.
      PlaceFormForShow(FormOfServices(FormServices), Request);
      Opening = false;
      UpdateViewRect();
      return;
    }
    default:
      return;
  }
}

void TVykShowViewer::UpdateViewRect() {
  if (!Engine) return;
  Engine->SetViewRect(FormRect());
  if (!Opening) {
    const bool FullScreen = FormServices && FormServices->GetFullScreen();
    Engine->ResizeOverlay(TPoint{Width, Height}, ViewerCoverFlag(), FullScreen);
  }
}

void TVykShowViewer::Tick(double, bool) {
  TShowViewerFlagScope Scope(InTick);
  // A turn whose frame would show what is on screen draws and presents nothing, and the loop
  // rests until the next turn.
  const bool Due = !Engine || Engine->PlayStep();
  if (Animator) Animator->Rest = !Due;
  // Runs inside the flag scope, so a paint done during this call sees InTick set and Paint3D
  // passes false to the engine.
  if (Due) RepaintNow();
}

void TVykShowViewer::Paint(TDrawSurface* Surface) {
  // Only the first calls matter: the count stops at its top rather than wrap to below 3
  // (a player left running for a year at a high refresh rate would stop stepping).
  if (PaintCount < INT32_MAX) ++PaintCount;
  // The first paint makes the count 1 and asks for an update; DoUpdate sees 1 and invalidates,
  // which brings the second paint. At 2 DoUpdate no longer invalidates by itself, and the third
  // paint is the first to draw.
  if (PaintCount <= 2) {
    RequestUpdate();
    return;
  }
  TFrame3DPanel::Paint(Surface);
}

void TVykShowViewer::Paint3D(T3DScreen* Screen, const TRect& Rect) {
  TFrame3DPanel::Paint3D(Screen, Rect);
  if (!Engine) return;
  Engine->Paint(!InTick);
  // The step may have begun an overlay change (a dialog a request opened or closed); paused,
  // only the deferred updates tick it on.
  if (Paused && Engine->OverlayIsAnimating()) RequestUpdate();
}

void TVykShowViewer::DoUpdate() {
  TFrame3DPanel::DoUpdate();
  UpdateOverlayState();
  // CheckLoad clears the flag and sets it again while slides are missing, so each update polls
  // once and the last one repaints.
  if (NeedsLoadCheck) CheckLoad(true);
  if (PaintCount < 2) Invalidate();
}

void TVykShowViewer::UpdateOverlayState() {
  if (!Paused || !Engine || !Engine->OverlayIsAnimating()) return;
  if (Engine->UpdateOverlay()) Invalidate();
  // Asked for even when nothing changed in this step, since the chain of updates would otherwise
  // break; it ends once the overlay stops animating, the show plays or the engine is gone.
  RequestUpdate();
}

void TVykShowViewer::CheckLoad(bool Invalidate) {
  NeedsLoadCheck = false;
  if (!Paused || !Engine) return;
  if (!Engine->AreSlidesLoaded(false)) {
    NeedsLoadCheck = true;
    RequestUpdate();
  } else if (Invalidate) {
    // The parameter hides the method of the same name, hence the qualified call.
    TFrameHandler::Invalidate();
  }
}

void TVykShowViewer::KeyInput(TKeyboardData* Key) {
  if (OnKey) {
    OnKey(Key);
    // A handler consumes a key by setting it to 0; the base class still receives the event, marked
    // as handled.
    if (Key->Key == 0) Key->Handled = 1;
  }
  TFrame3DPanel::KeyInput(Key);
}

void TVykShowViewer::MouseInput(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel) {
    TWheelRecord& W = Mouse->WheelInfo;
    const bool Moved = W.VerticalSteps != 0 || W.HorizontalSteps != 0 || W.VerticalDelta != 0 ||
                       W.HorizontalDelta != 0;
    if (OnWheel && Moved) OnWheel(Mouse->Pos.X, Mouse->Pos.Y, W, Mouse->Shift);
  } else if (OnMouse) {
    OnMouse(Mouse->Shift, Mouse->Pos.X, Mouse->Pos.Y, Mouse->Button, Mouse->Kind);
  }
  TFrame3DPanel::MouseInput(Mouse);
  // Set after the base class has run, so the viewer's cursor replaces any the base chose.
  Mouse->Cursor = Cursor;
}

void TVykShowViewer::Resized() {
  UpdateViewRect();
  TFrame3DPanel::Resized();
}

void TVykShowViewer::EngineRepaint() { RepaintNow(); }

void TVykShowViewer::EngineFirstFrame() {
  if (FormServices && !FormServices->GetVisible()) FormServices->Show();
}

void TVykShowViewer::EnginePosition(int64_t APosition, int32_t ADuration, bool Ended) {
  // Both fields are stored before the callback, so a handler that reads them from the viewer finds
  // the new values.
  Position = APosition;
  Duration = ADuration;
  if (OnPosition) OnPosition(APosition, ADuration, Ended);
}

void TVykShowViewer::RepaintNow() {
  Invalidate();
  if (FormServices) FormServices->Refresh();
}
