/*
 * Binds a draw device to a renderer and runs its frames, view and render-target stack.
 * SetDrawDevice and CheckDevice work out the rectangle and make or resize the renderer; the
 * outermost BeginDraw then renews the shaders for a fresh renderer and seeds the target stack, and
 * the matching EndDraw ends the scene and paces the present. Losing the renderer clears Ready and
 * the stack, so the next frame starts over. Other threads learn of the renderer only through
 * FSharedReady, while the engine and the pacing clock are shared by all screens.
 */
#include "device3d/Screen3D.h"

#include <cmath>
#include <mutex>

#include "appframe/Screen.h"
#include "device3d/CustomTexture.h"
#include "device3d/Object3D.h"
#include "device3d/Shader3D.h"
#include "appframe/DrawRect.h"
#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"

namespace {
namespace screen3d_impl {

// A function-local static is built on first use, so callers running during static initialisation
// find it ready.
std::mutex& EngineLock() {
  static std::mutex M;
  return M;
}
TRef<T3DEngine>& EngineSlot() {
  static TRef<T3DEngine> E;
  return E;
}

uint32_t DefaultPacingNow() { return MillisSinceStart(); }
void DefaultPacingSleep(uint32_t Ms) { SysSleep(Ms); }
T3DPacingClock& PacingClock() {
  static T3DPacingClock C{&DefaultPacingNow, &DefaultPacingSleep};
  return C;
}

T3DMatrix IdentityMatrix3D() {
  T3DMatrix M{};
  for (int I = 0; I < 4; ++I) M.M[I][I] = 1;
  return M;
}

}  // namespace screen3d_impl
}  // namespace

const double DepthScale = std::tan(30.0 * 3.14159265358979323846 / 180.0);

T3DEngine* Get3DEngine() {
  std::lock_guard<std::mutex> G(screen3d_impl::EngineLock());
  TRef<T3DEngine>& E = screen3d_impl::EngineSlot();
  // The factory runs under the engine lock, which is not recursive, so it must not call
  // Get3DEngine. If it answers nil, the next call tries again.
  if (!E && Create3DEngine) E = Create3DEngine();
  return E.Get();
}

void Release3DEngine() {
  // Declared outside the locked block so that the engine's last reference, if this is it, goes
  // after the lock is free.
  TRef<T3DEngine> Old;
  {
    std::lock_guard<std::mutex> G(screen3d_impl::EngineLock());
    Old = std::move(screen3d_impl::EngineSlot());
  }
}

int32_t FrameIntervalFor(int32_t RefreshRate) {
  const int32_t R = RefreshRate < 1 ? 60 : RefreshRate;
  if (R <= 60) return 15;
  // At 144 Hz this gives 1000 / 144 - 1 = 5 ms; above 500 Hz the quotient less one drops below 1
  // and the lower bound applies.
  return std::max(1000 / R - 1, 1);
}

T3DPacingClock Set3DPacingClock(T3DPacingClock Clock) {
  T3DPacingClock Old = screen3d_impl::PacingClock();
  // Nil fields are filled in before storing, so Present can call both pointers unchecked and the
  // returned pair can be passed back to restore it.
  if (!Clock.Now) Clock.Now = &screen3d_impl::DefaultPacingNow;
  if (!Clock.Sleep) Clock.Sleep = &screen3d_impl::DefaultPacingSleep;
  screen3d_impl::PacingClock() = Clock;
  return Old;
}

uint32_t Read3DPacingClock() { return screen3d_impl::PacingClock().Now(); }

TRect MonitorRectFor(const TRect& R) {
  TScreen* S = GetScreen();
  const int32_t N = S->MonitorCount();
  TRect Best{0, 0, 0, 0};
  int64_t BestArea = -1;
  for (int32_t I = 0; I < N; ++I) {
    const TRect M = display::TMonitor::GetBoundsRect(S->GetMonitor(I));
    if (I == 0) Best = M;
    const int64_t W = static_cast<int64_t>(std::min(M.Right, R.Right)) - std::max(M.Left, R.Left);
    const int64_t H = static_cast<int64_t>(std::min(M.Bottom, R.Bottom)) - std::max(M.Top, R.Top);
    // Both extents must be positive: a monitor apart from R on both axes has two negative ones,
    // and -10 x -10 would otherwise count as an overlap of 100.
    const int64_t A = (W > 0 && H > 0) ? W * H : 0;
    if (A > 0 && A > BestArea) {
      BestArea = A;
      Best = M;
    }
  }
  return Best;
}

// ---- Events

TScreenEvent::TScreenEvent(T3DScreen* Screen) : Screen(Screen) {
  if (Screen) {
    Next = Screen->Events;
    Screen->Events = this;
  }
}

void TScreenEvent::Dispose() {
  if (Screen) {
    // P points at the link, not the event, so the head and a later entry are unlinked the same
    // way.
    TScreenEvent** P = &Screen->Events;
    while (*P && *P != this) P = &(*P)->Next;
    if (*P) *P = Next;
  }
  Screen = nullptr;
  Next = nullptr;
  TRefObject::Dispose();
}

void TScreenEvent::Notify(int32_t Code, intptr_t Param) {
  if (OnEvent) OnEvent(Screen, Code, Param);
}

void FireScreenEvents(TScreenEvent* First, int32_t Code, intptr_t Param) {
  for (TScreenEvent* E = First; E && E->Screen;) {
    E->Notify(Code, Param);
    // Next is read after the handler returns, so an event has to stay alive through its own
    // notification.
    E = E->Next;
  }
}

// ---- Life and binding

T3DScreen::T3DScreen()
    : TargetStack(new TList), FrameInterval(FrameIntervalFor(ScreenRefreshRate())), ObjList(new TList),
      ObjLock(new TCriticalSection) {
  // Made in the body because these members are declared before ObjList and ObjLock, which a
  // T3DObject needs in order to register.
  AntialiasBuffer = TRef<TVertexBuffer>(new TVertexBuffer(this));
  QuadBuffer = TRef<TVertexBuffer>(new TVertexBuffer(this));
}

void T3DScreen::Dispose() {
  for (TScreenEvent* E = Events; E;) {
    TScreenEvent* N = E->Next;
    E->Screen = nullptr;
    E->Next = nullptr;
    E = N;
  }
  Events = nullptr;
  if (TDeviceKilledMessenger* M = Messenger) {
    // Cleared before the release so that the messenger's Dispose does not call back into this
    // screen. The reference released below is the one the device's list held.
    M->Screen = nullptr;
    Messenger = nullptr;
    if (DrawDevice && DrawDevice->OwnedObjects() && DrawDevice->OwnedObjects()->Remove(M) >= 0) RefRelease(M);
  }
  DrawDevice = nullptr;
  // Shaders and buffers are dropped while ObjList still exists, so those that end here can
  // unregister normally.
  for (auto& S : Shaders) S = nullptr;
  if (Renderer) Renderer->OnLost = nullptr;
  FSharedReady.store(false, std::memory_order_release);
  Renderer = nullptr;
  AntialiasBuffer = nullptr;
  QuadBuffer = nullptr;
  if (TargetStack) TargetStack->FreeItems();
  TargetStack = nullptr;
  if (ObjLock) {
    TEnterGuard<TCriticalSection> G(*ObjLock);
    // Objects that outlive the screen lose their Screen pointer under the lock, which makes their
    // own Dispose skip the list.
    for (int32_t I = 0; I < ObjList->Count(); ++I)
      if (auto* O = static_cast<T3DObject*>(ObjList->Get(I))) O->Screen = nullptr;
    ObjList = nullptr;
  }
  ObjLock = nullptr;
  TRefObject::Dispose();
}

TRect T3DScreen::DeviceRect() const {
  if (DrawDevice->Flag() == 0) return DrawDevice->Bounds();
  return MonitorRectFor(DrawDevice->GetScreenRect());
}

void T3DScreen::SetDrawDevice(TDrawDevice* Device) {
  VYK_ASSERT(Device != nullptr, "DrawDevice=nil");
  // Flag 0 draws on the device's own bounds; any other flag takes the whole monitor the device
  // overlaps most.
  const TRect NewRect = Device->Flag() == 0 ? Device->Bounds() : MonitorRectFor(Device->GetScreenRect());
  if (Device == DrawDevice && Device->Flag() == MonitorMode && DrawSameArea(NewRect, Rect))
    return;
  if (Device != DrawDevice) {
    // The device's owned objects hold the messenger's one reference, moved from the old device.
    if (!Messenger)
      Messenger = new TDeviceKilledMessenger(this);
    else if (DrawDevice && DrawDevice->OwnedObjects())
      DrawDevice->OwnedObjects()->Remove(Messenger);
    Device->OwnedObjects()->Add(Messenger);
  }
  // Skipped only when the same device stays on flag 0 and just its rectangle changed. It runs
  // before CreateRenderer drops the old renderer.
  if (Device != DrawDevice || MonitorMode != 0 || Device->Flag() != 0) ReleaseAllDeviceResources();
  Rect = NewRect;
  DrawDevice = Device;
  MonitorMode = Device->Flag();
  CreateRenderer();
}

void T3DScreen::CreateRenderer() {
  // An empty rectangle, as of a device without size yet, leaves the current renderer and view as
  // they are.
  if (DrawRectEmpty(Rect)) return;
  const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  Viewport = {0, 0, W, H};
  Area = RectToFloatRect(Rect);
  Size = {static_cast<float>(W), static_cast<float>(H)};
  ReleaseRenderer();
  T3DEngine* E = Get3DEngine();
  if (!DrawDevice || !E || !E->IsSupported()) return;
  MonitorIndex = E->MonitorFromRect(DrawDevice->GetScreenRect());
  T3DMonitorInfo Info{};
  if (!E->GetMonitorInfo(Info, MonitorIndex)) return;
  Renderer = E->CreateRenderer(DrawDevice, {Info, MonitorIndex});
  // A loss ends in ReleaseRenderer, and the next CheckDevice finds no renderer and makes a new
  // one.
  if (Renderer) Renderer->OnLost = MakeMethod<&T3DScreen::LostRenderer>(this);
  PublishReady();
}

void T3DScreen::CheckDevice() {
  if (!DrawDevice) return;
  const TRect NewRect = DeviceRect();
  if (Renderer && DrawSameArea(NewRect, Rect) && DrawDevice->Flag() == MonitorMode) return;
  MonitorMode = DrawDevice->Flag();
  Rect = NewRect;
  // A living renderer only adapts its back buffer and keeps its resources; after a loss everything
  // is made anew.
  if (Renderer)
    Renderer->Resize();
  else
    CreateRenderer();
}

void T3DScreen::ReleaseRenderer() {
  if (Renderer) Renderer->OnLost = nullptr;
  // Other threads stop counting on the renderer before it goes.
  FSharedReady.store(false, std::memory_order_release);
  // Dropped before the events fire, so listeners already see a screen without a renderer. Clearing
  // Ready makes the next BeginDraw renew the shaders.
  Renderer = nullptr;
  Ready = false;
  if (TargetStack) TargetStack->FreeItems();
  FireScreenEvents(Events, 1, 0);
}

void T3DScreen::ReleaseAllDeviceResources() {
  TEnterGuard<TCriticalSection> G(*ObjLock);
  for (int32_t I = 0; I < ObjList->Count(); ++I)
    if (auto* O = static_cast<T3DObject*>(ObjList->Get(I))) O->ReleaseDeviceResource();
}

void T3DScreen::DrawDeviceGone() {
  DrawDevice = nullptr;
  // The messenger calls this from its own Dispose, so the pointer is forgotten here and not
  // released.
  Messenger = nullptr;
}

bool T3DScreen::PublishReady() const {
  const bool Live = Renderer && Renderer->RendererState != 1;
  // Pairs with the acquire load in IsReady. Each query on the owner thread refreshes the flag, so
  // a changed RendererState reaches other threads at the next one.
  FSharedReady.store(Live, std::memory_order_release);
  return Live;
}

bool T3DScreen::IsReady() const {
  // Renderer is this thread's to change: another thread reads what it published.
  if (std::this_thread::get_id() != FOwnerThread) return FSharedReady.load(std::memory_order_acquire);
  return PublishReady();
}

// ---- Frames

void T3DScreen::PushBaseTarget() {
  // The base entry names no surface: popping down to it selects the renderer's default target
  // as it is then. The renderer makes that target again when its device changes size (an
  // offscreen device's texture), also between a push and its pop.
  TargetStack->Add(new TRenderTargetWrapper({0, 0}, nullptr));
}

void T3DScreen::BeginDraw() {
  // Nested calls only count. The level stays raised even when the renderer is not ready, so every
  // BeginDraw needs its EndDraw.
  if (++DrawLevel != 1) return;
  CheckDevice();
  // Ready still holds the last frame's answer, so this branch runs on the first frame of a new or
  // newly usable renderer.
  if (IsReady() && !Ready && Renderer) {
    TEnterGuard<TCriticalSection> G(*ObjLock);
    for (int32_t I = 0; I < ObjList->Count(); ++I) {
      auto* S = dynamic_cast<TShader*>(static_cast<T3DObject*>(ObjList->Get(I)));
      // A prepared operator belongs to an earlier renderer and is replaced; one still waiting for
      // its shader code is kept.
      if (S && (!S->Operator || S->Operator->Prepared)) {
        S->Operator = nullptr;
        S->Operator = Renderer->CreateDrawOperator(S->Code, S->BlendKind, S->ParamCount);
      }
    }
  }
  Ready = IsReady();
  if (!Ready) return;
  Renderer->SetCullNone(true);
  QuadBuffer->Reserve(2, 2);
  AntialiasBuffer->Reserve(18, 2);
  // The stack survives from frame to frame and is empty only for a new renderer, which still needs
  // its transforms: writing the view back unchanged but for the shifts sends them.
  if (TargetStack->Count() == 0) {
    PushBaseTarget();
    T3DViewInfo V;
    GetViewInfo(V);
    V.ShiftX = 0;
    V.ShiftY = 0;
    SetViewInfo(V);
  }
  Renderer->BeginScene();
}

bool T3DScreen::EndDraw(bool DoPresent) {
  VYK_ASSERT(DrawLevel >= 1, "T3DScreen.EndDraw without BeginDraw");
  if (--DrawLevel > 0) return true;
  if (!IsReady()) return false;
  ++FrameCount;
  bool Result = Renderer->EndScene();
  if (DoPresent) {
    const TRect R{0, 0, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
    // When presenting, this answer replaces that of EndScene.
    Result = Present({&R, 1}, 1);
  }
  return Result;
}

bool T3DScreen::Present(std::span<const TRect> Rects, int32_t Count) {
  const T3DPacingClock& C = screen3d_impl::PacingClock();
  // Unsigned subtraction stays right when the millisecond counter wraps round.
  const uint32_t Elapsed = C.Now() - LastPresent;
  if (Elapsed < static_cast<uint32_t>(FrameInterval)) {
    // Sleeps one millisecond short of the interval: with 15 ms and 4 elapsed it waits 10.
    // LastPresent is taken after the present, so time spent inside it does not count towards the
    // next interval.
    const uint32_t Wait = static_cast<uint32_t>(FrameInterval) - Elapsed - 1;
    if (Wait > 0) C.Sleep(Wait);
  }
  const bool Result = Renderer ? Renderer->Present(Rects, Rects, Count) : false;
  LastPresent = C.Now();
  return Result;
}

// ---- View

void T3DScreen::GetViewInfo(T3DViewInfo& V) const { V = {Viewport, Area, Size, Origin, ShiftX, ShiftY}; }

void T3DScreen::SetViewInfo(const T3DViewInfo& V) {
  // Leaves the stored view untouched on failure, and keeps the viewport's extents usable as
  // divisors below.
  if (!IsReady() || DrawRectEmpty(V.Viewport)) return;
  Renderer->SetViewport(V.Viewport, 0, 1);
  Viewport = V.Viewport;
  Area = V.Area;
  Size = V.Size;
  Origin = V.Origin;
  ShiftX = V.ShiftX;
  ShiftY = V.ShiftY;
  const double VW = V.Viewport.Right - V.Viewport.Left, VH = V.Viewport.Bottom - V.Viewport.Top;
  const double VL = V.Viewport.Left, VT = V.Viewport.Top;
  const double AW = static_cast<double>(Area.Right) - Area.Left, AH = static_cast<double>(Area.Bottom) - Area.Top;
  const double SW = Size.X, SH = Size.Y, OX = Origin.X, OY = Origin.Y;
  InvViewportWidth = 1 / VW;
  InvViewportHeight = 1 / VH;
  // Area and Size need non-zero extents, since both end up as divisors. For an 800 wide viewport
  // and Size with Area from 200 to 600, ScaleX is 0.5 and CenterX is 200 + 200 - 200 = 200, so x =
  // 0 lands on 200 and x = 800 on 600.
  ScaleX = AW / SW;
  ScaleY = AH / SH;
  InvScaleX = 1 / ScaleX;
  InvScaleY = 1 / ScaleY;
  CenterX = Area.Left + AW / 2 - VW * ScaleX / 2;
  CenterY = Area.Top + AH / 2 - VH * ScaleY / 2;
  const TFloatPoint PO = Renderer->GetPixelOffset();
  const double PX = PO.X, PY = PO.Y;
  auto F = [](double D) { return static_cast<float>(D); };
  T3DMatrix World = screen3d_impl::IdentityMatrix3D();
  // The matrices take row vectors, with translation in row 3. Leaving offsets aside, x from 0 to
  // VW becomes -1 to 1, and y is negated because clip space points up.
  World.M[0][0] = F(2 / VW);
  World.M[1][1] = F(-2 / VH);
  World.M[2][0] = F(-2 * PX / (VW * VH));
  World.M[2][1] = F(2 * PY / (VH * VH));
  // Together with the 1 in M[3][2], depth becomes 1 + z x DepthScale / SH. Points at z = 0 get 1
  // and keep their size; with SH = 600, z near 1039 gives 2 and halves it.
  World.M[2][2] = F(DepthScale / SH);
  World.M[3][0] = F(-2 * PX / VW - 2 * (VL - OX) / VW - 1);
  World.M[3][1] = F(2 * (VT - OY) / VH + 2 * PY / VH + 1);
  World.M[3][2] = 1;
  T3DMatrix View = screen3d_impl::IdentityMatrix3D();
  // This term is multiplied by that depth, so it survives the perspective divide as a constant
  // offset; it turns scaling about the viewport's centre into x x ScaleX + CenterX.
  View.M[2][0] = F(2 * CenterX * InvViewportWidth * InvScaleX + 1 - InvScaleX);
  View.M[2][1] = F(InvScaleY - 1 - 2 * CenterY * InvViewportHeight * InvScaleY);
  View.M[3][0] = F(ShiftX);
  View.M[3][1] = F(-ShiftY);
  T3DMatrix Proj = screen3d_impl::IdentityMatrix3D();
  Proj.M[0][0] = F(ScaleX);
  Proj.M[1][1] = F(ScaleY);
  // Copies depth into w for the perspective divide. With -0.01 in M[3][2] the stored depth is 1 -
  // 0.01 / w, so z = 0 gives 0.99 and the near limit lies at w = 0.01.
  Proj.M[2][3] = 1;
  Proj.M[3][2] = -0.01f;
  Proj.M[3][3] = 0;
  Renderer->SetTransform(trWorld, World);
  Renderer->SetTransform(trView, View);
  Renderer->SetTransform(trProjection, Proj);
}

void T3DScreen::GetTargetRect(TRect& R) {
  R = {0, 0, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
  if (!IsReady()) return;
  if (T3DSurface* S = Renderer->GetRenderTarget()) {
    const TPoint Sz = S->GetSize();
    // Screen coordinates: a 256 x 128 target placed at (100, 50) gives (100, 50, 356, 178).
    R = {TargetOffset.X, TargetOffset.Y, TargetOffset.X + Sz.X, TargetOffset.Y + Sz.Y};
  }
}

// ---- Render targets

void T3DScreen::SetRenderTarget(T3DTexture* Texture, int32_t X, int32_t Y, bool Flag) {
  if (!IsReady()) return;
  if (TargetStack->Count() == 0) PushBaseTarget();
  if (Texture) {
    TargetOffset = {X, Y};
    T3DSurface* S = Texture->GetSurface(0);
    TargetStack->Add(new TRenderTargetWrapper(TargetOffset, S));
    Renderer->SetRenderTarget(S, Flag);
  } else {
    // The base entry is never popped, so a surplus call with a nil texture just selects the
    // default target again.
    if (TargetStack->Count() > 1) {
      TRefObject* Top = TargetStack->Get(TargetStack->Count() - 1);
      VYK_ASSERT(dynamic_cast<TRenderTargetWrapper*>(Top) != nullptr,
                 "T3DScreen.SetRenderTarget: a foreign entry on the target stack");
      TargetStack->Delete(TargetStack->Count() - 1);
      RefRelease(Top);
    }
    auto* W = dynamic_cast<TRenderTargetWrapper*>(TargetStack->Get(TargetStack->Count() - 1));
    VYK_ASSERT(W != nullptr, "T3DScreen.SetRenderTarget: a foreign entry on the target stack");
    Renderer->SetRenderTarget(W->Surface, true);
    TargetOffset = W->Offset;
  }
  TRect R;
  GetTargetRect(R);
  T3DViewInfo V;
  GetViewInfo(V);
  // Back to the target's own coordinates, so (100, 50, 356, 178) becomes (0, 0, 256, 128). Area,
  // Size and Origin carry over from the view before.
  V.Viewport = {R.Left - TargetOffset.X, R.Top - TargetOffset.Y, R.Right - TargetOffset.X, R.Bottom - TargetOffset.Y};
  V.ShiftX = 0;
  V.ShiftY = 0;
  SetViewInfo(V);
}

void T3DScreen::SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) {
  if (!IsReady()) return;
  VYK_ASSERT(Count >= 1 && static_cast<std::size_t>(Count) <= Surfaces.size(),
             "T3DScreen.SetRenderTargets: wrong count of targets");
  // One entry stands for the whole set, so a single SetRenderTarget with a nil texture ends it.
  // The base entry must already be there, as after BeginDraw; TargetOffset and the view stay
  // unchanged.
  TargetStack->Add(new TRenderTargetWrapper({0, 0}, Surfaces[0]));
  Renderer->SetRenderTargets(Surfaces, Count);
}

// ---- Clearing

void T3DScreen::Clear(uint32_t Color, bool ClearDepth) {
  if (!IsReady()) return;
  // Reaches one pixel past each edge of the screen's area; depth 1 is the far end of the
  // viewport's range.
  const TRect R{-1, -1, Rect.Right - Rect.Left + 1, Rect.Bottom - Rect.Top + 1};
  Renderer->Clear({&R, 1}, 1, Color, 1.0f, ClearDepth ? 3 : 1);
}

void T3DScreen::ClearRect(uint32_t Color, const TRect& R) {
  if (!IsReady()) return;
  Renderer->Clear({&R, 1}, 1, Color, 0.0f, 1);
}

// ---- Shader cache

TShader* T3DScreen::GetBatchShader(uint8_t Kind, std::span<T3DTexture* const> Textures, int32_t Count) {
  struct TRow {
    uint8_t Shader;
    uint8_t Blend;
  };
  // Slots 0 to 2 serve kinds 7, 5 and 1 with premultiplied textures, 3 to 5 the same kinds
  // without, and 6 the untextured kind. Kind 5 with a premultiplied texture takes slot 1,
  // bpsPremulAlpha with blend 1; otherwise slot 4.
  static constexpr TRow Rows[7] = {{bpsPremulColor, 1},  {bpsPremulAlpha, 1},  {bpsPremulColor, 1},
                                   {bpsTextureColor, 0}, {bpsTextureAlpha, 0}, {bpsTextureColor, 0},
                                   {bpsColor, 0}};
  // The first texture alone decides for the batch, so textures drawn together should agree on
  // premultiplication.
  const bool Premul = Count > 0 && !Textures.empty() && Textures[0] && Textures[0]->Premultiplied;
  int Slot;
  switch (Kind) {
    case 7: Slot = Premul ? 0 : 3; break;
    case 5: Slot = Premul ? 1 : 4; break;
    case 1: Slot = Premul ? 2 : 5; break;
    case 6: Slot = 6; break;
    default: return nullptr;
  }
  // Made on first use and owned by the cache; callers get a borrowed pointer that lasts until the
  // screen is disposed.
  if (!Shaders[Slot])
    Shaders[Slot] = TRef<TShader>(new TShader(this, TByteString::FromString(Builtin3DPixelShaders[Rows[Slot].Shader]),
                                              Rows[Slot].Blend, 1));
  return Shaders[Slot].Get();
}
