#pragma once
// The scene drawer: draws a tree of draw items on a 3D screen once per frame, and owns what
// that takes (the scene's shaders, the GPU filters, the pooled targets, the transition
// effecter, the texture source, the shader stack and the views of the passes).
#include <cstdint>
#include <mutex>

#include "device3d/Screen3D.h"
#include "foundation/FloatTypes.h"
#include "foundation/List.h"
#include "foundation/Locks.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"
#include "scene/YUVImageList.h"

class TBitmap;
class TBlurFilter;
class TBoxAntialiaser;
class TCustom3DEffecter;
class TDirectionBlurFilter;
class TDrawItem;
class TEffController;
class TImage;
class TVykFilter;
class TNormalMapEnlargeFilter;
class TRenderTargetManager;
class TRenderTargetTexture;
class TShader;
class TTextureSource;
struct TDrawBoxParams;
struct TDrawImageParams;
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
  // The extent (ScreenRect), camera, pools sized to the extent, filters' pools, the effecter's
  // area and clip (the view's area). Also the first step of every frame.
  void UpdateTargets();
  // The effecter's area and clip become R (its targets given back first when the area moves).
  void SetEffectArea(const TRect& R);

  // The screen is set and ready.
  bool IsDeviceReady() const;
  // The engine's API kind for the screen's monitor (0 without an engine).
  uint8_t GetApiKind() const;
  void ClearRect(uint32_t Color, const TRect& R);
  // View.Area with each coordinate rounded to the nearest integer, halves to even.
  TRect GetViewRect() const;
  // The rectangle of the frame's own view (the slides' rectangle in it), as the drawer's owner
  // gave it last; empty before. Any thread: a slide preloaded on a loader thread makes its
  // transition for it, while the view itself changes with every item the GUI thread draws.
  TRect FrameViewRect() const;
  void SetFrameViewRect(const TRect& R);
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

  // ---- Masks, motion blur, offscreen slides and transitions
  // Content shown through Stencil: Mode <= 0 uses the stencil's brightness as the mask, Mode
  // > 0 reads it as a normal map that displaces the content by Scale. Opacity in percent.
  // Pattern (may be nil) is tiled under the content. Nothing without a 3D API.
  void DrawMasked(TDrawItem* Stencil, TDrawItem* Content, TImage* Pattern, double Opacity, int32_t Mode,
                  const TFloatPoint& Scale);
  // Motion blur of one frame: Begin, then per sub-frame draw and Accumulate, then End, which
  // draws the accumulated frame in a 2D view of the screen.
  void BeginMotionBlur();
  // Accumulation := (accumulation + sub-frame x Weight) x Scale.
  void AccumulateMotionBlur(double Weight, double Scale);
  void EndMotionBlur();
  // A cleared group target everything is drawn into until EndOffscreen; DrawOffscreen
  // composites it with Opacity (0..255) and gives it back to its pool.
  TRef<TRenderTargetTexture> BeginOffscreen();
  void EndOffscreen();
  void DrawOffscreen(TRenderTargetTexture* Target, uint8_t Opacity, const T3DViewInfo& View);
  // One frame of the transition Holder from Outgoing (drawn in View) to Incoming (of
  // IncomingSize, centred in View's viewport); a nil Holder draws Outgoing alone.
  void DrawTransition(TDrawItem* Outgoing, TDrawItem* Incoming, TVykFilter* Holder, const T3DViewInfo& View,
                      const TFloatPoint& IncomingSize);
  // Renders Item into the effecter's target and answers the tile controller that draws it.
  TEffController* DrawIn3D(TDrawItem* Item, bool ExtendEdges, const T3DViewInfo& View);
  // Draws PendingItem in PendingView: the effecter's render callback.
  void DrawPending();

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

  // Draw items and the effect passes around them. Every pass gives back on every path what
  // it took (targets pushed, pooled targets, shaders, the view and the camera), also when an
  // item throws, and then lets the exception go on.
  // Draws Item with its effects into AView; true when drawn (at the outermost level: the
  // frame was ended). The view and the camera are restored afterwards.
  bool DrawItem(TDrawItem* Item, const T3DViewInfo& AView);
  // The effect chain: a blur or sharpening pass, else an opacity or colour group, else the
  // content alone.
  bool DrawItemWithEffects(TDrawItem* Item);
  // The item's own drawing; the outermost call opens and ends the frame and then calls the
  // item's AfterDraw, also when drawing threw.
  bool DrawItemContent(TDrawItem* Item);
  // Draws Item into a pooled target and blurs it into the current target with the filter of
  // its blur mode.
  void BlurItem(TDrawItem* Item, double Radius);
  // Opens a sharpening pass: what follows is drawn into a pooled target.
  void BeginSharpen();
  // Draws the pass's target sharpened by Amount into the target below and gives it back.
  void EndSharpen(float Amount);
  // Opens a blur over everything drawn until EndBlurGroup; ignored while one is open.
  void BeginBlurGroup();
  // Blurs the group's target by Radius into the target below (over the whole screen or the
  // view's area) and gives it back; nothing without an open group.
  void EndBlurGroup(float Radius, bool WholeScreen);
  // The frame drawn in capture mode as an "R8G8B8" image of the screen's size; nil unless a
  // frame was captured and could be read. Gives the capture target back.
  TRef<TImage> CaptureToImage();
  // Reads the frame drawn in capture mode into Bitmap; false outside capture mode, before
  // such a frame, without a renderer or when reading failed.
  bool ReadBack(TBitmap* Bitmap);
  // In capture mode, at the start of a frame: pushes the capture target (made again for a new
  // screen size) and clears it; false when there is none.
  bool PushCaptureTarget();
  // Close a sharpening pass or a blur group left open by an item that threw: the target is
  // popped (when on top), given back and the pass's saved view restored; nothing is drawn.
  void AbandonSharpen();
  void AbandonBlurGroup();

  // Images. Image on the plane (as DrawBox's), drawn from the texture attached to it (at the
  // content scale) or else from the cached tile set of mip level P.Level, which covers the
  // area of level 0; nothing when the image has no tile set.
  void DrawImage(TImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                 const T3DPoint& AxisY, const TDrawImageParams& P);
  // Makes and fills the tiles DrawImage will draw Image with. Makes no GL call (the device
  // textures get their pixels on the GUI thread before the first draw), so the slide loader
  // thread calls it.
  void PreloadImage(TImage* Image, const TDrawImageParams& P);

  // ---- Video frames.
  // A video image on the drawer's screen, registered in YUVImages until it is disposed.
  TRef<T3DYUV> CreateYUVImage(int32_t Width, int32_t Height, bool RGBA);
  // Draws the Src part of Image's frame on the plane (placed as for DrawBox): the Y, U, V
  // planes through the video shaders, else the RGBA plane (graded when asked), else the grey
  // plane. Image must be a T3DYUV and Src must not be empty (assertions).
  void DrawVideo(TYUVImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                 const T3DPoint& AxisY, const TDrawVideoParams& P);
  // Dispose: every registered image lets go of its textures (waiting for its locks).
  void ReleaseYUVImages();
  // The T3DYUV images made by CreateYUVImage.
  TRef<TYUVImageList> YUVImages{new TYUVImageList};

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
  // FrameViewRect's, guarded by FrameViewLock.
  mutable std::mutex FrameViewLock;
  TRect FrameView{0, 0, 0, 0};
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
  // (0, 0) and the larger of the screen's and the view area's width and height, as the frame
  // began: what offscreen passes hold, on the screen or in a transition's capture of the show.
  TRect ScreenRect{0, 0, 0, 0};
  TRect DirtyRect{0, 0, 0, 0};
  bool SlideCapture = false;
  TRef<TRenderTargetTexture> MotionTarget, AccumTarget;
  TRef<TList> ShaderStack;
  bool CaptureMode = false;
  // What a frame drawn in capture mode goes into, in place of the back buffer: a window's back
  // buffer cannot be read, and the capture leaves the frame on screen as it was.
  TRef<T3DTexture> CaptureTarget;
  // Set by the viewer (0 at creation; 1 the exact-frame mode video objects read). The drawer
  // does not read it.
  uint8_t Mode = 0;
};
