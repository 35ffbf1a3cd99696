#pragma once
// Shared pieces of the scene's GL tests: a screen on the headless GL device, textures filled
// from pixel arrays (32-bit ARGB or 8-bit planes), lookup volumes, read-back of the frame and of
// render targets, and seeded test images.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device3d/CustomTexture.h"
#include "device3d/Renderer3D.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/Texture3D.h"
#include "device3d/gl/GLEngine.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "scene/Scene.h"
#include "support/gl/GLTestHarness.h"

namespace scenegl_support {

// Four channels from 0 to 1: red, green, blue, alpha.
using TRgba = std::array<double, 4>;

inline uint32_t ArgbOf(const TRgba& C) {
  auto B = [](double V) { return static_cast<uint32_t>(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  return B(C[3]) << 24 | B(C[0]) << 16 | B(C[1]) << 8 | B(C[2]);
}
inline TRgba RgbaOf(uint32_t Argb) {
  return {((Argb >> 16) & 255) / 255.0, ((Argb >> 8) & 255) / 255.0, (Argb & 255) / 255.0, (Argb >> 24) / 255.0};
}

// An image of W x H ARGB words, row after row.
struct TImage {
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  uint32_t At(int32_t X, int32_t Y) const {
    X = std::clamp(X, 0, W - 1);
    Y = std::clamp(Y, 0, H - 1);
    return Px[static_cast<std::size_t>(Y) * W + X];
  }
  TRgba Rgba(int32_t X, int32_t Y) const { return RgbaOf(At(X, Y)); }
  // Bilinear at pixel coordinates (centres at + 0.5), edges clamped.
  TRgba Bilinear(double X, double Y) const {
    const double FX = X - 0.5, FY = Y - 0.5;
    const int32_t X0 = static_cast<int32_t>(std::floor(FX)), Y0 = static_cast<int32_t>(std::floor(FY));
    const double TX = FX - X0, TY = FY - Y0;
    TRgba R{};
    for (int C = 0; C < 4; ++C) {
      const double A = Rgba(X0, Y0)[C] * (1 - TX) + Rgba(X0 + 1, Y0)[C] * TX;
      const double B = Rgba(X0, Y0 + 1)[C] * (1 - TX) + Rgba(X0 + 1, Y0 + 1)[C] * TX;
      R[C] = A * (1 - TY) + B * TY;
    }
    return R;
  }
};

// A small deterministic generator for test images.
class TTestRandom {
 public:
  explicit TTestRandom(uint32_t Seed) : FState(Seed * 2654435761u + 1) {}
  uint32_t Next() {
    FState = FState * 1664525u + 1013904223u;
    return FState >> 8;
  }
  // 0 ... N - 1.
  uint32_t Below(uint32_t N) { return Next() % N; }

 private:
  uint32_t FState;
};

// Random straight colours with alpha from MinAlpha to 255.
inline TImage RandomImage(int32_t W, int32_t H, uint32_t Seed, uint32_t MinAlpha = 0) {
  TTestRandom R(Seed);
  TImage I{W, H, {}};
  for (int32_t N = 0; N < W * H; ++N)
    I.Px.push_back((MinAlpha + R.Below(256 - MinAlpha)) << 24 | R.Below(256) << 16 | R.Below(256) << 8 | R.Below(256));
  return I;
}
// The same colours premultiplied (rounded).
inline TImage Premultiplied(const TImage& S) {
  TImage I = S;
  for (uint32_t& P : I.Px) {
    const uint32_t A = P >> 24;
    auto M = [A](uint32_t C) { return (C * A + 127) / 255; };
    P = A << 24 | M((P >> 16) & 255) << 16 | M((P >> 8) & 255) << 8 | M(P & 255);
  }
  return I;
}
inline TImage FlatImage(int32_t W, int32_t H, uint32_t Argb) {
  return TImage{W, H, std::vector<uint32_t>(static_cast<std::size_t>(W) * H, Argb)};
}

// A texture filled from an image (32-bit) or from a plane of bytes (kind 4, 8-bit alpha).
class TArrayTexture : public TCustomTexture {
 public:
  explicit TArrayTexture(T3DScreen* S) : TCustomTexture(S) {}
  void FillLevel(TBitmap& Bitmap) override {
    auto& B = static_cast<TSysBitmap&>(Bitmap);
    for (int32_t Y = 0; Y < Height; ++Y) {
      if (Plane.empty())
        std::memcpy(B.ScanLine(Y), &Image.Px[static_cast<std::size_t>(Y) * Width], static_cast<std::size_t>(Width) * 4);
      else
        std::memcpy(B.ScanLine(Y), &Plane[static_cast<std::size_t>(Y) * Width], static_cast<std::size_t>(Width));
    }
  }
  TImage Image;
  std::vector<uint8_t> Plane;
};

// A 32 x 32 x 32 volume of ARGB words, x (red) fastest, then y (green), then z (blue).
struct TVolume {
  std::vector<uint32_t> Px = std::vector<uint32_t>(32 * 32 * 32);
  uint32_t& At(int32_t X, int32_t Y, int32_t Z) { return Px[static_cast<std::size_t>((Z * 32 + Y) * 32 + X)]; }
  uint32_t At(int32_t X, int32_t Y, int32_t Z) const {
    return Px[static_cast<std::size_t>((std::clamp(Z, 0, 31) * 32 + std::clamp(Y, 0, 31)) * 32 + std::clamp(X, 0, 31))];
  }
  // Trilinear at the grid coordinates (0 ... 31) of the three axes.
  TRgba Trilinear(double X, double Y, double Z) const {
    const int32_t X0 = static_cast<int32_t>(std::floor(X)), Y0 = static_cast<int32_t>(std::floor(Y)),
                  Z0 = static_cast<int32_t>(std::floor(Z));
    const double TX = X - X0, TY = Y - Y0, TZ = Z - Z0;
    TRgba R{};
    for (int DZ = 0; DZ < 2; ++DZ)
      for (int DY = 0; DY < 2; ++DY)
        for (int DX = 0; DX < 2; ++DX) {
          const double Wt = (DX ? TX : 1 - TX) * (DY ? TY : 1 - TY) * (DZ ? TZ : 1 - TZ);
          const TRgba V = RgbaOf(At(X0 + DX, Y0 + DY, Z0 + DZ));
          for (int C = 0; C < 4; ++C) R[C] += Wt * V[C];
        }
    return R;
  }
  // The lookup of a colour (0 ... 1 per channel) as the grading shaders do it.
  TRgba Lookup(double R, double G, double B) const { return Trilinear(R * 31, G * 31, B * 31); }
};
inline TVolume IdentityVolume() {
  TVolume V;
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X) V.At(X, Y, Z) = ArgbOf({X / 31.0, Y / 31.0, Z / 31.0, 1});
  return V;
}
inline TVolume RandomVolume(uint32_t Seed) {
  TTestRandom R(Seed);
  TVolume V;
  for (uint32_t& P : V.Px) P = 0xFF000000u | R.Below(256) << 16 | R.Below(256) << 8 | R.Below(256);
  return V;
}

// A screen on the headless GL device.
class TSceneGLFixture : public testing::Test {
 protected:
  void Open(int32_t W, int32_t H) {
    ASSERT_TRUE(GLTestContext());
    InitializeImaging();
    InitializeDevice3D();
    InitializeGLEngine();
    InitializeScene();
    Release3DEngine();
    ASSERT_NE(Get3DEngine(), nullptr);
    Device = Get3DEngine()->CreateOffscreenDevice(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    Screen = TRef<T3DScreen>(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    Screen->Clear(0, true);
  }
  void TearDown() override {
    if (Screen && Screen->DrawLevel > 0) Screen->EndDraw(false);
    Screen = nullptr;
    Device = nullptr;
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
  }
  TRef<TArrayTexture> Texture(const TImage& I, bool Premul = true) {
    TRef<TArrayTexture> T(new TArrayTexture(Screen.Get()));
    T->Image = I;
    T->SetSize({I.W, I.H});
    T->SetPremultiplied(Premul);
    return T;
  }
  TRef<TArrayTexture> PlaneTexture(int32_t W, int32_t H, std::vector<uint8_t> Plane) {
    TRef<TArrayTexture> T(new TArrayTexture(Screen.Get()));
    T->Plane = std::move(Plane);
    T->SetFormat(tkAlpha8);
    T->SetSize({W, H});
    return T;
  }
  TRef<T3DTexture> Volume(const TVolume& V) {
    TRef<T3DTexture> T = Screen->Renderer->CreateVolumeTexture(32, 32, 32);
    EXPECT_NE(T, nullptr);
    if (!T) return T;
    auto* S = dynamic_cast<TVolumeSurface*>(T->GetSurface(0));
    EXPECT_NE(S, nullptr);
    if (!S) return nullptr;
    TRef<TBitmap> B = S->LockSlice(0, 0, 0, 0, 32, 32, 32);
    auto& Sys = static_cast<TSysBitmap&>(*B);
    for (int32_t Row = 0; Row < 32 * 32; ++Row) std::memcpy(Sys.ScanLine(Row), &V.Px[static_cast<std::size_t>(Row) * 32], 32 * 4);
    EXPECT_TRUE(S->UnlockSlice(0, B));
    return T;
  }
  // The pixels of a surface as "A8R8G8B8".
  static TRef<TDirectBitmap> ReadSurface(T3DSurface* S, TPoint Size) {
    TRef<TDirectBitmap> B = NewArgbBitmap(Size.X, Size.Y);
    TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(B.Get(), false));
    EXPECT_TRUE(S->ReadPixels(Wrap.Get()));
    return B;
  }
  TRef<TDirectBitmap> Frame() {
    T3DSurface* S = nullptr;
    EXPECT_TRUE(Screen->Renderer->GetBackBuffer(S));
    return ReadSurface(S, {Screen->Rect.Right - Screen->Rect.Left, Screen->Rect.Bottom - Screen->Rect.Top});
  }
  // The pixels of a render-target texture.
  static TRef<TDirectBitmap> ReadTarget(TCustomTexture* T) {
    return ReadSurface(T->GetTexture()->GetSurface(0), {T->Width, T->Height});
  }
  static TImage ImageOf(const TDirectBitmap& B, int32_t W = -1, int32_t H = -1) {
    TImage I{W < 0 ? B.Width() : W, H < 0 ? B.Height() : H, {}};
    for (int32_t Y = 0; Y < I.H; ++Y)
      for (int32_t X = 0; X < I.W; ++X) I.Px.push_back(GetArgbPixel(B, X, Y));
    return I;
  }
  static TRef<TDirectBitmap> BitmapOf(const TImage& I) {
    TRef<TDirectBitmap> B = NewArgbBitmap(I.W, I.H);
    for (int32_t Y = 0; Y < I.H; ++Y)
      for (int32_t X = 0; X < I.W; ++X) SetArgbPixel(*B, X, Y, I.At(X, Y));
    return B;
  }
  // The largest channel difference between two images of one size.
  static int MaxDifference(const TImage& A, const TImage& B) {
    int D = 0;
    for (std::size_t I = 0; I < A.Px.size(); ++I)
      for (int S = 0; S < 32; S += 8)
        D = std::max(D, std::abs(static_cast<int>((A.Px[I] >> S) & 255) - static_cast<int>((B.Px[I] >> S) & 255)));
    return D;
  }

  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
};

// The fixture's screen as a member of another fixture (one that derives from a fixture of its
// own): Open in its SetUp, TearDown in its TearDown.
struct TSceneGLScreen : TSceneGLFixture {
  void TestBody() override {}
  using TSceneGLFixture::Open;
  using TSceneGLFixture::Screen;
  using TSceneGLFixture::TearDown;
};

}  // namespace scenegl_support
