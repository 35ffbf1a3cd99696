// Decoding 4K PNG files of the kinds a show holds (RGB, RGBA, palette, 16 bits a sample,
// interlaced, grey, screenshot-like flat colours; RGB with all its image data in one chunk),
// from memory through the PNG loader into the 24- or 32-bit bitmap it delivers, against
// libpng reading the same file into rows of the same layout (blue, green, red, and alpha
// where our bitmap has it: a palette image comes as 32 bits a pixel even without
// transparency, so libpng adds an opaque alpha byte after each of its pixels too). Each
// benchmark reports "ratio", our time divided by libpng's, and the peak memory of one decode
// of each ("peak_MiB" ours, "ref_peak_MiB" libpng's). The files are written by libpng; before
// timing, the two decoders' pixels are compared.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/PeakMemory.h"
#include "bench/support/RunAgainst.h"
#include "foundation/StringStream.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "imaging/loaders/SysPngLoader.h"

namespace png_decode_bench {  // own scope: other files of the unity batch use the same helper names

namespace {

constexpr int32_t Width = 3840;
constexpr int32_t Height = 2160;

enum TKind { Rgb8, Rgba8, Palette8, Rgb16, Rgb8Interlaced, Grey8, Screenshot, Rgb8OneChunk };

// A photograph-like picture: smooth gradients, soft shapes and some grain.
struct TPicture {
  int32_t ColorType = PNG_COLOR_TYPE_RGB;
  int32_t Depth = 8;
  int32_t Interlace = PNG_INTERLACE_NONE;
  bool OneChunk = false;  // the image data in one IDAT chunk (libpng writes chunks of 8 KiB)
  std::vector<std::vector<uint8_t>> Rows;
  std::vector<png_color> Palette;
};

TPicture MakePicture(TKind Kind) {
  TPicture P;
  const int32_t Channels = Kind == Rgba8 ? 4 : Kind == Palette8 || Kind == Grey8 ? 1 : 3;
  P.ColorType = Kind == Rgba8      ? PNG_COLOR_TYPE_RGBA
                : Kind == Palette8 ? PNG_COLOR_TYPE_PALETTE
                : Kind == Grey8    ? PNG_COLOR_TYPE_GRAY
                                   : PNG_COLOR_TYPE_RGB;
  P.Depth = Kind == Rgb16 ? 16 : 8;
  P.Interlace = Kind == Rgb8Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  P.OneChunk = Kind == Rgb8OneChunk;
  if (Kind == Palette8)
    for (int32_t I = 0; I < 256; ++I)
      P.Palette.push_back({static_cast<png_byte>(I), static_cast<png_byte>(255 - I), static_cast<png_byte>(I * 7)});
  std::mt19937 Random(4096);
  const int32_t SampleBytes = P.Depth / 8;
  for (int32_t Y = 0; Y < Height; ++Y) {
    std::vector<uint8_t> Row(static_cast<std::size_t>(Width) * Channels * SampleBytes);
    for (int32_t X = 0; X < Width; ++X) {
      const double Wave = std::sin(X * 0.004) * std::cos(Y * 0.006);
      const double Base[4] = {128 + 100 * Wave, 90 + 0.03 * X + 0.02 * Y, 200 - 0.04 * Y + 30 * Wave,
                              255 * (0.5 + 0.5 * std::sin((X + Y) * 0.01))};
      for (int32_t C = 0; C < Channels; ++C) {
        const int32_t Grain = static_cast<int32_t>(Random() % 9) - 4;
        double V = Kind == Palette8 ? (X / 16 + Y / 32) % 256 : Base[C] + Grain;
        // Screenshots: flat panels in a few colours, with thin lines and text-like specks.
        if (Kind == Screenshot)
          V = ((X / 240 + Y / 135) % 3) * 60 + C * 40 + ((X % 97 < 2 || (Y % 23 < 9 && (X * 7 + Y) % 11 < 3)) ? 120 : 0);
        V = std::min(255.0, std::max(0.0, V));
        const uint16_t Sample = static_cast<uint16_t>(P.Depth == 16 ? V * 257 + (Random() % 64) : V);
        uint8_t* At = Row.data() + (static_cast<std::size_t>(X) * Channels + C) * SampleBytes;
        if (SampleBytes == 2) {
          At[0] = static_cast<uint8_t>(std::min<uint32_t>(Sample, 65535) >> 8);
          At[1] = static_cast<uint8_t>(Sample);
        } else {
          At[0] = static_cast<uint8_t>(Sample);
        }
      }
    }
    P.Rows.push_back(std::move(Row));
  }
  return P;
}

void AppendData(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* Out = static_cast<std::string*>(png_get_io_ptr(Png));
  Out->append(reinterpret_cast<const char*>(Data), Length);
}

// The picture written by libpng with its default filter choice and compression.
std::string WritePng(const TPicture& P) {
  std::string Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    throw std::runtime_error("libpng could not write the picture");
  }
  png_set_write_fn(Png, &Out, AppendData, nullptr);
  if (P.OneChunk) png_set_compression_buffer_size(Png, 64 << 20);
  png_set_IHDR(Png, Info, Width, Height, P.Depth, P.ColorType, P.Interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!P.Palette.empty()) png_set_PLTE(Png, Info, P.Palette.data(), static_cast<int>(P.Palette.size()));
  std::vector<png_bytep> Rows;
  for (const auto& R : P.Rows) Rows.push_back(const_cast<png_bytep>(R.data()));
  png_set_rows(Png, Info, Rows.data());
  png_write_png(Png, Info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

struct TReader {
  const std::string* Data;
  std::size_t At = 0;
};

void ReadData(png_structp Png, png_bytep Out, png_size_t Length) {
  auto* R = static_cast<TReader*>(png_get_io_ptr(Png));
  if (R->At + Length > R->Data->size()) png_error(Png, "read past the end");
  std::memcpy(Out, R->Data->data() + R->At, Length);
  R->At += Length;
}

// libpng's decode into rows of blue, green, red (and alpha): 8 bits a sample, palettes
// and grey expanded, 16-bit samples cut to their high byte. OutBpp is the bytes a pixel of
// our bitmap: 4 for an image without alpha adds an opaque alpha byte after each pixel.
std::vector<uint8_t> DecodeWithLibpng(const std::string& File, int32_t OutBpp) {
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  std::vector<uint8_t> Pixels;
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_read_struct(&Png, &Info, nullptr);
    throw std::runtime_error("libpng could not read the picture");
  }
  TReader Reader{&File};
  png_set_read_fn(Png, &Reader, ReadData);
  png_read_info(Png, Info);
  const int ColorType = png_get_color_type(Png, Info);
  if (ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (png_get_valid(Png, Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(Png);
  // Grey comes as blue, green and red from us.
  if ((ColorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(Png);
  if (OutBpp == 4 && (ColorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(Png, Info, PNG_INFO_tRNS))
    png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  png_set_strip_16(Png);
  png_set_bgr(Png);
  png_set_interlace_handling(Png);
  png_read_update_info(Png, Info);
  const int32_t Bpp = png_get_channels(Png, Info);
  if (Bpp != OutBpp) throw std::runtime_error("libpng gives another pixel layout");
  const std::size_t Stride = static_cast<std::size_t>(Width) * Bpp;
  Pixels.resize(Stride * Height);
  std::vector<png_bytep> Rows(Height);
  for (int32_t Y = 0; Y < Height; ++Y) Rows[Y] = Pixels.data() + Stride * Y;
  png_read_image(Png, Rows.data());
  png_read_end(Png, nullptr);
  png_destroy_read_struct(&Png, &Info, nullptr);
  return Pixels;
}

// Our decode of the file held by Stream: the PNG loader's store and its level 0 bitmap.
TRef<TBitmapStore> DecodeWithOurs(TStream* Stream) {
  Stream->SetPosition(0);
  TRef<TBitmapStore> Store = LoadPng(Stream, u"bench.png", false, nullptr);
  if (!Store || !Store->GetLevelBitmap(0, nullptr, nullptr)) throw std::runtime_error("no image");
  return Store;
}

bool SamePixels(TSysBitmap& Ours, const std::vector<uint8_t>& Theirs, int32_t Bpp) {
  for (int32_t Y = 0; Y < Height; ++Y)
    if (std::memcmp(Ours.ScanLine(Y), Theirs.data() + static_cast<std::size_t>(Y) * Width * Bpp,
                    static_cast<std::size_t>(Width) * Bpp) != 0)
      return false;
  return true;
}

void BM_DecodePng4K_vs_libpng(benchmark::State& State) {
  InitializeImaging();
  const std::string File = WritePng(MakePicture(static_cast<TKind>(State.range(0))));
  // Both decoders read the file from memory.
  const TRef<TStringStream> Stream = MakeRef<TStringStream>(File);
  int32_t Bpp = 0;
  {
    TRef<TBitmapStore> Ours = DecodeWithOurs(Stream.Get());
    auto* Level0 = dynamic_cast<TSysBitmap*>(Ours->GetLevelBitmap(0, nullptr, nullptr));
    if (!Level0) {
      State.SkipWithError("no level 0 bitmap");
      return;
    }
    Bpp = Level0->GetBytesPerPixel();
    std::vector<uint8_t> Theirs;
    try {
      Theirs = DecodeWithLibpng(File, Bpp);
    } catch (const std::exception& E) {
      State.SkipWithError(E.what());
      return;
    }
    if (!SamePixels(*Level0, Theirs, Bpp)) {
      State.SkipWithError("our pixels differ from libpng's");
      return;
    }
  }
  RunAgainst(
      State, [] {},
      [&] { benchmark::DoNotOptimize(DecodeWithOurs(Stream.Get())); },
      [&] { benchmark::DoNotOptimize(DecodeWithLibpng(File, Bpp)); });
  State.counters["file_MB"] = static_cast<double>(File.size()) / 1e6;
  State.counters["peak_MiB"] = bench_peak::PeakMiB([&] { DecodeWithOurs(Stream.Get()); });
  State.counters["ref_peak_MiB"] = bench_peak::PeakMiB([&] { DecodeWithLibpng(File, Bpp); });
}

}  // namespace

BENCHMARK(BM_DecodePng4K_vs_libpng)
    // 0 RGB, 1 RGBA, 2 palette, 3 RGB 16-bit, 4 RGB interlaced, 5 grey, 6 screenshot, 7 RGB in
    // one IDAT chunk
    ->ArgName("kind")
    ->DenseRange(0, 7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
}  // namespace png_decode_bench
