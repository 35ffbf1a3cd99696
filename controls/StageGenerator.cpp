/*
 * Shares rendered box images between users that need the same size. A generator hands out one view
 * per width and height, found through hash chains, and the view renders its image on first use and
 * answers hit tests from it. The chains hold plain pointers while a view holds a counted reference
 * to its generator, so a view must unlink itself when it goes. Box images are filled directly when
 * corners are square and the frame is whole, and otherwise go through one shared rasterizer. The
 * blend functions at the end work on raw pixel rows.
 */
#include "controls/StageGenerator.h"

#include <algorithm>
#include <cmath>

#include "appframe/DrawRect.h"
#include "foundation/Assert.h"
#include "imaging/Colors.h"
#include "imaging/Path.h"
#include "imaging/PixelFormat.h"
#include "imaging/RasterHelper.h"

namespace {

// One rasterizer for every box generator (GUI thread).
TRasterHelper* GBoxRasterizer = nullptr;

TRasterHelper& BoxRasterizer() {
  if (!GBoxRasterizer) GBoxRasterizer = new TRasterHelper;
  return *GBoxRasterizer;
}

// Src is already multiplied by its alpha, so it is at most 255 - InvAlpha and the sum fits a byte.
// Example: 200 under a source of 64 with InvAlpha 127 gives 99 + 64 = 163.
uint8_t BlendByte(uint8_t Dst, int32_t InvAlpha, uint8_t Src) {
  return static_cast<uint8_t>(((Dst * InvAlpha) >> 8) + Src);
}

}  // namespace

// ---- generator and views ----

uint32_t TStageGenerator::BucketOf(int32_t W, int32_t H) {
  // Unsigned arithmetic keeps the bucket in range for negative sizes too. 30 by 20 and 20 by 30
  // share a bucket, so the lookup must compare both sides.
  return (static_cast<uint32_t>(W) + static_cast<uint32_t>(H)) % BucketCount;
}

TRef<TStageView> TStageGenerator::GetStageView(int32_t W, int32_t H) {
  const uint32_t B = BucketOf(W, H);
  for (TStageView* V = FViews[B]; V; V = V->Next)
    if (V->Width == W && V->Height == H) return ShareRef(V);
  TRef<TStageView> V = CreateView(W, H);
  V->Next = FViews[B];
  // The chain does not count its reference: the view lives as long as its users hold it and is
  // removed from here in Dispose.
  FViews[B] = V.Get();
  return V;
}

TRef<TStageView> TStageGenerator::CreateView(int32_t W, int32_t H) { return MakeRef<TStageView>(this, W, H); }

int32_t TStageGenerator::ViewCount() const {
  int32_t N = 0;
  for (TStageView* Head : FViews)
    for (TStageView* V = Head; V; V = V->Next) ++N;
  return N;
}

TStageView::TStageView(TStageGenerator* AGenerator, int32_t W, int32_t H)
    : Generator(ShareRef(AGenerator)), Width(W), Height(H), Bounds{0, 0, W, H} {}

void TStageView::Dispose() {
  // Starts as true so that a view without a generator passes the check at the end.
  bool Found = true;
  if (Generator) {
    // Walking the links rather than the views lets the head and a later view be removed in the
    // same way. It needs the width and height the view was filed under, and the generator still
    // held.
    TStageView** Link = &Generator->FViews[TStageGenerator::BucketOf(Width, Height)];
    while (*Link && *Link != this) Link = &(*Link)->Next;
    Found = *Link != nullptr;
    if (Found) *Link = Next;
  }
  Image = nullptr;
  Generator = nullptr;
  TRefObject::Dispose();
  // Checked last, so the references are released before a failure is reported.
  VYK_ASSERT(Found, "No View in ImageGenerator");
}

TImage* TStageView::GetImage() {
  if (!ImageMade) {
    // Noted apart from the image, because a null result is a valid answer and should not be
    // rendered again.
    ImageMade = true;
    Image = Generator->RenderImage(Width, Height);
  }
  return Image.Get();
}

bool TStageView::HitTest(int32_t X, int32_t Y) {
  if (X < Bounds.Left || X >= Bounds.Right || Y < Bounds.Top || Y >= Bounds.Bottom) return false;
  // A plain rectangle needs no pixels, so it is hit even where nothing visible is drawn.
  if (Rectangular) return true;
  TImage* Img = GetImage();
  TBitmap* B = Img ? Img->GetBitmap() : nullptr;
  const int32_t PX = X - Bounds.Left, PY = Y - Bounds.Top;
  if (!B || PX >= B->Width() || PY >= B->Height()) return false;
  // A box without alpha (a plain box of a tiny or negative radius) is opaque.
  if (!B->PixelFormat()->HasAlpha || B->PixelFormat()->BytesPerPixel != 4) return true;
  TFColorA P{};
  B->GetPixels32(std::span<TFColorA>(&P, 1), 0, PX, PY, 1);
  // Pixels of at least half opacity count as hit, so the clear corners of a rounded box let the
  // point through.
  return P.A >= 128;
}

void TStageView::Draw(TDrawSurface* Surface, const TRect& Clip, int32_t X, int32_t Y) {
  if (TImage* Img = GetImage()) Surface->DrawImage(Img, Clip, X - Bounds.Left, Y - Bounds.Top);
}

// ---- boxes ----

TRef<TStageView> TBoxGenerator::CreateView(int32_t W, int32_t H) {
  TRef<TStageView> V = TStageGenerator::CreateView(W, H);
  V->Rectangular = Radius == 0 ? 1 : 0;
  return V;
}

TRef<TImage> TBoxGenerator::RenderImage(int32_t W, int32_t H) {
  // Nothing would be visible with both alphas at 0, so no bitmap is spent on it.
  if ((FillColour >> 24) == 0 && (FrameColour >> 24) == 0) return nullptr;
  // A control sized 0 or a size of 0 in the style text: no bitmap can have that side.
  if (W <= 0 || H <= 0) return nullptr;
  TRef<TDirectBitmap> B;
  const float Fraction = FrameWidth - std::trunc(FrameWidth);
  // Square corners and a whole frame width need no smoothing, so the pixels are filled directly. A
  // frame width of 1.5 has a fraction of 0.5 and goes to the rasterizer; the test looks at the
  // width before scaling.
  if (Radius < 0.00001f && Fraction < 0.01f) {
    const bool Clear = (FillColour >> 24) < 255;
    B = MakeRef<TDirectBitmap>(W, H, Clear ? PixelFormatA8r8g8b8 : PixelFormatR8G8B8);
    // The premultiplied bitmap holds the fill premultiplied.
    B->FillRect({0, 0, W, H}, Clear ? PremultiplyARGB(FillColour) : FillColour);
    // Held to the box before the conversion: a wider frame covers it all the same.
    const float TF = std::nearbyint(FrameWidth * Scale);
    // A frame of 1 at scale 1.25 becomes 1 pixel, at 1.75 it becomes 2.
    const auto T = TF > 0 ? static_cast<int32_t>(std::min(TF, static_cast<float>(std::max(W, H)))) : 0;
    if (T > 0) FrameRectBlend(B.Get(), {0, 0, W, H}, T, T, FrameColour);
  } else {
    TRasterHelper& R = BoxRasterizer();
    // The rasterizer is shared, so a transform or gradient left from earlier use must not affect
    // this box.
    R.ResetTransform();
    R.Gradient = nullptr;
    R.BeginPaint(W, H);
    try {
      // A frame wider than the box covers it all the same: the pen and the radius are held
      // to the box, so that a huge value in the text costs no more than the box's pixels.
      const auto Side = static_cast<float>(std::min(W, H));
      const float Pen = std::clamp(FrameWidth * Scale, 0.0f, Side);
      // The path runs along the middle of the pen. For a box 100 wide and a pen of 4 it starts at
      // 2 and is 96 wide, so the stroke covers 0 to 4 and stays inside the bitmap.
      const float E = Pen * 0.5f;
      const float CW = static_cast<float>(W) - 2 * E, CH = static_cast<float>(H) - 2 * E;
      TPath P;
      if (Radius > 0) {
        // Held to half the height of the path: a box 20 high with a pen of 2 allows a radius of 9
        // at most.
        const float Rad = std::max(0.0f, std::min(Radius * Scale, (static_cast<float>(H) - Pen) * 0.5f));
        PathAddRoundRect(P, E, E, CW, CH, Rad);
        R.Color = FillColour;
        R.DrawPath(P, false);
        if (FrameWidth > 0) {
          R.Color = FrameColour;
          R.StrokePath(P, Pen, true);
        }
      } else {
        PathAddRect(P, E, E, CW, CH);
        R.Color = FillColour;
        R.DrawPath(P, false);
        if (FrameWidth > 0) {
          TPath F;
          PathAddRectFrame(F, E, E, CW, CH, E);
          R.Color = FrameColour;
          R.DrawPath(F, false);
        }
      }
    } catch (...) {
      // The paint begun above must be ended on failure too, or the next box would find the shared
      // rasterizer still painting.
      R.EndPaint();
      throw;
    }
    B = R.EndPaint();
  }
  return ImageFromBitmapHook(B.Detach(), true, u"StageBox");
}

// ---- blends ----

void FillRectBlend(TDirectBitmap* Bitmap, const TRect& R, uint32_t Colour) {
  const uint32_t A = Colour >> 24;
  if (A == 0) return;
  TRect C;
  // The loops below write straight into the rows, so the rectangle must first be cut to the
  // bitmap.
  if (!DrawIntersect(C, R, {0, 0, Bitmap->Width(), Bitmap->Height()})) return;
  if (A == 255) {
    Bitmap->FillRect(C, Colour);
    return;
  }
  const uint32_t P = PremultiplyARGB(Colour);
  const uint8_t PB = P & 0xFF, PG = (P >> 8) & 0xFF, PR = (P >> 16) & 0xFF, PA = static_cast<uint8_t>(A);
  const auto Inv = static_cast<int32_t>(255 - A);
  TPixelFormat* F = Bitmap->PixelFormat();
  // This format has no alpha byte, so three bytes per pixel are blended.
  if (F == PixelFormatR8G8B8) {
    for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
      uint8_t* Px = Bitmap->RowAddress(Y) + C.Left * 3;
      for (int32_t X = C.Left; X < C.Right; ++X, Px += 3) {
        Px[0] = BlendByte(Px[0], Inv, PB);
        Px[1] = BlendByte(Px[1], Inv, PG);
        Px[2] = BlendByte(Px[2], Inv, PR);
      }
    }
  } else if (F == PixelFormatA8r8g8b8) {
    for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
      uint8_t* Px = Bitmap->RowAddress(Y) + C.Left * 4;
      for (int32_t X = C.Left; X < C.Right; ++X, Px += 4) {
        // An empty pixel has nothing to blend with and takes the premultiplied colour as it is.
        if (Px[3] == 0) {
          Px[0] = PB, Px[1] = PG, Px[2] = PR, Px[3] = PA;
        } else {
          Px[0] = BlendByte(Px[0], Inv, PB);
          Px[1] = BlendByte(Px[1], Inv, PG);
          Px[2] = BlendByte(Px[2], Inv, PR);
          Px[3] = BlendByte(Px[3], Inv, PA);
        }
      }
    }
  } else {
    VYK_FAIL("Unsupported format");
  }
}

// The top and bottom bars take the corners and the side bars run between them, so a translucent
// colour is not blended twice. Thick bars do not overlap either: in a box 10 high with Hy 6 the
// top covers 0 to 6, the bottom 6 to 10, and nothing is left for the sides.
void FrameRectBlend(TDirectBitmap* Bitmap, const TRect& R, int32_t Wx, int32_t Hy, uint32_t Colour) {
  FillRectBlend(Bitmap, {R.Left, R.Top, R.Right, R.Top + Hy}, Colour);
  FillRectBlend(Bitmap, {R.Left, std::max(R.Bottom - Hy, R.Top + Hy), R.Right, R.Bottom}, Colour);
  FillRectBlend(Bitmap, {R.Left, R.Top + Hy, R.Left + Wx, R.Bottom - Hy}, Colour);
  FillRectBlend(Bitmap, {std::max(R.Right - Wx, R.Left + Wx), R.Top + Hy, R.Right, R.Bottom - Hy}, Colour);
}

// The pointer is cleared as well, so a box rendered later would make a new rasterizer.
void FinalizeStageGenerators() { FreeAndNil(GBoxRasterizer); }
