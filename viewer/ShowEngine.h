#pragma once
// TShowEngine: everything the show viewer asks of its engine, and the engine's answers as
// callbacks. The program's is TVykShowEngine over a TVykEngine, made by a replaceable factory;
// tests install a factory of a recording stand-in, the program never does.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "show/VykAction.h"
#include "viewer/EngineTypes.h"
#include "viewer/VykEngine.h"

class T3DScreen;
class TFileAccessor;
class TIniFile;

using TShowEngineNotify = TMethod<void()>;
using TShowEnginePosition = TMethod<void(int64_t Position, int32_t Duration, bool Ended)>;
using TShowEngineEvent = TMethod<void(TVykEventData* Data)>;

// The viewer's engine.
class TShowEngine : public TRefObject {
 public:
  // A paused engine wants a repaint now; the first frame was drawn; a position report; any
  // other engine event (action, image, window size).
  TShowEngineNotify OnRepaint;
  TShowEngineNotify OnFirstFrame;
  TShowEnginePosition OnPosition;
  TShowEngineEvent OnEvent;

  virtual void SetPlayerMode(bool Value) = 0;
  // With HandOver the caller's references to FileSource and Project pass to the engine.
  virtual void OpenShow(TFileAccessor* FileSource, TIniFile* Project, bool Flag, bool HandOver, double Time) = 0;
  virtual void SetPauseEvent(bool Paused) = 0;
  virtual void SetPosition(int64_t Position) = 0;
  // Posts a mailbox request (vmRenderImage, vmCloseDialog, vmShowHelp).
  virtual void PostRequest(int32_t Code) = 0;
  virtual void MouseEvent(const TVykEngine::TMouseRecord& Mouse, const TVykActionInfo& DefaultAction) = 0;
  virtual bool HasHotObject() = 0;
  virtual bool HasDialog() = 0;
  virtual bool HasSlidesForTime() = 0;
  virtual bool OverlayIsAnimating() = 0;
  // Moves the overlay on; true when it changed.
  virtual bool UpdateOverlay() = 0;
  virtual bool AreSlidesLoaded(bool Strict) = 0;
  // One step that draws its frame (the form's paint cleared the screen); without Invalidate,
  // the frame the turn's PlayStep prepared, when there is one.
  virtual void Paint(bool Invalidate) = 0;
  // One step of the play loop without drawing: true when its frame differs from the one on
  // screen, and the viewer repaints. One that cannot tell answers true.
  virtual bool PlayStep() { return true; }
  // The view rectangle (form pixels) into the draw controller; nothing without one.
  virtual void SetViewRect(const TRect& Rect) = 0;
  // The overlay's view size, cover flag and full-screen state; false without an overlay.
  virtual bool ResizeOverlay(const TPoint& Size, bool Cover, bool FullScreen) = 0;
  // Play stopped at a pause point; clearing it lets play continue.
  virtual bool AtPausePoint() = 0;
  virtual void ClearPausePoint() = 0;
  // The class name of the object under the mouse ("TVykButton", "NavPanel"); empty when none.
  virtual std::u16string HotObjectClass() = 0;
  // The engine behind it; nil for a stand-in.
  virtual TVykEngine* Real() { return nullptr; }
};

// The program's: a TVykEngine whose callbacks lead to this object's.
class TVykShowEngine final : public TShowEngine {
 public:
  TVykShowEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag);
  // Cuts the engine's callbacks, then releases it.
  void Dispose() override;

  void SetPlayerMode(bool Value) override;
  void OpenShow(TFileAccessor* FileSource, TIniFile* Project, bool Flag, bool HandOver, double Time) override;
  void SetPauseEvent(bool Paused) override;
  void SetPosition(int64_t Position) override;
  void PostRequest(int32_t Code) override;
  void MouseEvent(const TVykEngine::TMouseRecord& Mouse, const TVykActionInfo& DefaultAction) override;
  bool HasHotObject() override;
  bool HasDialog() override;
  bool HasSlidesForTime() override;
  bool OverlayIsAnimating() override;
  bool UpdateOverlay() override;
  bool AreSlidesLoaded(bool Strict) override;
  void Paint(bool Invalidate) override;
  bool PlayStep() override;
  void SetViewRect(const TRect& Rect) override;
  bool ResizeOverlay(const TPoint& Size, bool Cover, bool FullScreen) override;
  bool AtPausePoint() override;
  void ClearPausePoint() override;
  std::u16string HotObjectClass() override;
  TVykEngine* Real() override { return Engine.Get(); }

  TRef<TVykEngine> Engine;

 private:
  void EngineRepaint(TCustomVykEngine* Sender);
  void EngineFirstFrame(TCustomVykEngine* Sender);
  void EnginePosition(TCustomVykEngine* Sender, int64_t Position, int32_t Duration, bool Ended);
  void EngineEvent(TCustomVykEngine* Sender, TVykEventData* Data);
};

// Makes the viewer's engine for Screen (may be nil), paused or not, with the overlay flag.
using TShowEngineFactory = std::function<TRef<TShowEngine>(T3DScreen* Screen, bool Paused, bool OverlayFlag)>;

// The factory viewers use (TVykShowEngine unless replaced); an empty function restores it.
// Returns the one it replaced. Test aid.
TShowEngineFactory SetShowEngineFactory(TShowEngineFactory Factory);
TRef<TShowEngine> MakeShowEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag);
