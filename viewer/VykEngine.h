#pragma once
// TVykEngine: plays one show. It owns the show's runtime objects (source, slide loader, music
// player, overlay), the draw controller and the root item of each frame, the slide entries the
// loader hands over and the show clock. The show viewer drives it on the GUI thread: it opens
// shows, sends position and pause requests and mouse events, posts mailbox requests, and runs
// one step of the main loop per repaint (Paint); the engine answers with events posted to the
// application queue (EngineTypes.h). Only OnSlideLoaded runs elsewhere, on the loader thread.
#include <array>
#include <cstdint>
#include <string>

#include "appframe/InputTypes.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "objects/SlideCache.h"
#include "objects/VykSlideHost.h"
#include "show/VykAction.h"
#include "viewer/EngineSeams.h"
#include "viewer/EngineTypes.h"
#include "viewer/FrameInterpolator.h"
#include "viewer/PresentLead.h"
#include "viewer/SlidesCache.h"

class T3DScreen;
class TCustomNavBar;
class TDrawContainer;
class TFileAccessor;
class TIniFile;
class TImage;
class TKillThread;
class TRootItem;
class TThirdSlide;
class TVykDrawController;
class TVykSource;

// The cover flag of the command line ("cover"), set by the main form and copied into every
// loader an engine opens.
bool ViewerCoverFlag();
void SetViewerCoverFlag(bool Value);

// The show engine.
class TVykEngine : public TCustomVykEngine {
 public:
  // The last mouse event, in view pixels; Action 1 press, 3 double click.
  struct TMouseRecord {
    uint8_t Shift = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Button = 0;
    uint8_t Action = 0;
  };
  // The next pause or loop point, and the next scheduled program start.
  struct TBarrier {
    bool Set = false;
    int32_t Slide = 0;
    double Time = 0;
    double LoopLength = 0;
    int32_t ActionSlide = 0;
    double ActionTime = 0;
    std::u16string ActionText;
  };
  // The "none" values of the scheduled start and of a show without end.
  static constexpr int32_t NoActionSlide = 2147483646;
  static constexpr double NoTime = static_cast<double>(3.4e38f);
  static constexpr int32_t NoPosition = -2147483647;

  // Screen: the viewer's 3D screen (may be nil: nothing is drawn). Created paused or not,
  // empty. OverlayFlag: the overlay is built without navigation.
  TVykEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag, TPostEventList* App = nullptr);
  void Dispose() override;

  // Opens Project (required) read through FileSource: with HandOver the caller's reference to
  // Project (and to FileSource) passes to the engine. Flag: the source's player flag. Time is
  // clamped to the show's end.
  void OpenShow(TFileAccessor* FileSource, TIniFile* Project, bool Flag, bool HandOver, double Time);
  // Closes the open show and opens Source (its reference taken over; nil: empty) at Time.
  void Open(TVykSource* Source, double Time, bool Reopen);
  // The base's, then Close with the music stopped.
  void TerminateAndWait() override;
  // Releases the entries and hands the loader (and with StopMusic the music) to the kill
  // thread; the overlay goes.
  void Close(bool StopMusic);

  // Requests and callbacks of the viewer and the overlay.
  void SetPosition(int64_t Position);
  void PostRequest(TRef<TOpenParams> Request);
  void ProcessAsyncOpen();
  void SetPauseEvent(bool Paused);
  void TogglePause() { SetPauseEvent(!Paused); }
  bool IsPlaying() { return !Paused; }
  void SetVolume(float Volume);
  void SeekFromOverlay(double Time);
  // The view rectangle into the draw controller (nothing without one); the loader makes its
  // slides for it.
  void SetViewRect(const TRect& Rect);

  // The mailbox's requests (GUI thread, from the step).
  void HandleMailbox(int32_t Code, TRefObject* Data);
  // Runs Action: dialogs in the overlay, everything else to the GUI side as event 12. False
  // only for type 0.
  bool RunAction(const TVykActionInfo& Action);
  void PostAction(const TVykActionInfo& Action);

  void MouseEvent(const TMouseRecord& Mouse, const TVykActionInfo& DefaultAction);
  bool MouseHitTest(const TMouseRecord& Mouse);
  bool HasHotObject() const { return !HotObjectClass.empty(); }
  // The point (X, Y) of a ViewW x ViewH view in the pixels of a SlideW x SlideH slide fitted
  // and centred in it; false when either is empty.
  static bool MapViewPoint(int32_t X, int32_t Y, int32_t ViewW, int32_t ViewH, int32_t SlideW, int32_t SlideH,
                           int32_t& SX, int32_t& SY);

  // The current frame without the navigation bar, read back; nil without slides or drawer.
  TRef<TImage> RenderImage(TDrawContainer* const* Slides, int32_t Kind, int32_t Count);

  // The overlay shows a dialog that is not closing.
  bool HasDialog();
  bool OverlayIsAnimating();
  bool UpdateOverlay();
  // One step that draws its frame whatever changed (the form's paint cleared the screen);
  // without Invalidate, the frame the last PlayStep prepared is drawn when there is one.
  void Paint(bool Invalidate);
  // One step of the play loop that draws nothing: true when its frame differs from the one on
  // screen (or must be drawn again), and that frame is then held prepared for Paint(false).
  bool PlayStep();
  // One step under the engine mutex.
  void LockedStep();
  void RequestRepaint();

  // Loader thread: a slide was built.
  void OnSlideLoaded(TSlideCache* Sender, TDrawContainer* Entry);
  void PrepareSlide(TDrawContainer* Entry);
  // GUI thread: the loader's next set of prepared slides.
  void OnSlidesReady(TSlidesCache* Set);
  // Releases the entries.
  void ClearSlides();

  // The step and what it relies on.
  // One step; SkipDraw leaves its frame prepared for DrawPreparedFrame. True when the frame
  // differs from the one on screen or must be drawn again; false for a step that ends early
  // (the engine closing), which has no frame to show.
  bool MainLoop(bool SkipDraw);
  void SetActive(bool Value);
  double GetTime();
  bool IsMusicReady();
  // Gives the music the barrier's time as its limit when it was asked for another, its
  // position left where it is.
  void SetMusicLimit();
  bool AreSlidesReady();
  bool AreSlidesLoaded(bool Strict);
  bool HasSlidesForTime();
  bool CheckShowEnd();
  void FindBarrier(double Time);
  void FindScheduledAction(double Time);
  // Prepares the root item for the entries at the shared time; true when the frame is to be
  // drawn (Force, or something in it changed since the last frame drawn), and only then is it
  // held prepared (FramePrepared).
  bool PrepareFrame(bool Force);
  // How far ahead of the shared time a frame is drawn. Playing: so that it shows the moment it
  // reaches the screen (PresentLead's lead), never past the next pause point or the end,
  // where the clock stops, and short of a loop point (that moment is the next slide's). Stopped: the frame drawn last stays (the picture does not step
  // back by the lead) while the shared time lies between the time play stopped at and that
  // frame's. 0 otherwise.
  double DrawLead();
  // How far short of a loop point a frame drawn ahead stays.
  static constexpr double LoopPointGapMs = 1;
  // Draws the frame PrepareFrame prepared (nothing when none is) and posts the first-frame
  // event after the first one.
  void DrawPreparedFrame();

  // The shared time (the loader's); 0 without a loader.
  double SharedTime();
  void SetSharedTime(double Time);
  // The entries as an array for the root item.
  TDrawContainer* const* Entries() const;

  // Fields, in order.
  TRef<TVykSource> Source;
  bool Paused;
  TRef<TFrameInterpolator> Interpolator;
  int32_t OpenNumber = 0;
  TRef<TOpenParams> Request;
  TRef<TVykDrawController> DrawController;
  TRef<TRootItem> Root;
  bool Active = false;
  double HeldTime = 0;
  // Play stopped at the show time MusicHeldAt and its music was held with it, unmoved since:
  // playing again resumes the music where its sound stopped instead of setting it anew.
  bool MusicHeld = false;
  double MusicHeldAt = 0;
  TRef<TEngineMusic> Music;
  TRef<TThirdSlide> Overlay;
  bool OverlayFlag;
  TRef<TEngineLoader> Loader;
  TRef<TKillThread> KillThread;
  TRef<TSlidesCache> Slides;
  bool FirstFramePosted = false;
  int64_t ReportedPosition = NoPosition;
  TMouseRecord Mouse;
  TBarrier Barrier;
  bool AtBarrier = false;
  bool EndReported = false;
  float Volume = 1.0f;
  TRef<TSafeCriticalSection> Lock;
  double LastDrawnTime = 0;
  double LastSeekTime = -1.0;
  bool FrameDrawn = false;
  // The frames drawn so far.
  int64_t FramesDrawn = 0;
  // The delay of the frames from the step that takes their time to their present, and the
  // pacing clock's time when this step took its time.
  TPresentLead PresentLead;
  uint32_t StepTakenAt = 0;
  // Play stopped at the shared time HeldFrameFrom with a frame of HeldFrameTime drawn last
  // (FrameHeld until play starts again or a seek).
  bool FrameHeld = false;
  double HeldFrameFrom = 0;
  double HeldFrameTime = 0;
  // The root item holds a frame to be drawn that is not drawn yet.
  bool FramePrepared = false;
  bool RunActionsEnabled = false;
  bool HotObject = false;
  std::u16string HotObjectClass;
  // Set by MouseHitTest when a slide it passed the pointer to has something new to draw.
  bool MouseChangedSlide = false;
  TGetEffectResourceMethod ViewParams;
  TEngineNotify OnRepaint;
  // Enables the pause and loop points and the scheduled program starts.
  bool PlayerMode = false;

 protected:
  // The mailbox's messages go to HandleMailbox.
  void HandleEvent(TThreadEventList* Sender, int32_t Id, TRefObject* Param, bool& Handled) override;

 private:
  // The show's window size and mode (event 17).
  void PostScreenMode();
  // A new music player for Source, started and not playing.
  void MakeMusic();
  // The dialog Name from the slide producer into the overlay.
  void ShowDialog(const std::u16string& Name);
  // The root item's view record from the view and the slide rectangle.
  void SetRootView();
  // The show's hider colour and sharpening amount into the root item.
  void CopyColours();
  // The overlay's callbacks.
  bool OverlayIsPlaying();
  void OverlaySeek(TCustomNavBar* Sender, double Time);
  void OverlaySetVolume(TCustomNavBar* Sender, double Value);
  void OverlayTogglePause(TCustomNavBar* Sender);

  mutable std::array<TDrawContainer*, TSlidesCache::MaxEntries> FEntryArray{};
};
