// The pixel converter, the bilinear scaler and compositing against pixman doing the same job
// on the same pixels ("ratio": our time over pixman's). Pixman keeps its colours premultiplied
// by alpha: its compositing is the premultiplied OVER of the same pictures, where ours blends
// straight alpha, and its bilinear filter samples pixel centres where ours maps corner to
// corner. The conversion gives the same bytes on both sides.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "imaging/BlockBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/PixelConverters.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmapUtils.h"

namespace pixman_bench {  // own scope: other files of the unity batch use the same helper names

// A bitmap stored top row first, as pixman's images are.
TRef<TSysBitmap> Block(int32_t W, int32_t H, TPixelFormat* Format) {
  return TRef<TSysBitmap>(new TBlockBitmap(W, H, Format));
}

// Random pixels of Bytes a pixel, rows 4-byte aligned; with 4 bytes, a quarter opaque and a
// sixteenth transparent.
TRef<TSysBitmap> RandomPicture(int32_t W, int32_t H, TPixelFormat* Format) {
  TRef<TSysBitmap> P = Block(W, H, Format);
  std::mt19937 Random(11);
  const int32_t Bytes = Format->BytesPerPixel;
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* Row = P->ScanLine(Y);
    for (int32_t X = 0; X < W * Bytes; ++X) Row[X] = static_cast<uint8_t>(Random());
    if (Bytes == 4)
      for (int32_t X = 0; X < W; ++X) {
        const uint32_t R = Random() % 16;
        Row[X * 4 + 3] = R < 4 ? 255 : R == 4 ? 0 : Row[X * 4 + 3];
      }
  }
  return P;
}

// A pixman image over the bitmap's own rows (rows must lie at one stride, top row first).
pixman_image_t* PixmanView(TSysBitmap& B, pixman_format_code_t Format) {
  return pixman_image_create_bits(Format, B.Width(), B.Height(), reinterpret_cast<uint32_t*>(B.ScanLine(0)),
                                  static_cast<int>(B.Pitch()));
}

struct TPixmanImage {
  pixman_image_t* Image;
  ~TPixmanImage() { pixman_image_unref(Image); }
};

bool SameBytes(TSysBitmap& A, TSysBitmap& B) {
  const auto Bytes = static_cast<std::size_t>(A.Width()) * A.GetBytesPerPixel();
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    if (std::memcmp(A.ScanLine(Y), B.ScanLine(Y), Bytes) != 0) return false;
  return true;
}

void Convert_R8G8B8_to_A8R8G8B8_1080p_vs_pixman(benchmark::State& State) {
  InitializeImaging();
  TRef<TSysBitmap> Src = RandomPicture(1920, 1080, PixelFormatR8G8B8);
  TRef<TSysBitmap> Ours = Block(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ref = Block(1920, 1080, PixelFormatA8R8G8B8);
  if (Src->Pitch() <= 0 || Ours->Pitch() <= 0) {
    State.SkipWithError("bitmaps stored bottom-up");
    return;
  }
  const auto* Conv = static_cast<const TConvertOperator*>(GetPixelConverter(PixelFormatA8R8G8B8, PixelFormatR8G8B8));
  TPixmanImage S{PixmanView(*Src, PIXMAN_r8g8b8)}, D{PixmanView(*Ref, PIXMAN_a8r8g8b8)};
  RunAgainst(
      State, [] {},
      [&] {
        for (int32_t Y = 0; Y < 1080; ++Y) Conv->Convert(Ours->ScanLine(Y), Src->ScanLine(Y), 1920);
        benchmark::ClobberMemory();
      },
      [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, S.Image, nullptr, D.Image, 0, 0, 0, 0, 0, 0, 1920, 1080);
        benchmark::ClobberMemory();
      });
  State.counters["same"] = SameBytes(*Ours, *Ref);
}

void BilinearResize32_4K_to_1080p_vs_pixman(benchmark::State& State) {
  InitializeImaging();
  TRef<TSysBitmap> Src = RandomPicture(3840, 2160, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ours = Block(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ref = Block(1920, 1080, PixelFormatA8R8G8B8);
  if (Src->Pitch() <= 0 || Ref->Pitch() <= 0) {
    State.SkipWithError("bitmaps stored bottom-up");
    return;
  }
  TBitmapParams SP, DP;
  InitBitmapParams(SP, *Src);
  InitBitmapParams(DP, *Ours);
  TPixmanImage S{PixmanView(*Src, PIXMAN_a8r8g8b8)}, D{PixmanView(*Ref, PIXMAN_a8r8g8b8)};
  pixman_transform_t Scale;
  pixman_transform_init_scale(&Scale, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
  pixman_image_set_transform(S.Image, &Scale);
  pixman_image_set_filter(S.Image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(S.Image, PIXMAN_REPEAT_PAD);
  RunAgainst(
      State, [] {}, [&] { BilinearResize32(DP, SP); },
      [&] { pixman_image_composite32(PIXMAN_OP_SRC, S.Image, nullptr, D.Image, 0, 0, 0, 0, 0, 0, 1920, 1080); });
}

void BlendOver32_1080p_vs_pixman(benchmark::State& State) {
  InitializeImaging();
  TRef<TSysBitmap> Src = RandomPicture(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Base = RandomPicture(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ours = Block(1920, 1080, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ref = Block(1920, 1080, PixelFormatA8R8G8B8);
  if (Src->Pitch() <= 0 || Ref->Pitch() <= 0) {
    State.SkipWithError("bitmaps stored bottom-up");
    return;
  }
  TPixmanImage S{PixmanView(*Src, PIXMAN_a8r8g8b8)}, D{PixmanView(*Ref, PIXMAN_a8r8g8b8)};
  const std::size_t RowBytes = 1920 * 4;
  RunAgainst(
      State,
      [&] {
        for (int32_t Y = 0; Y < 1080; ++Y) {
          std::memcpy(Ours->ScanLine(Y), Base->ScanLine(Y), RowBytes);
          std::memcpy(Ref->ScanLine(Y), Base->ScanLine(Y), RowBytes);
        }
      },
      [&] { BlendOver32(*Ours, 0, 0, 1920, 1080, *Src, 0, 0); },
      [&] { pixman_image_composite32(PIXMAN_OP_OVER, S.Image, nullptr, D.Image, 0, 0, 0, 0, 0, 0, 1920, 1080); });
}

BENCHMARK(Convert_R8G8B8_to_A8R8G8B8_1080p_vs_pixman)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BilinearResize32_4K_to_1080p_vs_pixman)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BlendOver32_1080p_vs_pixman)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace pixman_bench
