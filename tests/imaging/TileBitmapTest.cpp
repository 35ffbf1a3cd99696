#include "imaging/TileBitmap.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "support/AssertText.h"

namespace {

// A source whose pixel (x, y) has blue x, green y, red 100 and alpha 200 (24-bit: no alpha).
TRef<TSysBitmap> Source(int32_t W, int32_t H, TPixelFormat* Format) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, Format);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint8_t* P = B->ScanLine(Y) + X * B->GetBytesPerPixel();
      P[0] = static_cast<uint8_t>(X);
      P[1] = static_cast<uint8_t>(Y);
      P[2] = 100;
      if (B->GetBytesPerPixel() == 4) P[3] = 200;
    }
  return B;
}

}  // namespace

// A 4 x 2 source in 2 x 1 tiles: view 8 x 4, each tile framed by a copy of its own edge.
TEST(TileBitmap, GeometryAndBorders) {
  TRef<TSysBitmap> Src = Source(4, 2, PixelFormatR8G8B8);
  auto View = MakeRef<TTileBitmap>(Src.Get(), 2, 1, false);
  EXPECT_EQ(View->Width(), 8);
  EXPECT_EQ(View->Height(), 4);
  EXPECT_EQ(View->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(View->ColumnMap(), (std::vector<uint8_t>{1, 0, 0, 1, 1, 0, 0, 1}));
  // View rows 0 and 1 show source row 0, rows 2 and 3 source row 1.
  const int32_t SourceRow[] = {0, 0, 1, 1};
  for (int32_t Y = 0; Y < 4; ++Y) {
    std::vector<TFColor> Row(8);
    EXPECT_EQ(View->GetPixels24(Row, 0, 0, Y, 8), 24);
    const uint8_t Columns[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int32_t X = 0; X < 8; ++X) {
      EXPECT_EQ(Row[X].B, Columns[X]) << X << "," << Y;
      EXPECT_EQ(Row[X].G, SourceRow[Y]) << X << "," << Y;
    }
  }
  // A read that starts inside a row follows the same columns.
  std::vector<TFColor> Part(3);
  View->GetPixels24(Part, 0, 3, 1, 3);
  EXPECT_EQ(Part[0].B, 1);
  EXPECT_EQ(Part[1].B, 2);
  EXPECT_EQ(Part[2].B, 2);
}

TEST(TileBitmap, BorderPixelsOf32BitReadsHaveAlpha0) {
  TRef<TSysBitmap> Src = Source(4, 4, PixelFormatA8R8G8B8);
  auto View = MakeRef<TTileBitmap>(Src.Get(), 2, 2, false);
  struct {
    int32_t X, Y;
    uint8_t B, G, A;
  } const Cases[] = {
      {0, 1, 0, 0, 0},    // left border column
      {1, 1, 0, 0, 200},  // inner
      {2, 2, 1, 1, 200},  // inner
      {3, 2, 1, 1, 0},    // right border column of tile 0
      {2, 3, 1, 1, 0},    // bottom border row
      {5, 4, 2, 2, 0},    // top border row of the second tile row
      {6, 6, 3, 3, 200},
  };
  for (const auto& C : Cases) {
    TFColorA P[1];
    View->GetPixels32(P, 0, C.X, C.Y, 1);
    EXPECT_EQ(P[0].B, C.B) << C.X << "," << C.Y;
    EXPECT_EQ(P[0].G, C.G) << C.X << "," << C.Y;
    EXPECT_EQ(P[0].R, 100);
    EXPECT_EQ(P[0].A, C.A) << C.X << "," << C.Y;
  }
  // The byte-level read goes through the same typed read.
  std::vector<uint8_t> Bytes(8);
  EXPECT_EQ(View->GetPixels(Bytes, 0, 0, 1, 2), 8);
  EXPECT_EQ(Bytes, (std::vector<uint8_t>{0, 0, 100, 0, 0, 0, 100, 200}));
}

// Runs that reach outside the view copy only what lies inside; the other places of the
// buffer stay as they were.
TEST(TileBitmap, RunsAreClippedToTheView) {
  TRef<TSysBitmap> Src = Source(4, 2, PixelFormatA8R8G8B8);
  auto View = MakeRef<TTileBitmap>(Src.Get(), 2, 1, false);
  struct {
    int32_t X, Y, Count, Bytes;
    std::vector<int> Blue;  // -1: untouched
  } const Cases[] = {
      {-2, 1, 4, 8, {-1, -1, 0, 0}},
      {6, 1, 4, 8, {3, 3, -1, -1}},
      {-1, 1, 10, 32, {-1, 0, 0, 1, 1, 2, 2, 3, 3, -1}},
      {0, -1, 4, 0, {-1, -1, -1, -1}},
      {0, 4, 4, 0, {-1, -1, -1, -1}},
      {8, 0, 2, 0, {-1, -1}},
      {-5, 0, 3, 0, {-1, -1, -1}},
  };
  for (const auto& C : Cases) {
    std::vector<TFColorA> Buffer(C.Blue.size(), TFColorA{77, 77, 77, 77});
    EXPECT_EQ(View->GetPixels32(Buffer, 0, C.X, C.Y, C.Count), C.Bytes) << C.X << "," << C.Y;
    for (std::size_t I = 0; I < C.Blue.size(); ++I)
      EXPECT_EQ(Buffer[I].B, C.Blue[I] < 0 ? 77 : C.Blue[I]) << C.X << "," << C.Y << " at " << I;
  }
}

TEST(TileBitmap, ChecksAndOwnership) {
  TRef<TSysBitmap> Src = Source(5, 3, PixelFormatR8G8B8);
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TTileBitmap>(Src.Get(), 6, 1, false); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TTileBitmap>(Src.Get(), 0, 1, false); }), u"Assertion failed");
  // Columns left over by the division stay within the source.
  auto View = MakeRef<TTileBitmap>(Src.Get(), 2, 1, false);
  EXPECT_EQ(View->Width(), 9);
  std::vector<TFColor> Row(9);
  View->GetPixels24(Row, 0, 0, 2, 9);
  EXPECT_LE(Row[8].B, 4);
  std::vector<uint8_t> Small(6);
  EXPECT_EQ(AssertTextOf([&] { View->GetPixels(Small, 0, 9, 0, 1); }), u"TTileBitmap.GetPixels (X,Y) out of Bitmap.Size");
  EXPECT_EQ(AssertTextOf([&] { View->GetPixels(Small, 0, 0, 0, 3); }),
            u"TTileBitmap.GetPixels - Not Enought Pixel Buffer Space");
  EXPECT_EQ(AssertTextOf([&] { View->GetPixels32(std::span<TFColorA>(), 0, 0, 0, 1); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { View->GetPixels24(Row, 5, 0, 0, 5); }), u"Assertion failed");
  // An owning view gives its reference back.
  RefAddRef(Src.Get());
  MakeRef<TTileBitmap>(Src.Get(), 1, 1, true);
  EXPECT_EQ(Src->RefCount(), 1);
}
