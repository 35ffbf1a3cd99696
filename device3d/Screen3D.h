#pragma once
// The 3D screen: the drawing context bound to one draw device, with its renderer, frames and
// pacing, view, render-target stack, clearing, batches, shader cache, objects and events.
#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "device3d/Device3DTypes.h"
#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "device3d/Renderer3D.h"
#include "device3d/Texture3D.h"
#include "foundation/FloatTypes.h"
#include "foundation/List.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"

class TCustomTexture;
class TDeviceKilledMessenger;
class TScreenEvent;
class TShader;
class TVertexBuffer;

// The view as the scene drawer writes and reads it.
struct T3DViewInfo {
  TRect Viewport;
  TFloatRect Area;
  TFloatPoint Size;
  TFloatPoint Origin;
  double ShiftX;
  double ShiftY;
};

// A 4 x 4 grid of points (5, 6, 9, 10 the quad's corners, the rest a ring one pixel outside)
// with their pixel texture coordinates.
struct TAntialiasQuad {
  T3DPoint Points[16];
  TFloatPoint TexCoords[16];
};

// The drawing context of one draw device.
class T3DScreen : public TRefObject {
 public:
  T3DScreen();
  void Dispose() override;

  // Life and binding.
  void SetDrawDevice(TDrawDevice* Device);
  void CreateRenderer();
  void CheckDevice();
  void ReleaseRenderer();
  void ReleaseAllDeviceResources();
  void DrawDeviceGone();
  // The renderer exists and can be used. On the thread that made the screen (the GUI thread,
  // which alone creates and releases the renderer) its live state; on any other thread (a
  // slide loader preloading) the state as the screen's thread last saw it.
  bool IsReady() const;

  // Frames (nestable).
  void BeginDraw();
  bool EndDraw(bool DoPresent);
  bool Present(std::span<const TRect> Rects, int32_t Count);

  // View.
  void GetViewInfo(T3DViewInfo& V) const;
  void SetViewInfo(const T3DViewInfo& V);
  void GetTargetRect(TRect& R);

  // Render targets.
  void SetRenderTarget(T3DTexture* Texture, int32_t X, int32_t Y, bool Flag);
  void SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count);

  // Clearing.
  void Clear(uint32_t Color, bool ClearDepth);
  void ClearRect(uint32_t Color, const TRect& R);

  // The cached shader of a batch kind (1, 5, 6, 7; nil for any other).
  TShader* GetBatchShader(uint8_t Kind, std::span<T3DTexture* const> Textures, int32_t Count);

  // Quads.
  void FillColoredQuad(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4, uint32_t C1,
                       uint32_t C2, uint32_t C3, uint32_t C4);
  void DrawColoredQuad(std::span<TCustomTexture* const> Textures, int32_t Count, const T3DPoint& Pos,
                       const TFloatPoint& Origin, const T3DPoint& AxisX, const T3DPoint& AxisY,
                       std::span<const TFloatRect> SrcRects, uint32_t C1, uint32_t C2, uint32_t C3, uint32_t C4);
  void DrawTexture(TCustomTexture* Texture, const T3DPoint& Pos, const TFloatPoint& Origin, const T3DPoint& AxisX,
                   const T3DPoint& AxisY, const TFloatRect& SrcRect);
  // Flags: 1 left, 2 top, 4 right, 8 bottom edge.
  void PrepareAntialiasedQuad(TAntialiasQuad& Quad, const T3DBasis& Plane, const TFloatPoint& Origin,
                              const T3DPoint& Camera, const TFloatRect& SrcRect, uint8_t Flags) const;
  void DrawAntialiasedQuad(std::span<TCustomTexture* const> Textures, int32_t Count, const TAntialiasQuad& Quad,
                           uint32_t CTL, uint32_t CTR, uint32_t CBL, uint32_t CBR, uint8_t Flags);

  TRef<T3DRenderer> Renderer;
  TDrawDevice* DrawDevice = nullptr;
  TRect Rect{0, 0, 0, 0};
  double InvViewportWidth = 0, InvViewportHeight = 0;
  uint8_t MonitorMode = 0;
  int32_t MonitorIndex = 0;
  TPoint TargetOffset{0, 0};
  TRef<TVertexBuffer> AntialiasBuffer;
  TRef<TVertexBuffer> QuadBuffer;
  TRef<TList> TargetStack;
  // Owned by the draw device's owned objects (its one reference).
  TDeviceKilledMessenger* Messenger = nullptr;
  TRect Viewport{0, 0, 0, 0};
  TFloatRect Area{0, 0, 0, 0};
  TFloatPoint Size{0, 0};
  TFloatPoint Origin{0, 0};
  double CenterX = 0, CenterY = 0, ScaleX = 1, ScaleY = 1, InvScaleX = 1, InvScaleY = 1;
  double ShiftX = 0, ShiftY = 0;
  bool Ready = false;
  TScreenEvent* Events = nullptr;
  int32_t DrawLevel = 0;
  int32_t FrameInterval = 15;
  // The pacing clock's time when the last present ended.
  uint32_t LastPresent = 0;
  TRef<TShader> Shaders[7];
  // Frames drawn; read by other threads too (tile reuse).
  std::atomic<int32_t> FrameCount{0};
  TRef<TList> ObjList;
  TRef<TCriticalSection> ObjLock;

 private:
  void LostRenderer(TRefObject*) { ReleaseRenderer(); }
  // The live state, kept for other threads.
  bool PublishReady() const;
  TRect DeviceRect() const;
  void PushBaseTarget();
  uint32_t GridColor(int32_t Index, uint32_t CTL, uint32_t CTR, uint32_t CBL, uint32_t CBR) const;
  void DrawGridTriangle(const TAntialiasQuad& Quad, int32_t A, int32_t B, int32_t C, uint32_t CA, uint32_t CB,
                        uint32_t CC, int32_t Count);
  void DrawGridQuad(const TAntialiasQuad& Quad, int32_t A, int32_t B, int32_t C, int32_t D, uint32_t CTL,
                    uint32_t CTR, uint32_t CBL, uint32_t CBR, int32_t Count);

  const std::thread::id FOwnerThread = std::this_thread::get_id();
  mutable std::atomic<bool> FSharedReady{false};
};

// A render target on the screen's stack and where it sits in screen coordinates; the stack's
// first entry, the renderer's default target, has no surface.
class TRenderTargetWrapper : public TRefObject {
 public:
  TRenderTargetWrapper(const TPoint& Offset, T3DSurface* Surface) : Offset(Offset), Surface(Surface) {}
  TPoint Offset;
  T3DSurface* Surface;
};

// A listener on a screen's chain, told when the renderer goes (code 1).
class TScreenEvent : public TRefObject {
 public:
  using TOnEvent = TMethod<void(T3DScreen* Sender, int32_t Code, intptr_t Param)>;
  // Put at the head of the screen's chain.
  explicit TScreenEvent(T3DScreen* Screen);
  // Unlinks itself while it has a screen.
  void Dispose() override;
  virtual void Notify(int32_t Code, intptr_t Param);

  T3DScreen* Screen;
  TScreenEvent* Next = nullptr;
  TOnEvent OnEvent;
};

// Notifies First and its successors, stopping at the first one without a screen.
void FireScreenEvents(TScreenEvent* First, int32_t Code, intptr_t Param);
// The rectangle of the monitor with the largest overlap with R (the first of equal ones, the
// first monitor when none overlaps).
TRect MonitorRectFor(const TRect& R);
// The process's engine, made through Create3DEngine on first use; nil without a 3D module.
T3DEngine* Get3DEngine();
// Releases the engine (module end; tests).
void Release3DEngine();
// tan 30 degrees.
extern const double DepthScale;

// The frame interval for a refresh rate: below 1 counts as 60; up to 60 gives 15 ms; above,
// 1000 div r - 1, at least 1.
int32_t FrameIntervalFor(int32_t RefreshRate);
// The clock and the sleep frames are paced with; tests install a fake pair.
struct T3DPacingClock {
  uint32_t (*Now)();
  void (*Sleep)(uint32_t Ms);
};
// Installs Clock (nil fields: MillisSinceStart and SysSleep); returns the previous pair.
T3DPacingClock Set3DPacingClock(T3DPacingClock Clock);
// The pacing clock's time now: the clock of T3DScreen::LastPresent.
uint32_t Read3DPacingClock();

// Projection: where the line from Camera through P (depth scaled by K) meets Z = 0.
TFloatPoint ProjectPoint(const T3DPoint& P, const T3DPoint& Camera, double K);
// The point of Plane that projects to S; Camera.Z = 0 is an assertion failure.
void ScreenPointToPlane(T3DPoint& P, const TFloatPoint& S, const T3DBasis& Plane, const T3DPoint& Camera, double K);
// True when the plane faces away from the camera.
bool PointBehindPlane(const T3DBasis& Plane, const T3DPoint& Camera);
// True when U or V is (nearly) zero or the two are nearly parallel.
bool EdgesNearlyParallel(const TFlatVector& U, const TFlatVector& V);
