// GIF decoding. GifDecode: every frame of a 640 x 480 animation of 24 full frames (256
// colours, gradients with noise, written with giflib's encoder) read through our reader into
// 32-bit bitmaps, against giflib's DGifSlurp of the same bytes into its index rasters, each
// expanded through its palette into 32-bit pixels;
// "ms_per_frame" is ours, "ref_ms_per_frame" giflib's, "ratio" ours over giflib's (target at
// most 1). GifAtlasPeakMemory: the frame atlas of a 640 x 480 animation of 200 frames (a small
// sprite moving over the screen), which keeps 170 frames; "atlas_MiB" is the atlas bitmap,
// "peak_MiB" the most resident memory the load added (the kernel's high-water mark, reset
// first), "peak_per_atlas" the one over the other.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/RunAgainst.h"
#include "foundation/StringStream.h"
#include "imaging/Imaging.h"
#include "imaging/ImageTags.h"
#include "imaging/loaders/FPReaderGif.h"
#include "imaging/loaders/GifLoader.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

int WriteToString(GifFileType* Gif, const GifByteType* Data, int Count) {
  static_cast<std::string*>(Gif->UserData)->append(reinterpret_cast<const char*>(Data), Count);
  return Count;
}

struct TMemoryInput {
  const std::string* Bytes;
  std::size_t Pos;
};
int ReadFromMemory(GifFileType* Gif, GifByteType* Data, int Count) {
  auto* In = static_cast<TMemoryInput*>(Gif->UserData);
  const std::size_t N = std::min<std::size_t>(Count, In->Bytes->size() - In->Pos);
  std::memcpy(Data, In->Bytes->data() + In->Pos, N);
  In->Pos += N;
  return static_cast<int>(N);
}

void Check(int Result) {
  if (Result != GIF_OK) throw std::runtime_error("giflib failed");
}

// A frame of the animation: its rectangle and one index per pixel.
struct TFrame {
  int Left, Top, W, H;
  std::vector<GifPixelType> Pixels;
};

std::string EncodeGif(const std::vector<TFrame>& Frames) {
  std::string Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, WriteToString, &Error);
  if (!Gif) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(Gif, true);
  ColorMapObject* Map = GifMakeMapObject(256, nullptr);
  for (int I = 0; I < 256; ++I)
    Map->Colors[I] = {static_cast<GifByteType>(I), static_cast<GifByteType>(255 - I),
                      static_cast<GifByteType>((I * 7) & 255)};
  Check(EGifPutScreenDesc(Gif, Width, Height, 8, 0, Map));
  const GifByteType Loop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0"));
  Check(EGifPutExtensionBlock(Gif, 3, Loop));
  Check(EGifPutExtensionTrailer(Gif));
  for (const TFrame& F : Frames) {
    const GifByteType Control[] = {1 << 2, 4, 0, 0};  // keep, 40 ms
    Check(EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Control));
    Check(EGifPutImageDesc(Gif, F.Left, F.Top, F.W, F.H, false, nullptr));
    for (int Y = 0; Y < F.H; ++Y)
      Check(EGifPutLine(Gif, const_cast<GifPixelType*>(F.Pixels.data()) + Y * F.W, F.W));
  }
  Check(EGifCloseFile(Gif, &Error));
  GifFreeMapObject(Map);
  return Out;
}

// Full frames: gradients that move from frame to frame, with some noise.
const std::string& FullFrameAnimation() {
  static const std::string Bytes = [] {
    std::mt19937 Random(5);
    std::vector<TFrame> Frames;
    for (int I = 0; I < 24; ++I) {
      TFrame F{0, 0, Width, Height, std::vector<GifPixelType>(Width * Height)};
      for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
          F.Pixels[Y * Width + X] = static_cast<GifPixelType>((X + 3 * I) / 5 + Y / 7 + (Random() % 3));
      Frames.push_back(std::move(F));
    }
    return EncodeGif(Frames);
  }();
  return Bytes;
}

// A 48 x 48 sprite walking over the screen, 200 frames.
const std::string& SpriteAnimation() {
  static const std::string Bytes = [] {
    std::vector<TFrame> Frames;
    TFrame Background{0, 0, Width, Height, std::vector<GifPixelType>(Width * Height)};
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) Background.Pixels[Y * Width + X] = static_cast<GifPixelType>(X / 3 + Y / 5);
    Frames.push_back(std::move(Background));
    for (int I = 1; I < 200; ++I) {
      TFrame F{(I * 3) % (Width - 48), (I * 2) % (Height - 48), 48, 48, std::vector<GifPixelType>(48 * 48)};
      for (int P = 0; P < 48 * 48; ++P) F.Pixels[P] = static_cast<GifPixelType>(P % 48 + I);
      Frames.push_back(std::move(F));
    }
    return EncodeGif(Frames);
  }();
  return Bytes;
}

int32_t OurFrames(TStream* Stream) {
  auto Reader = MakeRef<TFPReaderGif>();
  TRef<TDirectBitmap> Frame;
  int32_t Count = 0;
  for (Reader->ReadFirstFrame(Stream, Frame); Frame; Reader->ReadNextFrame(Stream, Frame)) {
    benchmark::DoNotOptimize(Frame->Rows32()[0].data());
    ++Count;
  }
  return Count;
}

int32_t GiflibFrames(const std::string& Bytes) {
  TMemoryInput In{&Bytes, 0};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&In, ReadFromMemory, &Error);
  if (!Gif || DGifSlurp(Gif) != GIF_OK) throw std::runtime_error("DGifSlurp failed");
  const int32_t Count = Gif->ImageCount;
  // Each frame's indices expanded through its palette into 32-bit pixels, as our reader does.
  std::vector<uint32_t> Pixels;
  for (int32_t I = 0; I < Count; ++I) {
    const SavedImage& Image = Gif->SavedImages[I];
    const ColorMapObject* Map = Image.ImageDesc.ColorMap ? Image.ImageDesc.ColorMap : Gif->SColorMap;
    uint32_t Colors[256] = {};
    for (int C = 0; Map && C < Map->ColorCount && C < 256; ++C)
      Colors[C] = 0xFF000000u | uint32_t{Map->Colors[C].Red} << 16 | uint32_t{Map->Colors[C].Green} << 8 |
                  Map->Colors[C].Blue;
    const std::size_t N = static_cast<std::size_t>(Image.ImageDesc.Width) * Image.ImageDesc.Height;
    Pixels.resize(N);
    for (std::size_t P = 0; P < N; ++P) Pixels[P] = Colors[Image.RasterBits[P]];
    benchmark::DoNotOptimize(Pixels.data());
  }
  DGifCloseFile(Gif, &Error);
  return Count;
}

void GifDecode(benchmark::State& State) {
  InitializeImaging();
  const std::string& Bytes = FullFrameAnimation();
  TRef<TStream> Stream(new TStringStream(Bytes));
  int32_t Frames = 0;
  if (OurFrames(Stream.Get()) != GiflibFrames(Bytes)) throw std::runtime_error("frame counts differ");
  using TClock = std::chrono::steady_clock;
  double OursTotal = 0, RefTotal = 0;
  RunAgainst(
      State, [&] { Stream->SetPosition(0); },
      [&] {
        const auto T0 = TClock::now();
        Frames = OurFrames(Stream.Get());
        OursTotal += std::chrono::duration<double, std::milli>(TClock::now() - T0).count();
      },
      [&] {
        const auto T0 = TClock::now();
        GiflibFrames(Bytes);
        RefTotal += std::chrono::duration<double, std::milli>(TClock::now() - T0).count();
      });
  const double Runs = static_cast<double>(State.iterations()) * Frames;
  State.counters["ms_per_frame"] = OursTotal / Runs;
  State.counters["ref_ms_per_frame"] = RefTotal / Runs;
  State.counters["file_KiB"] = static_cast<double>(Bytes.size()) / 1024;
}
BENCHMARK(GifDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Resident memory in kiB: the current amount and the high-water mark.
long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const std::size_t N = std::strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, N, Field) == 0) return std::stol(Line.substr(N + 1));
  return -1;
}

bool ResetPeak() {
  std::ofstream ClearRefs("/proc/self/clear_refs");
  ClearRefs << "5";
  return bool(ClearRefs.flush());
}

void GifAtlasPeakMemory(benchmark::State& State) {
  InitializeImaging();
  const std::string& Bytes = SpriteAnimation();
  malloc_trim(0);
  int32_t Frames = 0;
  double AtlasMiB = 0, PeakMiB = 0;
  for (auto _ : State) {
    TRef<TStream> Stream(new TStringStream(Bytes));
    malloc_trim(0);
    const bool Reset = ResetPeak();
    const long Before = StatusKiB("VmRSS:");
    TRef<TBitmapStore> Store = LoadGifAtlas(Stream.Get(), u"sprite.gif|framesatlas", false, nullptr);
    const long Peak = StatusKiB("VmHWM:");
    if (!Store || !Reset) throw std::runtime_error("no atlas, or no high-water mark to reset");
    TBitmap* Atlas = Store->GetLevelBitmap(0, nullptr, nullptr);
    Frames = Store->FindTag<TTilesTag>()->Count;
    AtlasMiB = double(Atlas->Width()) * Atlas->Height() * 4 / 1048576;
    PeakMiB = double(Peak - Before) / 1024;
  }
  State.counters["frames"] = Frames;
  State.counters["atlas_MiB"] = AtlasMiB;
  State.counters["peak_MiB"] = PeakMiB;
  State.counters["peak_per_atlas"] = PeakMiB / AtlasMiB;
}
BENCHMARK(GifAtlasPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
