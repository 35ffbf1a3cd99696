#include "imaging/SysBitmapUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "RandomBitmap.h"
#include "support/AssertText.h"

namespace {

// The halving filter written out for one channel, every tap clamped.
uint8_t HalvedChannel(const TSysBitmap& Src, int32_t X, int32_t Y, int32_t C) {
  static const int Weights[3] = {1, 2, 1};
  int Sum = 0;
  for (int J = -1; J <= 1; ++J) {
    for (int I = -1; I <= 1; ++I) {
      const int32_t SX = std::clamp(2 * X + I, 0, Src.Width() - 1), SY = std::clamp(2 * Y + J, 0, Src.Height() - 1);
      Sum += Weights[I + 1] * Weights[J + 1] * Src.ScanLine(SY)[SX * Src.GetBytesPerPixel() + C];
    }
  }
  return static_cast<uint8_t>(Sum / 16);
}

TFColorA Px(const TSysBitmap& B, int32_t X, int32_t Y) { return B.Line32(Y)[X]; }

}  // namespace

TEST(SysBitmapUtils, HalvingMatchesTheFilterAtEverySizeAndEdge) {
  struct {
    int32_t W, H;
  } const Sizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 3}, {4, 7}, {1, 9}, {16, 1}, {33, 17}};
  for (TPixelFormat* Format : {PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    for (const auto& S : Sizes) {
      TRef<TSysBitmap> Src = RandomBitmap(S.W, S.H, Format, static_cast<uint32_t>(S.W * 100 + S.H));
      TRef<TSysBitmap> Dst = CreateSysBitmap((S.W + 1) / 2, (S.H + 1) / 2, Format);
      if (Format == PixelFormatR8G8B8) DownsampleHalf24(*Src, *Dst);
      else DownsampleHalf32(*Src, *Dst);
      int Wrong = 0;
      for (int32_t Y = 0; Y < Dst->Height(); ++Y)
        for (int32_t X = 0; X < Dst->Width(); ++X)
          for (int32_t C = 0; C < Dst->GetBytesPerPixel(); ++C)
            Wrong += Dst->ScanLine(Y)[X * Dst->GetBytesPerPixel() + C] != HalvedChannel(*Src, X, Y, C);
      EXPECT_EQ(Wrong, 0) << S.W << "x" << S.H << " bytes per pixel " << Dst->GetBytesPerPixel();
    }
  }
}

TEST(SysBitmapUtils, HalvingEdgeCases) {
  // 1 x 1: every tap is the one pixel.
  TRef<TSysBitmap> One = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  One->Line32(0)[0] = {10, 20, 30, 40};
  TRef<TSysBitmap> OneOut = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  DownsampleHalf32(*One, *OneOut);
  EXPECT_EQ(Px(*OneOut, 0, 0), (TFColorA{10, 20, 30, 40}));

  // 3 x 3 with only the centre set: it reaches pixel (0, 0) through the (1, 1) tap alone.
  TRef<TSysBitmap> Nine = CreateSysBitmap(3, 3, PixelFormatR8G8B8);
  Nine->Line24(1)[1] = {160, 160, 160};
  TRef<TSysBitmap> Four = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  DownsampleHalf24(*Nine, *Four);
  // The centre is a corner tap (weight 1) of all four destination pixels.
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 2; ++X) EXPECT_EQ(Four->Line24(Y)[X], (TFColor{10, 10, 10})) << X << "," << Y;

  // Wrong pixel sizes are assertions; a callback that says stop ends the work.
  TRef<TSysBitmap> Grey = CreateSysBitmap(2, 2, PixelFormatY8);
  EXPECT_EQ(AssertTextOf([&] { DownsampleHalf24(*Grey, *Four); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { DownsampleHalf32(*Nine, *Four); }), u"Assertion failed");
  TRef<TSysBitmap> Big = RandomBitmap(64, 64, PixelFormatR8G8B8, 1);
  TRef<TSysBitmap> Half = CreateSysBitmap(32, 32, PixelFormatR8G8B8);
  int Calls = 0;
  Big->SetOnProgress([&Calls](float) { return ++Calls < 3; });
  DownsampleHalf24(*Big, *Half);
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Half->Line24(31)[31], (TFColor{0, 0, 0}));  // left unfilled
}

TEST(SysBitmapUtils, TurnsMoveEveryPixelWhereThePictureTurns) {
  // A 3 x 2 picture whose pixel (x, y) has blue x and green y.
  auto Numbered = [](TPixelFormat* Format) {
    TRef<TSysBitmap> B = CreateSysBitmap(3, 2, Format);
    for (int32_t Y = 0; Y < 2; ++Y)
      for (int32_t X = 0; X < 3; ++X) {
        uint8_t* P = B->ScanLine(Y) + X * B->GetBytesPerPixel();
        P[0] = static_cast<uint8_t>(X);
        P[1] = static_cast<uint8_t>(Y);
      }
    return B;
  };
  for (TPixelFormat* Format : {PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    const bool Wide = Format == PixelFormatA8R8G8B8;
    TRef<TSysBitmap> Src = Numbered(Format);
    TRef<TSysBitmap> Cw = CreateSysBitmap(2, 3, Format), Ccw = CreateSysBitmap(2, 3, Format);
    (Wide ? Rotate90CW32 : Rotate90CW24)(*Src, *Cw);
    (Wide ? Rotate90CCW32 : Rotate90CCW24)(*Src, *Ccw);
    TRef<TSysBitmap> Half = Numbered(Format);
    (Wide ? Rotate180_32 : Rotate180_24)(*Half);
    const int32_t Bpp = Src->GetBytesPerPixel();
    auto At = [Bpp](const TRef<TSysBitmap>& B, int32_t X, int32_t Y) {
      const uint8_t* P = B->ScanLine(Y) + X * Bpp;
      return std::pair<int, int>(P[0], P[1]);
    };
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 2; ++X) {
        EXPECT_EQ(At(Cw, X, Y), At(Src, Y, 1 - X)) << "clockwise " << X << "," << Y;
        EXPECT_EQ(At(Ccw, X, Y), At(Src, 2 - Y, X)) << "counter-clockwise " << X << "," << Y;
      }
    for (int32_t Y = 0; Y < 2; ++Y)
      for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(At(Half, X, Y), At(Src, 2 - X, 1 - Y)) << "half " << X << "," << Y;
    // The source's top-left corner lands top-right when turned clockwise.
    EXPECT_EQ(At(Cw, 1, 0), std::make_pair(0, 0));
  }
  // An odd height keeps the middle row reversed once; the centre stays.
  TRef<TSysBitmap> Square = RandomBitmap(3, 3, PixelFormatA8R8G8B8, 7);
  TRef<TSysBitmap> Turned = RefCast<TSysBitmap>(Square->Clone());
  Rotate180_32(*Turned);
  EXPECT_EQ(Px(*Turned, 1, 1), Px(*Square, 1, 1));
  EXPECT_EQ(Px(*Turned, 0, 1), Px(*Square, 2, 1));
  EXPECT_EQ(Px(*Turned, 0, 0), Px(*Square, 2, 2));

  TRef<TSysBitmap> WrongSize = CreateSysBitmap(3, 2, PixelFormatR8G8B8);
  EXPECT_EQ(AssertTextOf([&] { Rotate90CW24(*Numbered(PixelFormatR8G8B8), *WrongSize); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { Rotate180_24(*Square); }), u"Assertion failed");
}

TEST(SysBitmapUtils, BlendOverTable) {
  struct {
    TFColorA Dst, Src, Expected;
  } const Cases[] = {
      {{255, 255, 255, 255}, {255, 255, 255, 128}, {255, 255, 255, 255}},  // white over white stays white
      {{1, 2, 3, 0}, {200, 100, 50, 128}, {200, 100, 50, 128}},          // over nothing: the source
      {{1, 2, 3, 99}, {255, 255, 255, 255}, {255, 255, 255, 255}},        // opaque source: the source
      {{1, 2, 3, 99}, {200, 100, 50, 0}, {1, 2, 3, 99}},                  // invisible source: unchanged
      {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}},       // half white over black
      {{0, 0, 255, 128}, {255, 0, 0, 128}, {169, 0, 83, 192}},            // two halves
  };
  for (const auto& C : Cases) {
    TRef<TSysBitmap> Dst = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8), Src = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
    Dst->Line32(0)[0] = C.Dst;
    Src->Line32(0)[0] = C.Src;
    EXPECT_TRUE(BlendOver32(*Dst, 0, 0, 1, 1, *Src, 0, 0));
    const TFColorA Got = Px(*Dst, 0, 0);
    EXPECT_EQ(Got, C.Expected) << int(Got.B) << "," << int(Got.G) << "," << int(Got.R) << "," << int(Got.A);
  }
  // Clipping: only the overlap changes; nothing left answers false.
  TRef<TSysBitmap> Dst = CreateSysBitmap(3, 3, PixelFormatA8R8G8B8), Src = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  Src->FillRect({0, 0, 2, 2}, 0xFF0000FFu);
  EXPECT_TRUE(BlendOver32(*Dst, 2, 2, 5, 5, *Src, 0, 0));
  EXPECT_EQ(Px(*Dst, 2, 2), (TFColorA{255, 0, 0, 255}));
  EXPECT_EQ(Px(*Dst, 1, 1), (TFColorA{0, 0, 0, 0}));
  EXPECT_FALSE(BlendOver32(*Dst, 3, 0, 1, 1, *Src, 0, 0));
  EXPECT_FALSE(BlendOver32(*Dst, 0, 0, 2, 2, *Src, 2, 0));
}

TEST(SysBitmapUtils, AlphaAndGreyRoutines) {
  TRef<TSysBitmap> B = CreateSysBitmap(3, 1, PixelFormatA8R8G8B8);
  B->Line32(0)[0] = {64, 64, 64, 0};   // grey: white at its brightness
  B->Line32(0)[1] = {0, 0, 255, 0};    // pure red: kept
  B->Line32(0)[2] = {0, 100, 200, 0};  // mixed: lifted toward white
  AlphaFromMaxChannel(*B);
  EXPECT_EQ(Px(*B, 0, 0), (TFColorA{255, 255, 255, 64}));
  EXPECT_EQ(Px(*B, 1, 0), (TFColorA{0, 0, 255, 255}));
  // S = 200, P = 100, Q = 100: k = 55 * 155 * 155; channels c + (255 - c) * k div 255^3.
  EXPECT_EQ(Px(*B, 2, 0), (TFColorA{20, 112, 204, 200}));
  TRef<TSysBitmap> Rgb = CreateSysBitmap(1, 1, PixelFormatR8G8B8);
  EXPECT_EQ(AssertTextOf([&] { AlphaFromMaxChannel(*Rgb); }), u"Assertion failed");

  TRef<TSysBitmap> G = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  G->Line32(0)[0] = {10, 20, 60, 201};
  GrayscaleBitmap32(G.Get());
  EXPECT_EQ(Px(*G, 0, 0), (TFColorA{30, 30, 30, 201}));
  GrayscaleDim32(G.Get());
  EXPECT_EQ(Px(*G, 0, 0), (TFColorA{30, 30, 30, 50}));
  GrayscaleBitmap32(nullptr);
  GrayscaleDim32(Rgb.Get());  // not 4 bytes: untouched
  EXPECT_EQ(Rgb->Line24(0)[0], (TFColor{0, 0, 0}));

  TRef<TSysBitmap> A = CreateSysBitmap(4, 3, PixelFormatA8R8G8B8);
  SetAlphaRect(*A, {-5, 1, 2, 99}, 77);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Px(*A, X, Y).A, X < 2 && Y >= 1 ? 77 : 0) << X << "," << Y;
  SetAlphaRect(*A, {3, 3, 1, 1}, 5);  // empty
  EXPECT_EQ(AssertTextOf([&] { SetAlphaRect(*Rgb, {0, 0, 1, 1}, 1); }), u"Assertion failed");
}

TEST(SysBitmapUtils, IsFullyOpaque) {
  TRef<TSysBitmap> Rgb = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  TRef<TSysBitmap> Argb = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  Argb->FillRect({0, 0, 2, 2}, 0xFF123456u);
  TRef<TSysBitmap> Abgr = CreateSysBitmap(2, 2, PixelFormatA16R16G16B16);
  Abgr->FillRect({0, 0, 2, 2}, 0xFF123456u);
  EXPECT_FALSE(IsFullyOpaque(nullptr));
  EXPECT_TRUE(IsFullyOpaque(Rgb.Get()));
  EXPECT_TRUE(IsFullyOpaque(Argb.Get()));
  EXPECT_TRUE(IsFullyOpaque(Abgr.Get()));
  Argb->Line32(1)[1].A = 254;
  EXPECT_FALSE(IsFullyOpaque(Argb.Get()));
  Abgr->FillRect({1, 1, 2, 2}, 0x80123456u);
  EXPECT_FALSE(IsFullyOpaque(Abgr.Get()));
}

TEST(SysBitmapUtils, TileRectRepeatsTheSourceFromTheRectCorner) {
  // Source pixels numbered 1..4 in a 2 x 2 block at (1, 1) of a 3 x 3 bitmap.
  TRef<TSysBitmap> Src = CreateSysBitmap(3, 3, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 3; ++X) Src->Line32(Y)[X] = {static_cast<uint8_t>(Y * 3 + X), 0, 0, 255};
  TRef<TSysBitmap> Dst = CreateSysBitmap(8, 6, PixelFormatA8R8G8B8);
  // Tiles anchored at (-1, 1); only x 1..6, y 2..4 may change.
  TileRect(*Dst, *Src, {-1, 1, 20, 20}, {1, 1, 3, 3}, {1, 2, 7, 5});
  for (int32_t Y = 0; Y < 6; ++Y) {
    for (int32_t X = 0; X < 8; ++X) {
      const bool Inside = X >= 1 && X < 7 && Y >= 2 && Y < 5;
      const int TX = (X + 1) % 2, TY = (Y - 1) % 2;
      const uint8_t Expected = Inside ? static_cast<uint8_t>((1 + TY) * 3 + 1 + TX) : 0;
      EXPECT_EQ(Px(*Dst, X, Y).B, Expected) << X << "," << Y;
    }
  }
  // A huge target with a one-pixel tile finishes at once: only visible tiles are copied.
  TileRect(*Dst, *Src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {2, 2, 3, 3}, {0, 0, 8, 6});
  EXPECT_EQ(Px(*Dst, 0, 0).B, 8);
  EXPECT_EQ(Px(*Dst, 7, 5).B, 8);
  EXPECT_EQ(AssertTextOf([&] { TileRect(*Dst, *Src, {0, 0, 2, 2}, {1, 1, 1, 3}, {0, 0, 2, 2}); }),
            u"Assertion failed");
}

namespace {

// BlendOver32's arithmetic written out for one pixel, the table's entry computed in place.
TFColorA BlendOverPixel(TFColorA D, TFColorA S) {
  if (S.A == 0) return D;
  if (S.A == 255 || D.A == 0) return S;
  const uint32_t Out = 255 - (255 - D.A) * (255 - S.A) / 255;
  const uint32_t DstW = (255 - S.A) * D.A / 255;
  uint32_t Recip = ((1u << 20) + Out / 2) / Out;
  if (Recip == 4112) Recip = 4113;
  auto Mix = [&](uint8_t Dc, uint8_t Sc) { return static_cast<uint8_t>((Dc * DstW + Sc * uint32_t{S.A}) * Recip >> 20); };
  return {Mix(D.B, S.B), Mix(D.G, S.G), Mix(D.R, S.R), static_cast<uint8_t>(Out)};
}

}  // namespace

// Every pair of alphas again, with channels at the ends of their range, where the sums and
// products of the arithmetic are largest or smallest.
TEST(SysBitmapUtils, BlendOverMatchesItsArithmeticAtTheChannelExtremes) {
  struct TCase {
    uint8_t Dc, Sc;
  };
  const TCase Cases[] = {{255, 255}, {255, 0}, {0, 255}, {0, 0}, {254, 1}, {128, 127}};
  constexpr int32_t W = 256;
  for (const TCase& C : Cases) {
    TRef<TSysBitmap> Dst = CreateSysBitmap(W, 256, PixelFormatA8R8G8B8), Src = CreateSysBitmap(W, 256, PixelFormatA8R8G8B8);
    for (int32_t Y = 0; Y < 256; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        Dst->Line32(Y)[X] = {C.Dc, C.Sc, C.Dc, static_cast<uint8_t>(Y)};
        Src->Line32(Y)[X] = {C.Sc, C.Dc, C.Sc, static_cast<uint8_t>(X)};
      }
    ASSERT_TRUE(BlendOver32(*Dst, 0, 0, W, 256, *Src, 0, 0));
    for (int32_t Y = 0; Y < 256; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColorA Want = BlendOverPixel({C.Dc, C.Sc, C.Dc, static_cast<uint8_t>(Y)},
                                             {C.Sc, C.Dc, C.Sc, static_cast<uint8_t>(X)});
        ASSERT_EQ(Px(*Dst, X, Y), Want) << int{C.Dc} << "/" << int{C.Sc} << " at " << X << "," << Y;
      }
  }
}

// The row is worked sixteen, eight and one pixel at a time as the processor allows: each pair of
// alphas blended in pieces of every width around those steps goes through each way.
TEST(SysBitmapUtils, BlendOverMatchesItsArithmeticInPiecesOfEveryWidth) {
  constexpr int32_t W = 256;
  for (int32_t Piece : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 40, W}) {
    TRef<TSysBitmap> Dst = CreateSysBitmap(W, 256, PixelFormatA8R8G8B8), Src = CreateSysBitmap(W, 256, PixelFormatA8R8G8B8);
    std::mt19937 Rng(static_cast<uint32_t>(Piece));
    for (int32_t Y = 0; Y < 256; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const uint32_t R = Rng(), Q = Rng();
        Dst->Line32(Y)[X] = {static_cast<uint8_t>(R), static_cast<uint8_t>(R >> 8), static_cast<uint8_t>(R >> 16),
                             static_cast<uint8_t>(Y)};
        Src->Line32(Y)[X] = {static_cast<uint8_t>(Q), static_cast<uint8_t>(Q >> 8), static_cast<uint8_t>(Q >> 16),
                             static_cast<uint8_t>(X)};
      }
    TRef<TSysBitmap> Before = CreateSysBitmap(W, 256, PixelFormatA8R8G8B8);
    for (int32_t Y = 0; Y < 256; ++Y) std::copy(Dst->Line32(Y), Dst->Line32(Y) + W, Before->Line32(Y));
    for (int32_t X = 0; X < W; X += Piece) ASSERT_TRUE(BlendOver32(*Dst, X, 0, std::min(Piece, W - X), 256, *Src, X, 0));
    for (int32_t Y = 0; Y < 256; ++Y)
      for (int32_t X = 0; X < W; ++X)
        ASSERT_EQ(Px(*Dst, X, Y), BlendOverPixel(Before->Line32(Y)[X], Src->Line32(Y)[X]))
            << "pieces of " << Piece << " at " << X << "," << Y;
  }
}

TEST(SysBitmapUtils, BlendOverMatchesItsArithmeticForEveryPairOfAlphas) {
  // Each row holds one destination alpha against every source alpha, colours random, extremes
  // included; the blended part starts at an odd column and is of an odd width, so that pixels
  // go through the wide path and the one-by-one path.
  constexpr int32_t W = 256 + 7, H = 256;
  TRef<TSysBitmap> Dst = CreateSysBitmap(W + 3, H, PixelFormatA8R8G8B8), Src = CreateSysBitmap(W, H, PixelFormatA8R8G8B8);
  std::mt19937 Rng(17);
  std::vector<TFColorA> Before(static_cast<size_t>(W + 3) * H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W + 3; ++X) {
      const uint32_t R = Rng();
      TFColorA D{static_cast<uint8_t>(R), static_cast<uint8_t>(R >> 8), static_cast<uint8_t>(R >> 16), static_cast<uint8_t>(Y)};
      if (X % 5 == 0) D.B = D.G = D.R = 255;
      Dst->Line32(Y)[X] = D;
      Before[static_cast<size_t>(Y) * (W + 3) + X] = D;
      if (X < W) {
        const uint32_t Q = Rng();
        TFColorA S{static_cast<uint8_t>(Q), static_cast<uint8_t>(Q >> 8), static_cast<uint8_t>(Q >> 16), static_cast<uint8_t>(X)};
        if (X % 7 == 0) S.B = S.G = S.R = 255;
        if (X % 11 == 0) S.B = S.G = S.R = 0;
        Src->Line32(Y)[X] = S;
      }
    }
  ASSERT_TRUE(BlendOver32(*Dst, 3, 0, W, H, *Src, 0, 0));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W + 3; ++X) {
      const TFColorA Old = Before[static_cast<size_t>(Y) * (W + 3) + X];
      const TFColorA Want = X < 3 ? Old : BlendOverPixel(Old, Src->Line32(Y)[X - 3]);
      ASSERT_EQ(Px(*Dst, X, Y), Want) << X << "," << Y;
    }
}
