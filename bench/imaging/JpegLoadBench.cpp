// A 24-megapixel JPEG (6000 x 4000, made once with libjpeg from a generated picture) loaded
// through our JPEG loader at each of the levels it decodes directly (0 to 3: scale 1/1 to
// 1/8), against a plain libjpeg decode of the same file at the same scale into a buffer.
// Ours includes everything a level request costs: the loader taking the file, the header,
// the profile search and the store. "ratio" is our time over libjpeg's (target: at most 1.1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/support/RunAgainst.h"
#include "foundation/StringStream.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/SysJpegLoader.h"
#include "tests/support/PlainJpeg.h"

namespace jpeg_load_bench {  // own scope: other files of the unity batch use the same helper names

namespace {

constexpr int32_t Width = 6000;
constexpr int32_t Height = 4000;

// Smooth gradients with some noise, compressed at quality 90.
const std::string& Photo() {
  static const std::string File = [] {
    jpeg_compress_struct Info;
    jpeg_error_mgr Error;
    Info.err = jpeg_std_error(&Error);
    jpeg_create_compress(&Info);
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
    jpeg_mem_dest(&Info, &Out, &OutSize);
    Info.image_width = Width;
    Info.image_height = Height;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 90, TRUE);
    jpeg_start_compress(&Info, TRUE);
    std::vector<unsigned char> Row(static_cast<std::size_t>(Width) * 3);
    std::mt19937 Random(5);
    while (Info.next_scanline < Info.image_height) {
      const int32_t Y = static_cast<int32_t>(Info.next_scanline);
      for (int32_t X = 0; X < Width; ++X) {
        Row[X * 3 + 0] = static_cast<unsigned char>(X / 24 + Random() % 16);
        Row[X * 3 + 1] = static_cast<unsigned char>(Y / 16 + (X * Y) % 7);
        Row[X * 3 + 2] = static_cast<unsigned char>((X + Y) / 40);
      }
      JSAMPROW P = Row.data();
      jpeg_write_scanlines(&Info, &P, 1);
    }
    jpeg_finish_compress(&Info);
    std::string Bytes(reinterpret_cast<const char*>(Out), OutSize);
    jpeg_destroy_compress(&Info);
    std::free(Out);
    return Bytes;
  }();
  return File;
}

void LoadLevel(benchmark::State& State) {
  InitializeImaging();
  const int32_t Level = static_cast<int32_t>(State.range(0));
  const std::string& File = Photo();
  // As the program loads an image: the file's bytes in a stream handed over to the loader.
  TRef<TStream> Stream;
  RunAgainst(
      State, [&] { Stream = TRef<TStream>(new TStringStream(File)); },
      [&] {
        TRef<TBitmapStore> Store = LoadJpeg(Stream.Detach(), u"photo.jpg", true, nullptr);
        benchmark::DoNotOptimize(Store->GetLevelBitmap(Level, nullptr, nullptr));
      },
      [&] { benchmark::DoNotOptimize(PlainJpegDecode(File, 1 << Level).Pixels); });
}

}  // namespace

BENCHMARK(LoadLevel)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace jpeg_load_bench
