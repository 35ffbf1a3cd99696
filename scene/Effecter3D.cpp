/*
 * Renders the images of a transition into targets and batches the filters' triangles that draw
 * from them. SetRect sizes the own pool and lays the grid, AcquireTargets takes the targets,
 * RenderToTarget or RenderItem fills them through a callback, and ReleaseTargets hands them back.
 * The controller creates tiles, which borrow one of the effecter's two vertex buffers in
 * BeginDraw, add triangles and flush in EndDraw. Rect is the shared reference: the tiles count
 * texture coordinates from its corner.
 */
#include "scene/Effecter3D.h"

#include <algorithm>
#include <bit>

#include "device3d/Renderer3D.h"
#include "device3d/Screen3D.h"
#include "device3d/Texture3D.h"
#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"
#include "foundation/FloatTypes.h"
#include "foundation/ScopeGuard.h"
#include "imaging/Colors.h"
#include "scene/RenderTargetPool.h"

namespace {
namespace effecter3d_impl {

constexpr int32_t ScratchSize = 256;
constexpr std::size_t PiecesPerFlush = 20;

// Leaves the render target pushed by a pass, whichever way the pass ends.
auto PopTargetGuard(T3DScreen* S) {
  // S is captured by value because the guard outlives this function. The caller must keep the
  // result in a named variable, since a temporary would leave the target at once.
  auto Pop = [S] { S->SetRenderTarget(nullptr, 0, 0, true); };
  return TScopeGuard<decltype(Pop)>(Pop, "T3DEffecter: leaving a render target");
}

// White with the triangle's opacity (taken modulo 256).
uint32_t Effecter3DVertexColor(double Alpha) {
  return MakeARGB(255, 255, 255, TruncToInt32(Alpha) & 255);
}

// A grey of the given shade, clamped to 0..255 so that a shade just below 0 gives black.
uint32_t Effecter3DGrey(double Shade) {
  const int32_t G = TruncToInt32(std::clamp(Shade, 0.0, 255.0));
  return MakeARGB(G, G, G, 255);
}

// The colour's bytes are taken over in their memory order; the cast compiles only while TFColorA
// is as large as uint32_t.
uint32_t Effecter3DArgb(const TFColorA& C) { return std::bit_cast<uint32_t>(C); }

}  // namespace effecter3d_impl
}  // namespace

std::vector<std::vector<TCopyPiece>> PlanCopyRegion(int32_t SrcX, int32_t SrcY, int32_t W, int32_t H, int32_t DstX,
                                                    int32_t DstY) {
  using effecter3d_impl::PiecesPerFlush;
  using effecter3d_impl::ScratchSize;
  std::vector<std::vector<TCopyPiece>> Flushes;
  std::vector<TCopyPiece> Pending;
  // FW and FH are the free width and height left in the scratch texture. The free part always
  // reaches its bottom-right corner, so the next piece goes to (256 - FW, 256 - FH).
  int32_t FW = ScratchSize, FH = ScratchSize;
  auto Flush = [&] {
    // Skipping an empty list keeps the closing Flush from adding a flush without pieces, as for a
    // copy of no width. The clear afterwards puts the moved-from vector into a known state.
    if (!Pending.empty()) Flushes.push_back(std::move(Pending));
    Pending.clear();
    FW = FH = ScratchSize;
  };
  for (int32_t Y = 0; Y < H; Y += ScratchSize) {
    const int32_t PH = std::min(H - Y, ScratchSize);
    for (int32_t X = 0; X < W; X += ScratchSize) {
      const int32_t PW = std::min(W - X, ScratchSize);
      // No piece is larger than 256 x 256, so after a flush it is certain to fit.
      if (PW > FW || PH > FH) Flush();
      const int32_t SX = ScratchSize - FW, SY = ScratchSize - FH;
      Pending.push_back({{SrcX + X, SrcY + Y, SrcX + X + PW, SrcY + Y + PH},
                         {SX, SY, SX + PW, SY + PH},
                         {DstX + X, DstY + Y, DstX + X + PW, DstY + Y + PH}});
      // A tall piece uses up a whole column of the free part, any other a whole row, so pieces of
      // one flush never overlap. A copy of 1 x 600 gives pieces 256, 256 and 88 high at scratch
      // columns 0, 1 and 2, all in one flush. A full 256 x 256 piece leaves FH at 0 and forces a
      // flush before the next.
      if (PH > PW)
        FW -= PW;
      else
        FH -= PH;
      if (Pending.size() >= PiecesPerFlush) Flush();
    }
  }
  Flush();
  return Flushes;
}

// ---- TCustom3DEffecter

TCustom3DEffecter::TCustom3DEffecter(T3DScreen* AScreen, TRenderTargetManager* ASharedPool)
    : Screen(AScreen), SharedPool(ShareRef(ASharedPool)) {
  VYK_ASSERT(Screen != nullptr, "TCustom3DEffecter: no screen");
  OwnPool = MakeRef<TRenderTargetManager>(false, false, false);
  // The screen's size serves until SetRect gives the pool the size of the transition's area.
  OwnPool->SetSize({Screen->Rect.Right - Screen->Rect.Left, Screen->Rect.Bottom - Screen->Rect.Top});
  TexturedBuffer = MakeRef<TVertexBuffer>(Screen);
  ColorBuffer = MakeRef<TVertexBuffer>(Screen);
  Controller = MakeRef<T3DTriController>(this);
}

void TCustom3DEffecter::Dispose() {
  // Targets go back first, while this object still holds its references to both pools.
  ReleaseTargets();
  TexturedBuffer = nullptr;
  ColorBuffer = nullptr;
  Scratch = nullptr;
  // The controller is reference counted and may outlive this object; clearing its raw pointer
  // makes a later GetClipRect assert instead of reading a disposed effecter.
  if (Controller) Controller->Effecter = nullptr;
  Controller = nullptr;
  OwnPool = nullptr;
  SharedPool = nullptr;
  TRefObject::Dispose();
}

void TCustom3DEffecter::SetRect(const TRect& R) {
  // AcquireTargets keeps a target that is already held, so the size has to be set before
  // acquiring.
  OwnPool->SetSize({R.Right - R.Left, R.Bottom - R.Top});
  Rect = R;
  // Two bounds on each axis describe a single cell; the filters see the area in these coordinates,
  // not from zero.
  const float XB[2] = {static_cast<float>(R.Left), static_cast<float>(R.Right)};
  const float YB[2] = {static_cast<float>(R.Top), static_cast<float>(R.Bottom)};
  Controller->SetGrid(XB, YB);
}

void TCustom3DEffecter::SetClipRect(const TRect& R) { ClipRect = R; }

void TCustom3DEffecter::AcquireTargets(bool Pair) {
  if (Pair) {
    VYK_ASSERT(SharedPool != nullptr, "TCustom3DEffecter.AcquireTargets: no shared pool");
    // A target already held is kept, so repeated calls take nothing more from the pool.
    if (!TargetA) TargetA = SharedPool->Acquire(Screen);
    if (!TargetB) TargetB = SharedPool->Acquire(Screen);
  } else if (!TargetA) {
    TargetA = OwnPool->Acquire(Screen);
  }
}

void TCustom3DEffecter::ReleaseTargets() {
  for (TRef<TRenderTargetTexture>* T : {&TargetA, &TargetB}) {
    // The member is emptied before the pool is called, so the effecter keeps no reference to a
    // target it has given back.
    TRef<TRenderTargetTexture> Held = std::move(*T);
    *T = nullptr;
    if (!Held) continue;
    // The owner must be read before Held is moved away. A target without an owner is simply
    // dropped when Held goes out of scope.
    TRef<TRenderTargetManager> Pool = Held->Owner;
    if (Pool) Pool->Release(std::move(Held));
  }
}

TRenderTargetTexture* TCustom3DEffecter::GetTarget(int32_t Index) {
  if (Index == 0) return TargetA.Get();
  if (Index == 1) return TargetB.Get();
  VYK_FAIL("TCustom3DEffecter.GetTarget: no target of that index");
}

// Only RenderToTarget looks at UseB; RenderItem and GetBuffer work with TargetA whatever it says.
// ReleaseTargets does not reset it.
void TCustom3DEffecter::ToggleTarget() { UseB = !UseB; }

TRect TCustom3DEffecter::ClipOfArea(TRenderTargetTexture* Target) const {
  // The area takes the target's size, not Rect's right and bottom. Rect at (100, 50) with a 640 x
  // 480 target spans (100, 50, 740, 530), and a ClipRect of (0, 0, 700, 500) cuts that to (100,
  // 50, 700, 500).
  const TRect Area{Rect.Left, Rect.Top, Rect.Left + Target->Width, Rect.Top + Target->Height};
  const TRect C{std::max(Area.Left, ClipRect.Left), std::max(Area.Top, ClipRect.Top),
                std::min(Area.Right, ClipRect.Right), std::min(Area.Bottom, ClipRect.Bottom)};
  // No overlap gives a fully inverted rectangle, so any test of Left against Right sees it as
  // empty. The minimum is written as a subtraction because 2147483648 does not fit in an int.
  if (C.Left >= C.Right || C.Top >= C.Bottom) return TRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
  return C;
}

void TCustom3DEffecter::RenderToTarget(const TEffectRenderCallback& Callback) {
  TRenderTargetTexture* Target = UseB ? TargetB.Get() : TargetA.Get();
  if (!Target || !Screen->IsReady()) return;
  T3DTexture* Tex = Target->GetTexture();
  if (!Tex) return;
  const TRect Clip = ClipOfArea(Target);
  // An empty clip is inverted; its corner would push the target's coordinates past the
  // integer range, so the area's corner places the (blank) target then.
  const bool Empty = Clip.Left >= Clip.Right || Clip.Top >= Clip.Bottom;
  Screen->SetRenderTarget(Tex, Empty ? Rect.Left : Clip.Left, Empty ? Rect.Top : Clip.Top, true);
  // Created right after the target is set, so an exception from the callback still leaves the
  // target.
  const auto Pop = effecter3d_impl::PopTargetGuard(Screen);
  Screen->Clear(MakeARGB(0, 0, 0, 0), true);
  // The callback also runs for an empty clip and has to cope with the inverted rectangle.
  Callback(Clip);
}

T3DTriController* TCustom3DEffecter::RenderItem(const TEffectRenderCallback& Callback, bool Extend) {
  TRenderTargetTexture* Target = TargetA.Get();
  // The controller is returned even when nothing was rendered, so the result does not tell whether
  // the callback ran.
  if (!Target || !Screen->IsReady()) return Controller.Get();
  T3DTexture* Tex = Target->GetTexture();
  if (!Tex) return Controller.Get();
  TRect Clip = ClipOfArea(Target);
  {
    Screen->SetRenderTarget(Tex, Rect.Left, Rect.Top, true);
    // The inner block ends this guard before ExtendEdges, so the copies run when the texture is no
    // longer the render target.
    const auto Pop = effecter3d_impl::PopTargetGuard(Screen);
    Screen->Clear(MakeARGB(128, 128, 128, 0), true);
    Callback(Clip);
  }
  if (Extend && Clip.Left < Clip.Right && Clip.Top < Clip.Bottom) {
    // ExtendEdges counts from the target's corner: a clip of (100, 50, 700, 500) with Rect at
    // (100, 50) becomes (0, 0, 600, 450).
    Clip = {Clip.Left - Rect.Left, Clip.Top - Rect.Top, Clip.Right - Rect.Left, Clip.Bottom - Rect.Top};
    ExtendEdges(Target, Clip);
  }
  return Controller.Get();
}

void TCustom3DEffecter::ExtendEdges(TRenderTargetTexture* Target, const TRect& R) {
  int32_t W = R.Right - R.Left;
  const int32_t H = R.Bottom - R.Top;
  if (W <= 0 || H <= 0) return;
  if (Target->Width > R.Right) {
    // The column goes first and widens W, so the row copy includes the new corner pixel. For (0,
    // 0, 600, 450) in a 640 x 480 target, column 599 goes to 600, then 601 pixels of row 449 go to
    // row 450.
    CopyRegion(Target, R.Right - 1, R.Top, 1, H, R.Right, R.Top);
    ++W;
  }
  if (Target->Height > R.Bottom) CopyRegion(Target, R.Left, R.Bottom - 1, W, 1, R.Left, R.Bottom);
}

TVertexBuffer* TCustom3DEffecter::GetBuffer(bool Textured) {
  if (Textured) {
    // The texture is bound at each request because TargetA can have changed since the last batch.
    TCustomTexture* const T[1] = {TargetA.Get()};
    TexturedBuffer->SetTextures(T, 1);
    return TexturedBuffer.Get();
  }
  ColorBuffer->SetTextures({}, 0);
  return ColorBuffer.Get();
}

void TCustom3DEffecter::CopyRegion(TRenderTargetTexture* Target, int32_t SrcX, int32_t SrcY, int32_t W, int32_t H,
                                   int32_t DstX, int32_t DstY) {
  if (!Target || W <= 0 || H <= 0) return;
  // Rectangles apart (the edge extension's always are) are copied in one step inside the
  // target; overlapping ones go through the scratch texture.
  const bool Apart = SrcX + W <= DstX || DstX + W <= SrcX || SrcY + H <= DstY || DstY + H <= SrcY;
  if (Apart) {
    T3DTexture* T = Screen->IsReady() && Screen->Renderer ? Target->GetTexture() : nullptr;
    if (T3DSurface* TS = T ? T->GetSurface(0) : nullptr) {
      const TRect Src{SrcX, SrcY, SrcX + W, SrcY + H}, Dst{DstX, DstY, DstX + W, DstY + H};
      Screen->Renderer->CopyRects(TS, TS, {&Src, 1}, {&Dst, 1}, 1);
    }
    return;
  }
  // The scratch texture is made at the first overlapping copy and then kept until Dispose.
  if (!Scratch)
    Scratch = MakeRef<TRenderTargetTexture>(Screen, TPoint{effecter3d_impl::ScratchSize, effecter3d_impl::ScratchSize},
                                           true, false, false);
  for (const std::vector<TCopyPiece>& Pieces : PlanCopyRegion(SrcX, SrcY, W, H, DstX, DstY))
    FlushCopies(Target, Pieces);
}

void TCustom3DEffecter::FlushCopies(TRenderTargetTexture* Target, const std::vector<TCopyPiece>& Pieces) {
  if (!Screen->IsReady() || !Screen->Renderer) return;
  T3DTexture* T = Target->GetTexture();
  T3DTexture* S = Scratch ? Scratch->GetTexture() : nullptr;
  T3DSurface* TS = T ? T->GetSurface(0) : nullptr;
  T3DSurface* SS = S ? S->GetSurface(0) : nullptr;
  if (!TS || !SS) return;
  std::vector<TRect> Src, Mid, Dst;
  for (const TCopyPiece& P : Pieces) {
    Src.push_back(P.Src);
    Mid.push_back(P.Scratch);
    Dst.push_back(P.Dst);
  }
  const auto N = static_cast<int32_t>(Pieces.size());
  // All pieces are read into the scratch texture before any is written back, so within a flush no
  // source pixel is overwritten before it is read. This relies on the pieces' scratch rectangles
  // not overlapping.
  Screen->Renderer->CopyRects(TS, SS, Src, Mid, N);
  Screen->Renderer->CopyRects(SS, TS, Mid, Dst, N);
}

// ---- T3DTriController

TRef<TEffTile> T3DTriController::CreateTile(const TRect& R, TPoint Index) {
  return MakeRef<T3DTriTile>(this, R, Index);
}

void T3DTriController::GetClipRect(TRect& R) {
  VYK_ASSERT(Effecter != nullptr, "T3DTriController.GetClipRect: no effecter");
  R = Effecter->ClipRect;
}

// ---- T3DTriTile

T3DTriTile::T3DTriTile(T3DTriController* AController, const TRect& R, TPoint AIndex)
    : TEffTile(AController, R, AIndex), Effecter(AController ? AController->Effecter : nullptr) {}

void T3DTriTile::BeginDraw(bool Textured, bool AltShader) {
  // Batch is non-null exactly between BeginDraw and EndDraw. The buffers belong to the effecter
  // and are shared by its tiles, so a tile should end its batch before another begins one.
  VYK_ASSERT(Batch == nullptr, "T3DTriTile.BeginDraw: a batch is open");
  VYK_ASSERT(Effecter != nullptr, "T3DTriTile.BeginDraw: no effecter");
  Batch = Effecter->GetBuffer(Textured);
  Batch->ColorModulate = AltShader ? 1 : 0;
}

void T3DTriTile::AddTriangle(TTriangle V) {
  VYK_ASSERT(Batch != nullptr, "T3DTriTile.AddTriangle: no open batch");
  const TRect& A = Effecter->Rect;
  T3DPoint P[3];
  TFloatPoint UV[3];
  uint32_t C[3];
  for (std::size_t I = 0; I < 3; ++I) {
    // The exact float comparisons below match edges that come unchanged from SetRect's grid, which
    // casts the same integers; a vertex merely close to the edge is not moved.
    float X = V[I].X, Y = V[I].Y;
    // A vertex on the area's left or top edge reaches 2 pixels further out, so that no seam
    // of the clear colour shows along that edge.
    if (X == static_cast<float>(A.Left)) X -= 2;
    if (Y == static_cast<float>(A.Top)) Y -= 2;
    P[I] = {X, Y, 0};
    // Texture coordinates follow the shifted position, so a vertex on the left edge gets -2 and
    // the picture is not stretched.
    UV[I] = {X - static_cast<float>(A.Left), Y - static_cast<float>(A.Top)};
    C[I] = effecter3d_impl::Effecter3DVertexColor(V[I].Alpha);
  }
  Batch->AddTriangle(P[0], P[1], P[2], {&UV[0], 1}, {&UV[1], 1}, {&UV[2], 1}, C[0], C[1], C[2], 1);
}

void T3DTriTile::AddColoredTriangle(TTriangle V, TTriangleColors Colors) {
  VYK_ASSERT(Batch != nullptr, "T3DTriTile.AddColoredTriangle: no open batch");
  // Without texture coordinates and with a count of 0 this suits the buffer from BeginDraw with
  // Textured false; vertices on the area's edge are not moved outwards here.
  Batch->AddTriangle({V[0].X, V[0].Y, 0}, {V[1].X, V[1].Y, 0}, {V[2].X, V[2].Y, 0}, {}, {}, {},
                     effecter3d_impl::Effecter3DArgb(Colors[0]), effecter3d_impl::Effecter3DArgb(Colors[1]), effecter3d_impl::Effecter3DArgb(Colors[2]), 0);
}

void T3DTriTile::AddTexturedTriangle(TTriangle Src, TTriangle Dst) {
  const T3DPointInfo P[3] = {{Dst[0].X, Dst[0].Y, 0, 1}, {Dst[1].X, Dst[1].Y, 0, 1}, {Dst[2].X, Dst[2].Y, 0, 1}};
  // Flat triangles share the 3D path with Z at 0.
  AddTexturedTriangle3D(Src, P);
}

void T3DTriTile::AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) {
  VYK_ASSERT(Batch != nullptr, "T3DTriTile.AddColoredTriangle3D: no open batch");
  Batch->AddTriangle({P[0].X, P[0].Y, P[0].Z}, {P[1].X, P[1].Y, P[1].Z}, {P[2].X, P[2].Y, P[2].Z}, {}, {}, {},
                     effecter3d_impl::Effecter3DArgb(Colors[0]), effecter3d_impl::Effecter3DArgb(Colors[1]), effecter3d_impl::Effecter3DArgb(Colors[2]), 0);
}

void T3DTriTile::AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) {
  VYK_ASSERT(Batch != nullptr, "T3DTriTile.AddTexturedTriangle3D: no open batch");
  // The target holds the area from its corner.
  const TRect& A = Effecter->Rect;
  TFloatPoint UV[3];
  uint32_t C[3];
  for (std::size_t I = 0; I < 3; ++I) {
    // Both the tile's Index and the area's corner are taken off: with Index.X 0 and A.Left 100, a
    // source X of 110 samples column 10.
    UV[I] = {Src[I].X - static_cast<float>(Index.X + A.Left), Src[I].Y - static_cast<float>(Index.Y + A.Top)};
    // Here the source Alpha is a shade of grey at full opacity, unlike in AddTriangle, where it is
    // the opacity of white.
    C[I] = effecter3d_impl::Effecter3DGrey(Src[I].Alpha);
  }
  Batch->AddTriangle({Dst[0].X, Dst[0].Y, Dst[0].Z}, {Dst[1].X, Dst[1].Y, Dst[1].Z}, {Dst[2].X, Dst[2].Y, Dst[2].Z},
                     {&UV[0], 1}, {&UV[1], 1}, {&UV[2], 1}, C[0], C[1], C[2], 1);
}

void T3DTriTile::EndDraw() {
  VYK_ASSERT(Batch != nullptr, "T3DTriTile.EndDraw: no open batch");
  VYK_ASSERT(Effecter != nullptr, "T3DTriTile.EndDraw: no effecter");
  TVertexBuffer* B = Batch;
  // Cleared before the flush, so the tile counts as closed even if Flush throws.
  Batch = nullptr;
  B->Flush();
  // Reset only after the flush, so that the batch is drawn with the value BeginDraw chose and the
  // shared buffer goes back to plain.
  B->ColorModulate = 0;
}
