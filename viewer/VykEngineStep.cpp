// One step of the engine (MainLoop) and what it decides with: the activation rule, the show
// clock, the readiness of slides and music, the end of the show, pause and loop points and
// scheduled program starts.
#include <algorithm>
#include <cmath>

#include "appframe/LoadThrottle.h"
#include "foundation/FloatTypes.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "objects/DrawContainer.h"
#include "objects/VykSlide.h"
#include "show/VykSource.h"
#include "viewer/DrawController.h"
#include "viewer/RootItem.h"
#include "viewer/SlideNavigation.h"
#include "viewer/ThirdSlide.h"
#include "viewer/VykEngine.h"

namespace {

TLog& StepTrace() {
  static TDumpLog Log;
  return Log;
}

int32_t StepSlideIndex(int32_t I, int32_t Count) { return ((I % Count) + Count) % Count; }

// The log notes each stop and start of the show clock, the moment the music was told, with the
// system's monotonic clock: what the sound output wrote meanwhile can be set against it (its
// sound stops and comes back with the show).
void LogShowClockChange(bool Runs, double ShowTime) {
  GetLog()->Log((Runs ? u"Show clock runs from " : u"Show clock stops at ") + FloatToStrTrim(ShowTime, 1) +
                u" ms (monotonic clock " + IntToStr(static_cast<int64_t>(SystemTick64())) + u" ms)");
}

}  // namespace

bool TVykEngine::MainLoop(bool SkipDraw) {
  // The volume.
  if (Music && Music->GetVolume() != Volume) Music->SetVolume(Volume);
  // The mailbox, then a pending request.
  if (Mailbox()->IsClosed()) return false;
  Mailbox()->ProcessMessages();
  if (Request) ProcessAsyncOpen();
  // The device's state.
  uint32_t State = DrawController->GetState();
  // Whether the show plays.
  bool NewActive = !Paused && !AtBarrier && !(Overlay && Overlay->IsBlocking()) && AreSlidesReady() && IsMusicReady();
  if (!Source)
    NewActive = false;
  else if (Source->PauseWhenInactive() && !(State & TVykDrawController::dsScreenReady))
    NewActive = false;
  // An ended show stays ended (its clock held at the end) until a seek takes it back.
  if ((Active || EndReported) && CheckShowEnd()) NewActive = false;
  // Not playing: stop.
  if (!NewActive) {
    if (Active) {
      StepTrace().Log(u"TVykEngine.MainLoop: SetActive(False) - Stop by not NewActive");
      State |= TVykDrawController::dsChanged;
    }
    SetActive(false);
  }
  // The device came back after a loss.
  if ((State & TVykDrawController::dsLost) && (State & TVykDrawController::dsDrawerReady)) {
    FirstFramePosted = false;
    NewActive = false;
    if (Active) StepTrace().Log(u"TVykEngine.MainLoop: SetActive(False) - Stop by Reinited");
    SetActive(false);
    StepTrace().Log(u"DrawDevice Reinited (Slides:");
  }
  // Playing again: start.
  if (NewActive && !Active) {
    StepTrace().Log(u"TVykEngine.MainLoop: SetActive(True) - Start by NewActive");
    SetActive(true);
  }
  if (Terminated()) return false;
  // The frame drawn last has reached the screen when the screen presented since.
  T3DScreen* Screen = DrawController->Screen.Get();
  if (Screen) {
    PresentLead.PresentSeen(Screen->LastPresent);
    StepTakenAt = Read3DPacingClock();
  }
  // The clock.
  double T = GetTime();
  // The music's clock stops at the limit the engine gave it: the next pause or loop point, or
  // the end. The show's clock keeps the offset it took from the music when play started (the
  // music's thread may have started its clock a moment before), so a show clock behind would
  // stop short of the point and never reach it: with the music held there, so is the show.
  if (Active && Music && Music->GetTime() >= Barrier.Time) T = std::max(T, Barrier.Time);
  if (Overlay) Overlay->Tick(T);
  // Pause and loop points.
  if (Active && Barrier.Set && T >= Barrier.Time) {
    StepTrace().Log(u"TVykEngine.MainLoop: SetActive(False) - Stop by Barrier");
    SetActive(false);
    if (Barrier.LoopLength == 0) {
      AtBarrier = true;
      SetSharedTime(Barrier.Time);
      FindBarrier(Barrier.Time);
    } else {
      // Whole loop lengths back, at least one; a loop point with a positive length only.
      const double Len = std::abs(Barrier.LoopLength);
      const double Loops = std::max(1.0, std::floor((T - Barrier.Time) / Len) + 1.0);
      T -= Loops * Len;
      while (T >= Barrier.Time) T -= Len;
      SetSharedTime(T);
    }
    HeldTime = SharedTime();
    MusicHeld = false;
    if (Music) Music->SetTime(SharedTime(), Barrier.Time);
  } else if (Loader) {
    // Playing past the end of a show that stops there, the loader is shown the end, never a
    // moment beyond it: that would move its slides on past the last one, and the frame held at
    // the end would have no slides.
    if (Active && Source && Source->EndMode() != emRepeat) T = std::min(T, Source->ShowDuration());
    SetSharedTime(T);
  }
  // The end of the show.
  CheckShowEnd();
  // A scheduled program start.
  if (Active && Loader && SharedTime() >= Barrier.ActionTime) {
    TVykActionInfo Action;
    Action.Type = vatRunApp;
    Action.Index = 0;
    Action.Text = Barrier.ActionText;
    FindScheduledAction(Barrier.ActionTime);
    if (!Action.Text.empty()) RunAction(Action);
  }
  // Drawing: only a frame that differs from the one on screen, or one the draw controller was
  // told to redraw. Skipping the draw, the step prepares the frame and tells whether it is
  // due; DrawPreparedFrame draws it then.
  const bool Force = (State & (TVykDrawController::dsChanged | TVykDrawController::dsLost)) != 0;
  // A frame that must be drawn again is due even when there is nothing to draw in it.
  bool Due = Force;
  if (Slides->Count() > 0) {
    const bool ForTime = HasSlidesForTime();
    // The entries do not show the time yet (a seek): the last frame drawn again. Playing, the
    // frame shows the moment it will reach the screen.
    Root->TimeOffset = ForTime ? DrawLead() : LastDrawnTime - SharedTime();
    Due = PrepareFrame(Force) || Force;
    const double Drawn = SharedTime() + Root->TimeOffset;
    Root->TimeOffset = 0;
    if (!SkipDraw && Due) DrawPreparedFrame();
    if (ForTime) LastDrawnTime = Drawn;
  }
  // The position.
  if (Loader && std::abs(SharedTime() - ReportedPosition) > 20.0) {
    // In 64 bits: the time of a repeating show counts on through its loops, past 2^31 ms after
    // 24.8 days of play.
    const double T = std::clamp(SharedTime(), -ShowTimeLimitMs, ShowTimeLimitMs);
    ReportedPosition = std::isnan(T) ? 0 : static_cast<int64_t>(T);
    const int64_t Ints[4] = {OpenNumber, ReportedPosition, Source ? TruncToInt32(Source->ShowDuration()) : 0, 0};
    PostEvent(vePosition, Ints, 3, nullptr, false);
  }
  return Due;
}

void TVykEngine::SetActive(bool Value) {
  if (Active == Value) return;
  if (!Value) {
    Interpolator->SetPaused(true);
    Active = false;
    if (Music) Music->SetPlaying(false);
    HeldTime = SharedTime();
    LogShowClockChange(false, HeldTime);
    FrameHeld = true;
    HeldFrameFrom = HeldTime;
    HeldFrameTime = LastDrawnTime;
    MusicHeld = Music != nullptr;
    MusicHeldAt = HeldTime;
    SetLoadThrottleMode(0);
    if (Music && Music->Source() != Source.Get()) {
      Music->HandOver(KillThread.Get());
      Music = nullptr;
      if (Source) MakeMusic();
    }
    return;
  }
  if (T3DDrawer* Drawer = DrawController->Drawer.Get()) {
    for (int32_t I = 0; I < Slides->Count(); ++I) {
      TDrawContainer* E = Slides->Get(I);
      if (!E || !E->Slide) continue;
      E->Slide->Preload(Drawer);
      StepTrace().Log(u"PreloadEx Time: ");
      const double Local = HeldTime - E->Begin;
      E->Slide->PrepareDraw(Drawer, std::clamp(Local, 0.0, std::max(0.0, E->End + E->NextTransition - E->Begin)),
                            Local);
    }
  }
  if (Music) {
    SetMusicLimit();
    Music->SetPlaying(true);
  }
  LogShowClockChange(true, SharedTime());
  Active = true;
  FrameHeld = false;
  // The offset between the music clock and the show time from now on.
  HeldTime = GetTime();
  SetLoadThrottleMode(2);
  Interpolator->SetPaused(false);
}

double TVykEngine::GetTime() {
  if (Active && Music) return Interpolator->Map(Music->GetTime() - HeldTime);
  return HeldTime;
}

bool TVykEngine::IsMusicReady() {
  if (!Music) return false;
  if (!Active) {
    const double T = SharedTime();
    // (The music's time, as its player gives it, never passes the limit the engine set.)
    const bool Unmoved = MusicHeld && T == MusicHeldAt;
    const double M = Unmoved ? std::min(Music->GetTime(), Barrier.Time) : T;
    // The smoothed show time the pause held may lie ahead of the music's own by as much as the
    // smoothing strays from it (the steps of a busy machine come unevenly); the music stopped
    // behind it by that much. Moving the music to the show time would skip that part of the
    // sound at the resumption: the show goes back to the music's time instead. A show held at
    // its end stays there.
    const bool SmoothedAhead = M < T && T - M <= TFrameInterpolator::MaxStrayMs && !EndReported;
    if (Unmoved && (M >= T || SmoothedAhead)) {
      // Held by a pause at this show time and unmoved since: the music ran on a little until
      // its thread took the pause in, and its sound stopped where the device had got to. Set
      // back to the show time it would start again from there and leave out what was never
      // heard (as much as its sound lagged its clock). It resumes where its sound stopped; the
      // show goes on from the music's time, a few milliseconds on (or back).
      if (M != T) {
        HeldTime = M;
        MusicHeldAt = M;
        SetSharedTime(M);
      }
      SetMusicLimit();
    } else if (Music->GetTime() != T || Music->RequestedLimit() != Barrier.Time) {
      Music->SetTime(T, Barrier.Time);
      MusicHeld = false;
    }
  }
  const bool Ready = Music->Ready();
  if (Active && !Ready) StepTrace().Log(u"TVykEngine.IsMusicReady: False");
  return Ready;
}

void TVykEngine::SetMusicLimit() {
  // A negative time leaves the music's position as it is.
  if (Music->RequestedLimit() != Barrier.Time) Music->SetTime(-2147483647.0, Barrier.Time);
}

double TVykEngine::DrawLead() {
  const double T = SharedTime();
  if (!Active) return FrameHeld && T >= HeldFrameFrom && T < HeldFrameTime ? HeldFrameTime - T : 0.0;
  // The clock stops at the next pause point or at the end (the barrier's time), and that moment
  // is shown there. A loop point's own moment is never shown (the clock goes back by the loop
  // before it; the moment is the next slide's): the frame stays short of it.
  const double Room = Barrier.Time - T - (Barrier.Set && Barrier.LoopLength != 0 ? LoopPointGapMs : 0.0);
  return std::clamp(PresentLead.Lead(), 0.0, std::max(Room, 0.0));
}

bool TVykEngine::AreSlidesReady() {
  if (Active) return true;
  if (!Loader || Slides->Count() < Loader->WindowSize()) return false;
  const double T = SharedTime();
  const TDrawContainer* First = Slides->Get(0);
  if (T < First->Begin + First->OwnTransition) return false;
  const TDrawContainer* Last = Slides->Get(Slides->Count() - 1);
  if (T <= Last->End + Last->NextTransition) return AreSlidesLoaded(true);
  return false;
}

bool TVykEngine::AreSlidesLoaded(bool Strict) {
  if (!Loader) return false;
  const double T = SharedTime();
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  for (int32_t I = 0; I < Slides->Count(); ++I) {
    TDrawContainer* E = Slides->Get(I);
    if (!E || !E->Slide) continue;
    const int32_t S = E->Slide->GetLoadState(Drawer, T - E->Begin);
    if (Strict ? S != 2 : S == 0) return false;
  }
  return true;
}

bool TVykEngine::HasSlidesForTime() { return Loader && (Active || Slides->Covers(SharedTime())); }

bool TVykEngine::CheckShowEnd() {
  if (!Loader || !Source || Source->EndMode() == emRepeat) return false;
  const double End = Source->ShowDuration();
  // Once passed, the time is held at the end: that still counts as passed, so that the next
  // step stops play instead of playing on at the end.
  // While playing, the music's time limit holds the clock at the end itself, so the clock
  // may never pass it (play started or resumed just before the end): there it has ended too.
  const double T = SharedTime();
  if (!(T > End) && !((EndReported || Active) && T >= End)) return false;
  SetSharedTime(End);
  if (!EndReported) {
    EndReported = true;
    const int64_t Ints[4] = {OpenNumber, TruncToInt32(End), TruncToInt32(End), 1};
    PostEvent(vePosition, Ints, 3, nullptr, false);
  }
  return true;
}

void TVykEngine::FindBarrier(double Time) {
  int32_t LastSlide = NoActionSlide;
  double EndTime = NoTime;
  if (Source && Source->EndMode() != emRepeat) {
    LastSlide = Source->SlideCount() - 1;
    EndTime = Source->ShowDuration();
  }
  const int32_t Count = Source ? Source->SlideCount() : 0;
  // The source's slide table answers without the project's lock: a seek never waits for the
  // loader making a slide.
  if (PlayerMode && Source && Count > 0) {
    int32_t I = Time == Barrier.Time ? Barrier.Slide : Source->SlideAtTime(Time);
    int32_t Remaining = Count;
    // Slides the time already passed cost no count; a show of length 0 never gets past its
    // time, so the walk is bounded as well.
    int64_t Steps = 2 * static_cast<int64_t>(Count) + 2;
    while (Remaining >= 1 && I <= LastSlide && Steps-- > 0) {
      TSlideInfo Info;
      Source->GetSlideTiming(I, Info);
      if (Time < Info.End) {
        double LoopTime = 0;
        if (I >= 0 && Source->GetEndAction(StepSlideIndex(I, Count), LoopTime)) {
          Barrier.Set = true;
          Barrier.Slide = I;
          Barrier.Time = Info.End;
          Barrier.LoopLength = LoopTime;
          return;
        }
        --Remaining;
      }
      if (I == 2147483647) break;
      ++I;
    }
  }
  Barrier.Set = false;
  Barrier.Slide = LastSlide;
  Barrier.Time = EndTime;
  Barrier.LoopLength = 0;
}

void TVykEngine::FindScheduledAction(double Time) {
  const int32_t Count = Source ? Source->SlideCount() : 0;
  if (PlayerMode && Source && Count > 0) {
    int32_t I = Time == Barrier.ActionTime ? Barrier.ActionSlide + 1 : Source->SlideAtTime(Time);
    for (int32_t N = 0; N < Count; ++N) {
      std::u16string FileName;
      if (Source->GetRunApp(StepSlideIndex(I, Count), FileName) && !FileName.empty()) {
        TSlideInfo Info;
        Source->GetSlideTiming(I, Info);
        if (Time < Info.Start + 1.0) {
          Barrier.ActionSlide = I;
          Barrier.ActionTime = Info.Start + 1.0;
          Barrier.ActionText = FileName;
          return;
        }
      }
      if (I == 2147483647) break;
      ++I;
    }
  }
  Barrier.ActionSlide = NoActionSlide;
  Barrier.ActionTime = NoTime;
  Barrier.ActionText.clear();
}
