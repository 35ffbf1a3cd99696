#pragma once
// The scene drawer: draws a tree of draw items on a 3D screen once per frame, and owns what
// that takes (the scene's shaders, the GPU filters, the pooled targets, the transition
// effecter, the texture source, the shader stack and the views of the passes).
#include <cstdint>

#include "device3d/Screen3D.h"
#include "foundation/FloatTypes.h"
#include "foundation/List.h"
#include "foundation/Locks.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"

class TBlurFilter;
class TBoxAntialiaser;
class TCustom3DEffecter;
class TDirectionBlurFilter;
class TDrawItem;
class TNormalMapEnlargeFilter;
class TRenderTargetManager;
class TRenderTargetTexture;
class TShader;
class TTextureSource;
struct TDrawBoxParams;
// Video frames.
class T3DYUV;
class TYUVImage;
struct TDrawVideoParams;

// Draws draw items on one screen; made by the viewer, then CreateShaders once.
class T3DDrawer : public TRefObject {
 public:
  // Transparent black: the colour pooled targets are cleared to.
  static constexpr uint32_t ClearColor = 0x00000000;

  explicit T3DDrawer(T3DScreen* Screen);
  void Dispose() override;

  // Under Lock: makes every missing shader and filter, then UpdateTargets.
  void CreateShaders();
  // Screen rectangle, camera, pools sized to the screen, filters' pools, the effecter's area
  // and clip. Also the first step of every frame.
  void UpdateTargets();

  // The screen is set and ready.
  bool IsDeviceReady() const;
  // The engine's API kind for the screen's monitor (0 without an engine).
  uint8_t GetApiKind() const;
  void ClearRect(uint32_t Color, const TRect& R);
  // View.Area with each coordinate rounded to the nearest integer, halves to even.
  TRect GetViewRect() const;
  // The view being drawn.
  const T3DViewInfo& GetCurrentView() const { return View; }
  // Set while the two slides of an effect slide are captured: slides draw their foreground only.
  bool ForegroundOnly() const { return SlideCapture; }

  // Writes a pixel-for-pixel view of the whole screen rect, placed at O, to the screen.
  void SetView2D(const TFloatPoint& O);
  // Writes a pixel-for-pixel view of R, placed at O, to the screen.
  void SetViewFromRect(const TFloatRect& R, const TFloatPoint& O);
  // Screen pixels per unit of the current view; 1.0 when its size has no width.
  double GetScale() const;

  // Makes Shader's operator current and stacks it; nil pops and restores the one below.
  void PushShader(TShader* Shader);
  // While a blur pass records (InEffect), widens DirtyRect by the projected quad; content
  // nearer than the image plane widens it toward the screen edges.
  void TrackDirty(const T3DPoint& P0, const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3);
  // TrackDirty of the corners of Src laid on the plane.
  void TrackQuad(const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX, const T3DPoint& AxisY,
                 const TFloatRect& Src);

  // A box of P.Size on the plane (the local point (u, v) lands at Origin + AxisX (u - Anchor.X)
  // + AxisY (v - Anchor.Y)), filled by P.Mode; antialiased or graded boxes go through the
  // white texture.
  void DrawBox(const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX, const T3DPoint& AxisY,
               const TDrawBoxParams& P);
  // Four solid bars inside a box of Size, only the outer edges antialiased.
  void DrawBorder(const T3DBasis& Plane, const TFloatPoint& Anchor, const TFloatPoint& Thickness,
                  const TFloatPoint& Size, uint32_t Color, float Opacity, bool Antialias);
  // The flat parallelogram P0, P1, P2 (P1 - P0 and P2 - P0 its sides) in one colour.
  void DrawParallelogram(const TFloatPoint& P0, const TFloatPoint& P1, const TFloatPoint& P2, uint32_t Color);
  // Clears the screen outside the view rectangle to Color, opaque.
  void FillOutsideView(TFColor Color);

  // ---- Video frames.
  // A video image on the drawer's screen, registered in YUVImages until it is disposed.
  TRef<T3DYUV> CreateYUVImage(int32_t Width, int32_t Height, bool RGBA);
  // The image's OnDispose: forgets it.
  void RemoveYUVImage(T3DYUV* Sender);
  // Draws the Src part of Image's frame on the plane (placed as for DrawBox): the Y, U, V
  // planes through the video shaders, else the RGBA plane (graded when asked), else the grey
  // plane. Image must be a T3DYUV and Src must not be empty (assertions).
  void DrawVideo(TYUVImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                 const T3DPoint& AxisY, const TDrawVideoParams& P);
  // Dispose: every registered image lets go of its textures (waiting for its locks).
  void ReleaseYUVImages();
  // The T3DYUV images made by CreateYUVImage (not counted).
  TRef<TList> YUVImages{new TList};

  TRef<TCriticalSection> Lock;
  T3DScreen* Screen;  // not owned
  TRef<TRenderTargetManager> GroupPool;
  TRef<TRenderTargetManager> HighPrecisionPool;
  TRef<TTextureSource> TextureSource;
  TRef<TBoxAntialiaser> BoxAntialiaser;  // made on first use
  T3DViewInfo View{};
  T3DViewInfo SharpenView{}, BlurView{}, MotionView{}, PendingView{};
  TFloatPoint MaskScale{0, 0};
  double ContentScaleX = 1.0, ContentScaleY = 1.0;
  int32_t DrawDepth = 0;
  bool InEffect = false;
  T3DPoint Camera{0, 0, 0};
  TRef<TCustom3DEffecter> Effecter;
  TRef<TDrawItem> PendingItem;
  TRef<TRenderTargetTexture> SharpenTarget, GroupTarget;
  TRef<TShader> UnsharpShader, ColorGradingShader, ColorGradePremShader, ColorGradeVideoShader,
      ColorGradeDeinterShader, ColorGradeChromakeyShader, ColorGradeChromaDeinterShader, ColorGradeLinearShader,
      ColorGradeLinearPremShader, MotionBlurShader, Premul4Shader, Premul3Shader, HeightmapShader, NormalmapShader;
  TRef<TBlurFilter> BlurFilter;
  TRef<TDirectionBlurFilter> DirectionBlurFilter;
  TRef<TNormalMapEnlargeFilter> NormalMapFilter;
  TRect ScreenRect{0, 0, 0, 0};
  TRect DirtyRect{0, 0, 0, 0};
  bool SlideCapture = false;
  TRef<TRenderTargetTexture> MotionTarget, AccumTarget;
  TRef<TList> ShaderStack;
  bool CaptureMode = false;
  // Set by the viewer (0 at creation; 1 the exact-frame mode video objects read). The drawer
  // does not read it.
  uint8_t Mode = 0;
};
