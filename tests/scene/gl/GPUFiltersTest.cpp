// The GPU filters on the headless GL device: one Gaussian pass against a clamped
// one-dimensional convolution, the blur of a dot, edge clamping and the area view; the
// one-sided line mean, the bokeh maximum and the long two-target cascade against bilinear
// references computed here; the border extension's copy and strips.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/NormalMapEnlargeFilter.h"
#include "support/scene/FilterSize.h"
#include "support/scene/SceneGLSupport.h"

namespace gpufilters_test {

using namespace scenegl_support;
using scenegl_support::TImage;  // not the imaging layer's image

class GPUFilters : public TSceneGLFixture {
 protected:
  // The view the screen had when opened, set again: a filter leaves its own view behind.
  T3DViewInfo CurrentView() {
    if (!HaveView) {
      Screen->GetViewInfo(OpenView);
      HaveView = true;
    }
    Screen->SetViewInfo(OpenView);
    return OpenView;
  }
  // Src copied 1:1 into a target of the pool.
  TRef<TRenderTargetTexture> PooledCopy(TRenderTargetManager* Pool, TCustomTexture* Src) {
    CurrentView();
    TRef<TRenderTargetTexture> T = Pool->Acquire(Screen.Get());
    Screen->SetRenderTarget(T->GetTexture(), 0, 0, true);
    Screen->Clear(0, false);
    const TRect R{0, 0, T->Width, T->Height};
    SetFilterView(Screen.Get(), R, R, {0, 0, float(T->Width), float(T->Height)}, {0, 0}, {0, 0}, {0, 0});
    Screen->DrawTexture(Src, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, float(Src->Width), float(Src->Height)});
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    CurrentView();
    return T;
  }
  T3DViewInfo OpenView{};
  bool HaveView = false;
  TImage FrameImage() { return ImageOf(*Frame()); }
  // An image of Outside with Inside over R.
  static TImage Framed(int32_t W, int32_t H, const TRect& R, uint32_t Inside, uint32_t Outside) {
    TImage I = FlatImage(W, H, Outside);
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) I.Px[static_cast<std::size_t>(Y) * W + X] = Inside;
    return I;
  }
};

TEST_F(GPUFilters, OneBlurPassIsTheClampedSevenTapConvolution) {
  Open(64, 64);
  TRef<TBlurFilter> F(new TBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TImage Src = Premultiplied(RandomImage(64, 64, 41));
  TRef<TArrayTexture> S = Texture(Src);
  struct TCase {
    bool Vertical;
    double Spacing, Strength;
  };
  const TCase Cases[] = {{false, 1, 1}, {true, 1, 1}, {false, 2, 0.5}, {true, 4, 0.5}, {false, 1, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "vertical " << C.Vertical << " spacing " << C.Spacing << " strength "
                                    << C.Strength);
    TRef<TRenderTargetTexture> T = F->FullPool->Acquire(Screen.Get());
    F->BlurPass(S.Get(), T.Get(), C.Spacing, C.Vertical, C.Strength);
    const double Base[4] = {0.065722, 0.108356, 0.17865, 0.294544};
    double W[4];
    for (int K = 0; K < 3; ++K) W[K] = C.Strength * Base[K];
    W[3] = 1 - C.Strength + C.Strength * Base[3];
    TImage Want{64, 64, {}};
    for (int32_t Y = 0; Y < 64; ++Y)
      for (int32_t X = 0; X < 64; ++X) {
        TRgba Sum{};
        for (int K = -3; K <= 3; ++K) {
          const int32_t O = static_cast<int32_t>(K * C.Spacing);
          const TRgba P = C.Vertical ? Src.Rgba(X, Y + O) : Src.Rgba(X + O, Y);
          for (int Ch = 0; Ch < 4; ++Ch) Sum[Ch] += W[3 - std::abs(K)] * P[Ch];
        }
        Want.Px.push_back(ArgbOf(Sum));
      }
    ExpectImageNear(*ReadTarget(T.Get()), *BitmapOf(Want), 1);
    F->FullPool->Release(T);
  }
}

TEST_F(GPUFilters, ThePlainBlurOfADotIsSymmetricAndKeepsItsAlpha) {
  Open(128, 128);
  TRef<TBlurFilter> F(new TBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  TRef<TArrayTexture> S = Texture(Framed(128, 128, {56, 56, 72, 72}, 0xFFFFFFFFu, 0));
  for (double Radius : {14.0, 28.0, 40.0}) {
    SCOPED_TRACE(Radius);
    Screen->Clear(0, false);
    F->SetParams(Radius, {32, 32, 96, 96}, {32, 32, 96, 96}, false, false);
    F->Apply(S.Get(), CurrentView());
    const TImage Got = FrameImage();
    double Alpha = 0;
    int Worst = 0;
    for (int32_t Y = 0; Y < 128; ++Y)
      for (int32_t X = 0; X < 128; ++X) {
        const uint32_t P = Got.At(X, Y);
        Alpha += P >> 24;
        for (const uint32_t Q : {Got.At(127 - X, Y), Got.At(X, 127 - Y), Got.At(Y, X)})
          for (int Sh = 0; Sh < 32; Sh += 8)
            Worst = std::max(Worst, std::abs(int((P >> Sh) & 255) - int((Q >> Sh) & 255)));
      }
    EXPECT_LE(Worst, 2);
    EXPECT_NEAR(Alpha, 256 * 255, 256 * 255 * 0.03);
    // Spread out: the edge of the dot well below full, light beyond it.
    EXPECT_LT(Got.At(56, 64) >> 24, 200u);
    EXPECT_GT(Got.At(72 + static_cast<int32_t>(Radius / 4), 64) >> 24, 0u);
  }
}

TEST_F(GPUFilters, ClampedEdgesKeepAFlatItemFlatToTheEdgesOfItsArea) {
  Open(128, 128);
  TRef<TBlurFilter> F(new TBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  const uint32_t Colour = 0xFF3080C0u;
  TRef<TArrayTexture> S = Texture(Framed(128, 128, {32, 32, 96, 96}, Colour, 0));
  const TImage Flat = FlatImage(64, 64, Colour);
  for (double Radius : {14.0, 20.0}) {
    SCOPED_TRACE(Radius);
    for (bool Clamp : {true, false}) {
      Screen->Clear(0, false);
      F->SetParams(Radius, {32, 32, 96, 96}, {32, 32, 96, 96}, Clamp, false);
      F->Apply(S.Get(), CurrentView());
      const TImage Got = FrameImage();
      TImage Inside{64, 64, {}};
      for (int32_t Y = 32; Y < 96; ++Y)
        for (int32_t X = 32; X < 96; ++X) Inside.Px.push_back(Got.At(X, Y));
      if (Clamp)
        ExpectImageNear(*BitmapOf(Inside), *BitmapOf(Flat), 2);
      else  // the plain blur fades at the edge
        EXPECT_TRUE(Got.At(64, 64) == Colour && Got.At(32, 64) >> 24 < 200u) << std::hex << Got.At(32, 64);
    }
  }
}

TEST_F(GPUFilters, TheAreaViewKeepsTheFinalPassInsideTheItemsArea) {
  Open(128, 128);
  TRef<TBlurFilter> F(new TBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  TRef<TArrayTexture> S = Texture(Framed(128, 128, {32, 32, 96, 96}, 0xFFFFFFFFu, 0));
  const TFloatRect Area{40, 44, 88, 84};
  for (bool AreaView : {true, false}) {
    SCOPED_TRACE(AreaView);
    Screen->Clear(0, false);
    F->SetParams(14, {32, 32, 96, 96}, Area, false, AreaView);
    F->Apply(S.Get(), CurrentView());
    const TImage Got = FrameImage();
    int32_t Outside = 0, Inside = 0;
    for (int32_t Y = 0; Y < 128; ++Y)
      for (int32_t X = 0; X < 128; ++X) {
        const bool In = X >= Area.Left && X < Area.Right && Y >= Area.Top && Y < Area.Bottom;
        (In ? Inside : Outside) += Got.At(X, Y) != 0;
      }
    EXPECT_EQ(Inside, 48 * 40);
    if (AreaView)
      EXPECT_EQ(Outside, 0);
    else
      EXPECT_GT(Outside, 64 * 64 - 48 * 40);
  }
}

// The one-sided line mean of the MeanShader with bilinear taps: taps at i x d for i <= kx - 1,
// the tap at (ky - 1) x d weighted frac(kx), all over kx. D in pixels.
TRgba LineMean(const TImage& I, double X, double Y, double DX, double DY, double KX, double KY) {
  TRgba Sum{};
  for (int Tap = 0; Tap <= KX - 1; ++Tap) {
    const TRgba P = I.Bilinear(X + Tap * DX, Y + Tap * DY);
    for (int C = 0; C < 4; ++C) Sum[C] += P[C];
  }
  const double Frac = KX - std::floor(KX);
  const TRgba P = I.Bilinear(X + (KY - 1) * DX, Y + (KY - 1) * DY);
  for (int C = 0; C < 4; ++C) Sum[C] = (Sum[C] + P[C] * Frac) / KX;
  return Sum;
}
// The per-channel maximum over the taps i x d (i <= kx - 1) and (kx - 1) x d.
TRgba LineMax(const TImage& I, double X, double Y, double DX, double DY, double KX) {
  TRgba M = I.Bilinear(X + (KX - 1) * DX, Y + (KX - 1) * DY);
  for (int Tap = 0; Tap <= KX - 1; ++Tap) {
    const TRgba P = I.Bilinear(X + Tap * DX, Y + Tap * DY);
    for (int C = 0; C < 4; ++C) M[C] = std::max(M[C], P[C]);
  }
  return M;
}
TImage MapImage(int32_t W, int32_t H, const std::function<TRgba(double X, double Y)>& F) {
  TImage I{W, H, {}};
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) I.Px.push_back(ArgbOf(F(X + 0.5, Y + 0.5)));
  return I;
}

TEST_F(GPUFilters, OneDirectionPassIsTheOneSidedBilinearMean) {
  Open(64, 64);
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TImage Src = Premultiplied(RandomImage(64, 64, 42));
  TRef<TArrayTexture> S = Texture(Src);
  struct TCase {
    double Phi, Spacing, KX, KY;
  };
  const TCase Cases[] = {{0.3, 1.3, 4.6, 4.6}, {2.0, 1, 2.3, 2 + std::sqrt(0.3)}, {-1.2, 0.5, 0.5, 0.5},
                         {std::numbers::pi / 2, 1, 20, 20}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Phi << " " << C.Spacing << " " << C.KX << " " << C.KY);
    TRef<TRenderTargetTexture> T = F->Pool->Acquire(Screen.Get());
    const double DX = std::cos(C.Phi) * C.Spacing, DY = std::sin(C.Phi) * C.Spacing;
    F->DirectionPass(S.Get(), T.Get(), {float(DX / 64), float(DY / 64)}, {float(C.KX), float(C.KY)});
    const TImage Want = MapImage(64, 64, [&](double X, double Y) { return LineMean(Src, X, Y, DX, DY, C.KX, C.KY); });
    ExpectImageNear(*ReadTarget(T.Get()), *BitmapOf(Want), 2);
    F->Pool->Release(T);
  }
}

TEST_F(GPUFilters, BokehZeroIsTheMeanAndOneTheMaximum) {
  Open(64, 64);
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TImage Src = Premultiplied(RandomImage(64, 64, 43));
  TRef<TArrayTexture> S = Texture(Src);
  F->SetParams(26, {0, 0, 64, 64}, {0, 0, 64, 64}, 2, 0, 0, false, false);  // working radius 6.5
  const double Phi = 0.7;
  const double DX = 2 * std::cos(Phi) / 63 * 64, DY = 2 * std::sin(Phi) / 63 * 64;
  for (double Bokeh : {0.0, 1.0, 0.25}) {
    SCOPED_TRACE(Bokeh);
    F->Bokeh = Bokeh;
    TRef<TRenderTargetTexture> T = F->Pool->Acquire(Screen.Get());
    F->BokehPass(S.Get(), T.Get(), Phi);
    const TImage Want = MapImage(64, 64, [&](double X, double Y) {
      // The bokeh shader's extra tap lies at kx - 1.
      const TRgba Mean = LineMean(Src, X, Y, DX, DY, 6.5, 6.5), Max = LineMax(Src, X, Y, DX, DY, 6.5);
      TRgba R;
      for (int C = 0; C < 4; ++C) R[C] = Mean[C] + Bokeh * (Max[C] - Mean[C]);
      return R;
    });
    ExpectImageNear(*ReadTarget(T.Get()), *BitmapOf(Want), 2);
    F->Pool->Release(T);
  }
}

// Working radius 25: two passes through two targets at once (kernel 20 at spacing 1, then 1.25
// at spacing 20), each writing the mean and the maximum; Bokeh 0 keeps the mean, 1 the maximum.
TEST_F(GPUFilters, TheLongBokehPassCascadesTheMeanAndTheMaximum) {
  Open(128, 32);
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  TRef<TArrayTexture> Image = Texture(Premultiplied(RandomImage(128, 32, 44)));
  F->SetParams(100, {0, 0, 128, 32}, {0, 0, 128, 32}, 2, 0, 0, false, false);
  ASSERT_DOUBLE_EQ(F->Radius, 25);
  const TImage Src = [&] {
    TRef<TRenderTargetTexture> C = PooledCopy(F->Pool.Get(), Image.Get());
    const TImage I = ImageOf(*ReadTarget(C.Get()), 128, 32);
    F->Pool->Release(C);
    return I;
  }();
  const double D1 = 2.0 / 127 * 128, D2 = 2.0 * 20 / 127 * 128;
  // The reference keeps the 8-bit rounding between the passes, as the targets do.
  const TImage Mean1 = MapImage(128, 32, [&](double X, double Y) { return LineMean(Src, X, Y, D1, 0, 20, 20); });
  const TImage Max1 = MapImage(128, 32, [&](double X, double Y) { return LineMax(Src, X, Y, D1, 0, 20); });
  const TImage Mean2 = MapImage(128, 32, [&](double X, double Y) { return LineMean(Mean1, X, Y, D2, 0, 1.25, 1.5); });
  const TImage Max2 = MapImage(128, 32, [&](double X, double Y) { return LineMax(Max1, X, Y, D2, 0, 1.25); });
  for (double Bokeh : {0.0, 1.0}) {
    SCOPED_TRACE(Bokeh);
    F->Bokeh = Bokeh;
    // The pass may write into its source, a target of the pool as in the filter.
    TRef<TRenderTargetTexture> S = PooledCopy(F->Pool.Get(), Image.Get());
    TRef<TRenderTargetTexture> T = F->Pool->Acquire(Screen.Get());
    F->LongBokehPass(S.Get(), T.Get(), 0);
    const TImage Got = ImageOf(*ReadTarget(T.Get()), 128, 32);
    ExpectImageNear(*BitmapOf(Got), *BitmapOf(Bokeh == 0 ? Mean2 : Max2), 3);
    F->Pool->Release(T);
    F->Pool->Release(S);
  }
}

TEST_F(GPUFilters, BorderExtensionCopiesTheOuterRegionAndStretchesTheInnerBorder) {
  Open(64, 64);
  TRef<TNormalMapEnlargeFilter> F(new TNormalMapEnlargeFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TFloatRect Outer{8, 8, 56, 56}, Inner{16, 16, 48, 48};
  auto InOuter = [&](int32_t X, int32_t Y) { return X >= 8 && X < 56 && Y >= 8 && Y < 56; };

  // Amount 0: an exact copy of the outer region, nothing else.
  const TImage Src = Premultiplied(RandomImage(64, 64, 45));
  TRef<TArrayTexture> S = Texture(Src);
  F->SetParams(0, Outer, Inner);
  Screen->Clear(0, false);
  F->Apply(S.Get(), CurrentView());
  TImage Want{64, 64, {}};
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X) Want.Px.push_back(InOuter(X, Y) ? Src.At(X, Y) : 0);
  ExpectImageNear(*Frame(), *BitmapOf(Want), 1);

  // A flat inner area (and one texel around it) over another colour: Amount 8 extends the
  // inner colour 4 pixels beyond each edge, corners included.
  const uint32_t A = 0xFF2060A0u, B = 0xFFE0D0C0u;
  TRef<TArrayTexture> S2 = Texture(Framed(64, 64, {15, 15, 49, 49}, A, B));
  F->SetParams(8, Outer, Inner);
  Screen->Clear(0, false);
  F->Apply(S2.Get(), CurrentView());
  TImage Want2{64, 64, {}};
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X)
      Want2.Px.push_back(!InOuter(X, Y) ? 0 : X >= 12 && X < 52 && Y >= 12 && Y < 52 ? A : B);
  ExpectImageNear(*Frame(), *BitmapOf(Want2), 1);
}

// Mode 0 at working radius 5 along the x axis: a one-pixel line inside the item comes back in
// place, spread forward and backward into the triangle (5 - |d|) / 25, within the item's rows.
TEST_F(GPUFilters, TheLinearBlurSpreadsALineBothWaysInPlace) {
  Open(128, 64);
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  TRef<TArrayTexture> S = Texture(Framed(128, 64, {64, 0, 65, 64}, 0xFFFFFFFFu, 0));
  F->SetParams(10, {32, 16, 96, 48}, {32, 16, 96, 48}, 0, 0, 0, false, false);
  Screen->Clear(0, false);
  F->Apply(S.Get(), CurrentView());
  TImage Want{128, 64, {}};
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 128; ++X) {
      const int32_t D = std::abs(X - 64);
      const double V = Y >= 16 && Y < 48 && D <= 4 ? (5.0 - D) / 25 : 0;
      Want.Px.push_back(ArgbOf({V, V, V, V}));
    }
  ExpectImageNear(*Frame(), *BitmapOf(Want), 1);
}

}  // namespace gpufilters_test
