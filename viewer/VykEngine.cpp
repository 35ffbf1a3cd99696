#include "viewer/VykEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "appframe/KillThread.h"
#include "appframe/LoadThrottle.h"
#include "appframe/Screen.h"
#include "foundation/Assert.h"
#include "foundation/ClassName.h"
#include "foundation/FloatTypes.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "imaging/ColorProfile.h"
#include "imaging/Image.h"
#include "objects/DrawContainer.h"
#include "objects/ObjectMouse.h"
#include "objects/SlideProducer.h"
#include "objects/VykDialog.h"
#include "objects/VykSlide.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "show/FileAccessor.h"
#include "show/VykSource.h"
#include "viewer/DrawController.h"
#include "viewer/RootItem.h"
#include "viewer/SlideNavigation.h"
#include "viewer/ThirdSlide.h"

namespace {

std::atomic<bool> ViewerCover{false};

// The engine's trace lines go nowhere.
TLog& EngineTrace() {
  static TDumpLog Log;
  return Log;
}

std::u16string EngineBoolText(bool V) { return V ? u"True" : u"False"; }

}  // namespace

bool ViewerCoverFlag() { return ViewerCover.load(std::memory_order_relaxed); }
void SetViewerCoverFlag(bool Value) { ViewerCover.store(Value, std::memory_order_relaxed); }

// ---- Life

TVykEngine::TVykEngine(T3DScreen* Screen, bool Paused, bool OverlayFlag, TPostEventList* App)
    : TCustomVykEngine(App), Paused(Paused), OverlayFlag(OverlayFlag) {
  Slides = MakeRef<TSlidesCache>();
  Lock = MakeRef<TSafeCriticalSection>();
  Interpolator = MakeRef<TFrameInterpolator>();
  Volume = 1.0f;
  DrawController = MakeRef<TVykDrawController>(Screen);
  Root = MakeRef<TRootItem>(true);
  KillThread = MakeRef<TKillThread>(1000);
  Barrier.ActionSlide = NoActionSlide;
  Barrier.ActionTime = NoTime;
}

void TVykEngine::Dispose() {
  TerminateAndWait();
  ClearSlides();
  if (KillThread) {
    KillThread->Terminate();
    KillThread->WaitWhileRunning();
    KillThread = nullptr;
  }
  Music = nullptr;
  Source = nullptr;
  Request = nullptr;
  TCustomVykEngine::Dispose();
  Root = nullptr;
  DrawController = nullptr;
  Interpolator = nullptr;
  Lock = nullptr;
  Slides = nullptr;
}

void TVykEngine::TerminateAndWait() {
  TCustomVykEngine::TerminateAndWait();
  Close(true);
}

void TVykEngine::OpenShow(TFileAccessor* FileSource, TIniFile* Project, bool Flag, bool HandOver, double Time) {
  VYK_ASSERT(Project, "TVykEngine.OpenShow: no project");
  // The source releases the accessor when it goes: without a hand-over it gets a reference of
  // its own, as it does for the project.
  if (!HandOver && FileSource) ShareRef(FileSource).Detach();
  if (!HandOver) ShareRef(Project).Detach();
  TRef<TVykSource> S = MakeRef<TVykSource>(FileSource, Project, true);
  S->SetSynchronised(Flag);
  S->SetOwnsAccessor(true);
  Time = std::min(Time, S->ShowDuration());
  Open(S.Detach(), Time, false);
}

void TVykEngine::Open(TVykSource* NewSource, double Time, bool Reopen) {
  const int64_t Started = TickCount64();
  TRef<TVykSource> Adopted(NewSource);
  EndReported = false;
  EngineTrace().Log((Reopen ? u"Reopen from pos " : u"Open from pos ") + FloatToStrTrim(Time, 3));
  const bool WasPaused = Paused;
  if (WasPaused) SetActive(false);
  Close(WasPaused);
  // Another show's frame holds nothing for this one.
  FrameHeld = false;
  EngineTrace().Log(u"Open time: " + IntToStr(static_cast<int32_t>(TickCount64() - Started)));
  Source = std::move(Adopted);
  if (!Source) return;
  if (!Reopen) {
    PostScreenMode();
    DrawController->InitDrawer();
  }
  Loader = MakeEngineLoader(ShareRef(Source.Get()).Detach(), DrawController.Get(), ViewParams,
                            MakeMethod<&TVykEngine::OnSlideLoaded>(this), MakeMethod<&TVykEngine::OnSlidesReady>(this),
                            Time, 3);
  if (WasPaused) MakeMusic();
  Loader->SetCoverFlag(ViewerCoverFlag());
  const TRect View = DrawController->GetViewRect();
  Overlay = CreateThirdSlide(Source->Accessor(), Source->Project(), std::round(Source->ShowDuration()),
                             Music ? Music->GetVolume() : 0.0, {View.Right - View.Left, View.Bottom - View.Top},
                             MakeMethod<&TVykEngine::OverlayIsPlaying>(this), MakeMethod<&TVykEngine::OverlaySeek>(this),
                             MakeMethod<&TVykEngine::OverlaySetVolume>(this),
                             MakeMethod<&TVykEngine::OverlayTogglePause>(this), OverlayFlag, Root.Get(),
                             GetOutputColorProfile(), &Source->ProjectLock());
  if (WasPaused) {
    HeldTime = Time;
    SetSharedTime(Time);
    ReportedPosition = NoPosition;
    Barrier.ActionTime = -1.0;
    FindScheduledAction(Time - 0.5);
    FindBarrier(Time);
    AtBarrier = false;
  }
}

void TVykEngine::PostScreenMode() {
  const TRect View = DrawController->GetViewRect();
  int32_t Full, W, H;
  bool NoBorder;
  {
    TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
    TIniFile* P = Source->Project();
    Full = P->ReadInteger(u"Main", u"opt_scr_full", 1);
    W = P->ReadInteger(u"Main", u"opt_scr_width", View.Right - View.Left);
    H = P->ReadInteger(u"Main", u"opt_scr_height", View.Bottom - View.Top);
    NoBorder = P->ReadBool(u"Main", u"opt_withoutborder", true);
  }
  int64_t Ints[5];
  if (Full == 1) {
    const TPoint Size = GetScreen() ? GetScreen()->PrimaryScreenSize() : TPoint{W, H};
    Ints[0] = Size.X;
    Ints[1] = Size.Y;
    Ints[2] = 0;
    // The window the show leaves full screen to.
    Ints[3] = W;
    Ints[4] = H;
    PostEvent(veScreenMode, Ints, 4, nullptr, false);
    return;
  }
  Ints[0] = W;
  Ints[1] = H;
  Ints[2] = Full == 0 && !NoBorder ? 1 : 2;
  PostEvent(veScreenMode, Ints, 2, nullptr, false);
}

void TVykEngine::MakeMusic() {
  MusicHeld = false;
  Music = MakeEngineMusic(Source.Get());
  Music->Start();
  Music->SetPlaying(false);
}

void TVykEngine::Close(bool StopMusic) {
  if (!Loader) return;
  ClearSlides();
  // Waits while the loader's worker preloads a slide for this engine: once it returns, the
  // worker reaches nothing of the engine, and only the loader's own objects go with it.
  Loader->Stop();
  if (StopMusic && Music) {
    Music->SetPlaying(false);
    Music->HandOver(KillThread.Get());
    Music = nullptr;
    MusicHeld = false;
  }
  Loader->HandOver(KillThread.Get());
  Loader = nullptr;
  Overlay = nullptr;
}

void TVykEngine::ClearSlides() {
  if (Slides) Slides->ReleaseAll();
  // The last frame's slides go too: their objects may refer to the loader's slide host.
  if (Root) {
    Root->Items.clear();
    Root->PrevItems.clear();
    Root->Transition = nullptr;
  }
}

// ---- Requests

void TVykEngine::SetPosition(int64_t Position) {
  if (Position < 0) return;
  TRef<TOpenParams> R = MakeRef<TOpenParams>();
  R->OpenNumber = NextOpenNumber();
  R->Position = Position;
  PostRequest(std::move(R));
}

void TVykEngine::PostRequest(TRef<TOpenParams> NewRequest) {
  const bool Carry = Request ? Request->Paused : Paused;
  EngineTrace().Log(u"TVykEngine: SetPosition Async");
  if (Request) {
    Request->OpenNumber = NewRequest->OpenNumber;
    Request->Position = NewRequest->Position;
  } else {
    Request = std::move(NewRequest);
  }
  Request->Paused = Carry;
  EngineTrace().Log(u"TVykEngine: Current Pause Status: " + EngineBoolText(Paused));
  EngineTrace().Log(u"TVykEngine: Async Pause Status: " + EngineBoolText(Request->Paused));
  ProcessAsyncOpen();
  RequestRepaint();
}

void TVykEngine::ProcessAsyncOpen() {
  TRef<TOpenParams> R = std::move(Request);
  if (!R) return;
  EngineTrace().Log(u"TVykEngine: Begin ProcessAsyncOpen");
  SetActive(false);
  FrameHeld = false;
  HeldTime = R->Position;
  SetSharedTime(R->Position);
  ReportedPosition = NoPosition;
  Barrier.ActionTime = -1.0;
  FindScheduledAction(static_cast<float>(R->Position - 0.5));
  FindBarrier(R->Position);
  AtBarrier = false;
  OpenNumber = R->OpenNumber;
  EngineTrace().Log(u"TVykEngine: Process AsyncEvent Curren Pause Status: " + EngineBoolText(Paused));
  Paused = R->Paused;
  EngineTrace().Log(u"TVykEngine: Process AsyncEvent New Pause Status: " + EngineBoolText(Paused));
}

void TVykEngine::SetPauseEvent(bool Value) {
  if (Request) {
    Request->Paused = Value;
    EngineTrace().Log(u"TVykEngine: SetPauseEvent Async: " + EngineBoolText(Value));
    return;
  }
  EngineTrace().Log(u"TVykEngine: Before Pause Status: " + EngineBoolText(Paused));
  Paused = Value;
  EngineTrace().Log(u"TVykEngine: SetPauseEvent Direct: " + EngineBoolText(Paused));
}

void TVykEngine::SetVolume(float Value) {
  if (Music) Music->SetVolume(Value);
  Volume = Value;
}

void TVykEngine::SeekFromOverlay(double Time) {
  if (Time == LastSeekTime) return;
  LastSeekTime = Time;
  // Whole milliseconds in 64 bits; NaN and times beyond any show are no position.
  if (std::fabs(Time) < ShowTimeLimitMs) SetPosition(std::llround(Time));
}

void TVykEngine::SetViewRect(const TRect& Rect) {
  if (DrawController && DrawController->SetViewRect(Rect) && Loader) Loader->Wake();
}

bool TVykEngine::OverlayIsPlaying() { return IsPlaying(); }
void TVykEngine::OverlaySeek(TCustomNavBar*, double Time) { SeekFromOverlay(Time); }
void TVykEngine::OverlaySetVolume(TCustomNavBar*, double Value) { SetVolume(static_cast<float>(Value)); }
void TVykEngine::OverlayTogglePause(TCustomNavBar*) { TogglePause(); }

// ---- Mailbox and actions

void TVykEngine::HandleEvent(TThreadEventList*, int32_t Id, TRefObject* Param, bool& Handled) {
  Handled = true;
  HandleMailbox(Id, Param);
}

void TVykEngine::HandleMailbox(int32_t Code, TRefObject*) {
  switch (Code) {
    case vmRenderImage: {
      if (Slides->Count() == 0) return;
      // The frame on screen: drawn for the moment it reached the screen (ahead of the shared
      // time while playing, the one kept while stopped), not for the shared time itself.
      Root->TimeOffset = FramesDrawn > 0 ? LastDrawnTime - SharedTime() : 0.0;
      TRef<TImage> Image;
      try {
        Image = RenderImage(Entries(), 2, Slides->Count());
      } catch (...) {
        Root->TimeOffset = 0;
        throw;
      }
      Root->TimeOffset = 0;
      if (Image) {
        EngineTrace().Log(u"********************* Image");
        PostEvent(veImage, nullptr, -1, Image.Detach(), true);
      } else {
        EngineTrace().Log(u"********************* Image not Assigned");
      }
      return;
    }
    case vmCloseDialog:
      if (Overlay && Overlay->LastDialog()) Overlay->CloseDialog(-1);
      return;
    case vmShowHelp:
      ShowDialog(u"help");
      return;
    default:
      VYK_FAIL(u"TVykEngine.HandleMailbox: unknown request " + IntToStr(Code));
  }
}

void TVykEngine::ShowDialog(const std::u16string& Name) {
  if (!Overlay || !Loader || !Loader->Producer()) return;
  TRef<TVykDialog> D = Loader->Producer()->ProduceDialog(Name);
  if (D) Overlay->ShowDialog(std::move(D));
}

bool TVykEngine::RunAction(const TVykActionInfo& Action) {
  if (Action.Type == vatNone) return false;
  switch (Action.Type) {
    case vatPrevSlide:
    case vatNextSlide:
    case vatGotoSlide:
    case vatRunPresentation:
      if (Overlay) Overlay->DismissPausingDialogs();
      break;
    default:
      break;
  }
  switch (Action.Type) {
    case vatHelp:
      ShowDialog(u"help");
      break;
    case vatOpenDialog:
      ShowDialog(Action.Text);
      break;
    case vatCloseDialog:
      if (Overlay && Overlay->LastDialog())
        Overlay->CloseDialog(-1);
      else
        PostAction(Action);
      break;
    default:
      PostAction(Action);
  }
  return true;
}

void TVykEngine::PostAction(const TVykActionInfo& Action) {
  const int64_t Ints[2] = {Action.Type, Action.Index};
  TRefObject* Text = Action.Text.empty() ? nullptr : new TStrValue(Action.Text);
  PostEvent(veAction, Ints, 1, Text, true);
}

// ---- Mouse

bool TVykEngine::MapViewPoint(int32_t X, int32_t Y, int32_t ViewW, int32_t ViewH, int32_t SlideW, int32_t SlideH,
                              int32_t& SX, int32_t& SY) {
  SX = SY = 0;
  if (ViewW <= 0 || ViewH <= 0 || SlideW <= 0 || SlideH <= 0) return false;
  const TPoint Fit = ScaleSizeToFit({SlideW, SlideH}, {ViewW, ViewH});
  if (Fit.X <= 0 || Fit.Y <= 0) return false;
  // In double: a far point (the form's "no pointer") maps far beyond the 32-bit range.
  const double DX = (X - (ViewW - static_cast<double>(Fit.X)) * 0.5) / Fit.X * SlideW;
  const double DY = (Y - (ViewH - static_cast<double>(Fit.Y)) * 0.5) / Fit.Y * SlideH;
  constexpr double Lo = -2147483648.0, Hi = 2147483647.0;
  if (!(DX >= Lo && DX <= Hi && DY >= Lo && DY <= Hi)) return false;
  SX = RoundToInt32(DX);
  SY = RoundToInt32(DY);
  return true;
}

bool TVykEngine::MouseHitTest(const TMouseRecord& M) {
  HotObject = false;
  HotObjectClass.clear();
  TVykActionInfo Action;
  bool Handled = false;
  const auto NoteHit = [this](TVykObject* Hit) {
    if (Hit && !Hit->Action.empty()) {
      HotObject = true;
      HotObjectClass = DemangledClassName(typeid(*Hit));
    }
  };
  if (Overlay) {
    TVykObject* Hit = nullptr;
    const int32_t Kind = M.Action <= 2 ? M.Action : 3;
    Overlay->MouseEvent(M.Shift, M.X, M.Y, M.Button, Kind, Action, Hit, Handled);
    if (Handled && Hit && !Hit->Action.empty())
      NoteHit(Hit);
    else if (Overlay->NavPanelState() == 2)
      HotObjectClass = u"NavPanel";
  }
  // What the overlay took (a dialog or the bar over the slides) the slides hear as a move far
  // from them: an object under the pointer loses its hover look, as when the pointer leaves it.
  const bool OverlayTook = Handled;
  const TRect View = DrawController->GetViewRect();
  double T = SharedTime();
  if (T == 0) T = 0.1;
  for (int32_t I = Slides->Count() - 1; I >= 0 && (OverlayTook || !Handled); --I) {
    TDrawContainer* E = Slides->Get(I);
    if (!E || !E->Slide) continue;
    if (!(T > E->Begin && T <= E->End + E->NextTransition)) continue;
    int32_t SX = 0, SY = 0;
    const bool Inside =
        !OverlayTook && MapViewPoint(M.X, M.Y, View.Right - View.Left, View.Bottom - View.Top,
                                     RoundToInt32(E->SlideSize.X), RoundToInt32(E->SlideSize.Y), SX, SY);
    // A point that maps nowhere still drops the hover state, far outside every object.
    const float FX = Inside ? static_cast<float>(SX) : -1e30f, FY = Inside ? static_cast<float>(SY) : -1e30f;
    const int32_t Event = OverlayTook                        ? omeMove
                          : M.Action == 1 || M.Action == 3 ? omePress
                          : M.Action == 2                  ? omeRelease
                                                           : omeMove;
    TVykActionInfo Found;
    TVykObject* Hit = ObjectTreeMouseEvent(E->Slide.Get(), M.Shift, FX, FY, M.Button, Event, Found, true);
    if (E->Slide->IsChanged()) MouseChangedSlide = true;
    if (OverlayTook) continue;
    if (Found.Type != vatNone) {
      Handled = true;
      Action = Found;
    }
    NoteHit(Inside ? Hit : nullptr);
  }
  return RunAction(Action);
}

void TVykEngine::MouseEvent(const TMouseRecord& M, const TVykActionInfo& DefaultAction) {
  Mouse = M;
  MouseChangedSlide = false;
  if (Mouse.Action == 1) LastSeekTime = -1.0;
  if (!MouseHitTest(Mouse) && DefaultAction.Type != vatNone) RunAction(DefaultAction);
  const bool Pressed = Mouse.Action == 1;
  Mouse.Button = 0;
  Mouse.Action = 0;
  if (Pressed) MouseHitTest(Mouse);
  // A paused engine draws only when asked: the hover or pressed look the pointer just gave a
  // slide object shows now.
  if (MouseChangedSlide) RequestRepaint();
}

// ---- Drawing

void TVykEngine::SetRootView() {
  const TRect View = DrawController->GetViewRect();
  TRect SlideRect{0, 0, 0, 0};
  if (Loader && Loader->Producer()) SlideRect = Loader->Producer()->CalcSlideRect({View.Right - View.Left, View.Bottom - View.Top});
  T3DViewInfo& V = Root->View;
  V.Viewport = View;
  V.Area = {static_cast<float>(SlideRect.Left), static_cast<float>(SlideRect.Top),
            static_cast<float>(SlideRect.Right), static_cast<float>(SlideRect.Bottom)};
  V.Size = {static_cast<float>(SlideRect.Right - SlideRect.Left), static_cast<float>(SlideRect.Bottom - SlideRect.Top)};
  V.Origin = {static_cast<float>((SlideRect.Left + SlideRect.Right) * 0.5),
              static_cast<float>((SlideRect.Top + SlideRect.Bottom) * 0.5)};
  V.ShiftX = 0;
  V.ShiftY = 0;
  if (T3DDrawer* Drawer = DrawController->Drawer.Get()) Drawer->SetFrameViewRect(SlideRect);
}

void TVykEngine::CopyColours() {
  if (!Source) return;
  const TFColor C = Source->HiderColor();
  Root->HiderColor[0] = C.R;
  Root->HiderColor[1] = C.G;
  Root->HiderColor[2] = C.B;
  Root->UnsharpAmount = Source->UnsharpAmount();
}

TRef<TImage> TVykEngine::RenderImage(TDrawContainer* const* Entries, int32_t Kind, int32_t Count) {
  const bool WasHidden = Overlay && Overlay->HideNavigation;
  if (Overlay) Overlay->HideNavigation = true;
  TRef<TImage> Image;
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  try {
    SetRootView();
    if (Drawer && Root->Prepare(Entries, Kind, Count, Overlay.Get())) {
      CopyColours();
      Drawer->CaptureMode = true;
      DrawController->DrawItem(Root.Get(), Root->View);
      Image = Drawer->CaptureToImage();
      Drawer->CaptureMode = false;
    }
  } catch (...) {
    if (Drawer) Drawer->CaptureMode = false;
    if (Overlay) Overlay->HideNavigation = WasHidden;
    throw;
  }
  if (Overlay) Overlay->HideNavigation = WasHidden;
  return Image;
}

bool TVykEngine::PrepareFrame(bool Force) {
  SetRootView();
  // Only a frame to be drawn stays prepared: one left over would be drawn unchanged.
  FramePrepared = Root->Prepare(Entries(), 2, Slides->Count(), Overlay.Get()) && (Force || Root->IsChanged());
  return FramePrepared;
}

void TVykEngine::DrawPreparedFrame() {
  if (!FramePrepared) return;
  FramePrepared = false;
  MouseHitTest(Mouse);
  CopyColours();
  if (DrawController->DrawItem(Root.Get(), Root->View)) {
    PresentLead.Drawn(StepTakenAt);
    FrameDrawn = true;
    ++FramesDrawn;
    if (!FirstFramePosted) {
      PostEvent(veFirstFrame, nullptr, -1, nullptr, false);
      FirstFramePosted = true;
    }
  }
}

bool TVykEngine::HasDialog() { return Overlay && Overlay->HasOpenDialog(); }

bool TVykEngine::OverlayIsAnimating() {
  // A paused show ticks the overlay only while this holds. A dialog fade still to run or
  // running counts: a dialog just shown (fade 0) would otherwise never appear; a dialog fully
  // in does not (nothing of it moves while the show stands). The panel counts
  // while the pointer is awake or over it (idleness comes with time alone, and only a tick
  // sees it) and until the auto-hide's fade in or out has ended: the tick that starts the fade
  // out comes after the pointer turned idle.
  return Overlay && (Overlay->NavPanelState() != 0 || Overlay->NavPanelFading() || Overlay->DialogFadePending());
}

bool TVykEngine::UpdateOverlay() {
  if (!Overlay) return false;
  Overlay->Tick(GetTime());
  return Overlay->IsChanged();
}

void TVykEngine::Paint(bool Invalidate) {
  {
    TRef<TSafeCriticalSection> L = Lock;
    TEnterGuard<TSafeCriticalSection> Hold(*L);
    // The frame the turn's step prepared, as it is.
    if (!Invalidate && FramePrepared) {
      DrawPreparedFrame();
      return;
    }
    // The paint of the form cleared what was drawn: the whole frame again.
    DrawController->Invalidate();
  }
  LockedStep();
}

bool TVykEngine::PlayStep() {
  TRef<TSafeCriticalSection> L = Lock;
  TEnterGuard<TSafeCriticalSection> Hold(*L);
  // A frame found due that no paint drew is still owed, though nothing changed since.
  if (FramePrepared) DrawController->Invalidate();
  FramePrepared = false;
  return MainLoop(true);
}

void TVykEngine::LockedStep() {
  TRef<TSafeCriticalSection> L = Lock;
  TEnterGuard<TSafeCriticalSection> Hold(*L);
  MainLoop(false);
}

void TVykEngine::RequestRepaint() {
  if (Paused && OnRepaint) OnRepaint(this);
}

// ---- Slides

void TVykEngine::OnSlideLoaded(TSlideCache*, TDrawContainer* Entry) {
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  if (!Drawer) {
    DebugOut(u"?");
    return;
  }
  if (!Entry || !Entry->Slide) return;
  Entry->Slide->Preload(Drawer);
  PrepareSlide(Entry);
}

void TVykEngine::PrepareSlide(TDrawContainer* Entry) {
  // The entry carries the loader's shared time; the engine's own fields belong to the GUI
  // thread.
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  if (!Entry || !Entry->Slide || !Entry->Timing || !Drawer) return;
  const double Local = Entry->Timing->GetTime() - Entry->Begin;
  const double Span = std::max(0.0, Entry->End + Entry->NextTransition - Entry->Begin);
  Entry->Slide->PrepareDraw(Drawer, std::clamp(Local, 0.0, Span), Local);
}

void TVykEngine::OnSlidesReady(TSlidesCache* Set) {
  // A set of a loader that was replaced may still have been queued: dropped (its loader
  // releases it after this returns).
  if (!Set || !Loader || static_cast<const void*>(Set->Owner()) != Loader->SetOwner()) return;
  const bool CoversNow = Set->Covers(SharedTime());
  if (Paused && !CoversNow) return;
  EngineTrace().Log(u"-----------------");
  Slides->ReleaseAll();
  Slides->Assign(Set, false);
  Set->Clear();
  std::u16string Line = u"Slides ";
  for (int32_t I = 0; I < Slides->Count(); ++I) Line += IntToStr(Slides->Get(I)->Index) + u" ";
  EngineTrace().Log(Line);
  if (Paused) RequestRepaint();
}

TDrawContainer* const* TVykEngine::Entries() const {
  FEntryArray.fill(nullptr);
  for (int32_t I = 0; I < Slides->Count(); ++I) FEntryArray[I] = Slides->Get(I);
  return FEntryArray.data();
}

double TVykEngine::SharedTime() { return Loader ? Loader->GetTime() : 0.0; }

void TVykEngine::SetSharedTime(double Time) {
  if (Loader) Loader->SetTime(Time);
}
