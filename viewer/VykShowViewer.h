#pragma once
// TVykShowViewer: the control that shows a show. A 3D panel on the main form that owns the
// engine and the play animator and is the only way the application talks to the engine:
// opening a show, pausing, seeking, mouse and key input, help and dialogs, images. It sizes and
// places the form for the show's screen mode, turns engine events into callbacks for the main
// form, and turns repaints into engine steps. GUI thread only.
#include <cstdint>

#include "appframe/InputTypes.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "show/VykAction.h"
#include "viewer/Frame3DPanel.h"
#include "viewer/PlayAnimator.h"
#include "viewer/ShowEngine.h"

class T3DScreen;
class TFileAccessor;
class TImage;
class TIniFile;
class TKeyboardData;
class TMouseData;
class TVykEventData;

// The viewer's callbacks to the main form.
using TViewerMouseEvent = TMethod<void(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action)>;
using TViewerWheelEvent = TMethod<void(int32_t X, int32_t Y, TWheelRecord& Wheel, uint8_t Shift)>;
using TViewerKeyEvent = TMethod<void(TKeyboardData* Key)>;
using TViewerPositionEvent = TMethod<void(int64_t Position, int32_t Duration, bool Ended)>;
using TViewerActionEvent = TMethod<void(const TVykActionInfo& Action)>;
using TViewerImageEvent = TMethod<void(TImage* Image)>;

// The show viewer.
class TVykShowViewer : public TFrame3DPanel {
 public:
  // On Owner's frame (following it with FollowOwner); paused, no engine yet, the animator made
  // on the form's services with the default clock (or Clock when given).
  TVykShowViewer(TFrameControl* AOwner, bool AFollowOwner, TAnimatorClock Clock = {});
  // Pauses the animator, releases the engine and the animator, then the control.
  void Dispose() override;

  // Makes the engine (nothing when it exists): paused, without the overlay flag, its callbacks
  // wired, PlayerMode copied, the view rectangle set; with a project the form takes the show's
  // screen mode at once (window-size event 17).
  void CreateEngine(TIniFile* Project);
  // Opens Project (not taken over: it is copied) read through FileSource (the process's
  // default accessor gives a fresh default one, any other is cloned) at StartTime ms.
  void OpenShow(TFileAccessor* FileSource, TIniFile* Project, double StartTime);
  // Nothing when Value is Paused or there is no engine.
  void SetPaused(bool Value);
  // Ms; ignored when negative. Repaints once the slides are loaded when paused.
  void SetPosition(int64_t APosition);
  void SetPositionAndPause(int64_t APosition, bool APaused);
  // Mailbox requests to the engine (help, close the topmost dialog, render an image that
  // arrives through OnImage); nothing without an engine.
  void ShowHelp();
  void CloseDialog();
  void RequestImage();
  // A mouse event to the engine (with DefaultAction for MouseEventWithAction); true when the
  // mouse is over a hot object.
  bool MouseEvent(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action);
  bool MouseEventWithAction(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action,
                            const TVykActionInfo& DefaultAction);
  // Forwarded to the engine; false without one.
  bool IsHotObject();
  bool HasDialog();
  bool HasSlidesForTime();

  // The engine's OnEvent: 12 to OnAction, 14 to OnImage, 17 places the form.
  void HandleEngineEvent(TVykEventData* Data);
  // The viewer's rectangle in form pixels into the engine's draw controller; the overlay's
  // size while no open is in progress.
  void UpdateViewRect();
  // The animator's tick: the viewer repaints now, which runs one engine step.
  void Tick(double Time, bool APaused);
  // A paused engine with an animating overlay keeps it moving through deferred updates.
  void UpdateOverlayState();
  // A paused picture waits for its slides (deferred updates) and repaints once they are
  // loaded (with Invalidate).
  void CheckLoad(bool Invalidate);

  // ---- overrides ----
  // The first two calls only ask for a deferred update; later ones paint the 3D panel.
  void Paint(TDrawSurface* Surface) override;
  void MouseInput(TMouseData* Mouse) override;
  void Resized() override;
  void DoUpdate() override;
  void KeyInput(TKeyboardData* Key) override;
  // The panel's view, then one engine step (marking the draw controller changed unless the
  // animator's tick asked for it).
  void Paint3D(T3DScreen* Screen, const TRect& Rect) override;
  // Called with the project copy before each open; empty here.
  virtual void BeforeOpen(TIniFile* Project) { (void)Project; }

  // Fields, in order.
  TRef<TShowEngine> Engine;
  bool InTick = false;
  TRef<TPlayAnimator> Animator;
  bool Paused = true;
  int64_t Position = 0;
  int32_t Duration = 0;
  bool PlayerMode = false;
  bool NeedsLoadCheck = false;
  int32_t PaintCount = 0;
  bool Opening = false;
  int32_t Cursor = 0;
  TViewerMouseEvent OnMouse;
  TViewerWheelEvent OnWheel;
  TViewerKeyEvent OnKey;
  TViewerPositionEvent OnPosition;
  TViewerActionEvent OnAction;
  TViewerImageEvent OnImage;

 private:
  // The engine's callbacks.
  void EngineRepaint();
  void EngineFirstFrame();
  void EnginePosition(int64_t APosition, int32_t ADuration, bool Ended);
  // Invalidates and repaints the form now.
  void RepaintNow();
};
