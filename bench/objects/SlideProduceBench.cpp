// Production of one 1920 x 1080 slide of ten objects on the headless GL harness (llvmpipe): four
// 4000 x 3000 JPEG photos (two with shadows), a PNG with alpha loaded as a mask, two gradient
// boxes with shadows, a sprite sheet, a GIF and a frame holding one of the photos.
// - BM_SlideProduce_vs_Decode: Produce, the first layout and Preload on a thread without GL,
//   against decoding the same files with the imaging loaders alone ("ratio"); it also
//   reports the peak memory of the production over the sum of the decoded level-0 bitmaps
//   ("peak_per_level0").
// - BM_UploadDrain_vs_TexSubImage: the GUI thread's drain of the uploads the production
//   queued against bare glTexSubImage2D calls of the same bytes into textures made beforehand.
// The files are written once with ImageMagick into a temporary folder; every repetition
// starts from a new source, producer and host, so no image comes out of a cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/device3d/BenchScreen.h"
#include "bench/support/FreshShow.h"
#include "bench/support/PeakMemory.h"
#include "bench/support/TenObjectSlide.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLThread.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"
#include "imaging/ImageLoaders.h"
#include "imaging/PixelFormat.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/SlideProducer.h"
#include "objects/VykSlide.h"
#include "scene/Drawer3D.h"
#include "scene/Scene.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "show/VykSource.h"

namespace {
namespace slideproducebench {

constexpr int32_t SlideW = 1920, SlideH = 1080;

using tenobjectslide::TSlideFiles;

// The project of one slide of 10000 ms with the ten objects.
std::string SlideShowText(const TSlideFiles& F) {
  return "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n[Times]\nopt_slidescount=1\nopt_synchpos1=10000\n"
         "[Slide1]\nobject Container:Root\n" +
         tenobjectslide::SlideObjects(F) + "end\n";
}

struct TProduceScene {
  TSlideFiles Files;
  std::string ShowText;
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  double Level0MiB = 0;
};

TProduceScene* MakeProduceScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeFileStreams();
  InitializeShow();
  InitializeScene();
  InitializeObjects();
  auto S = std::make_unique<TProduceScene>();
  if (!benchscreen::OpenOffscreenScreen(SlideW, SlideH, S->Device, S->Screen, Error)) return nullptr;
  S->Drawer = MakeRef<T3DDrawer>(S->Screen.Get());
  S->Drawer->CreateShaders();
  S->Screen->EndDraw(false);
  try {
    S->Files = tenobjectslide::WriteSlideFiles("vyk_slidebench");
  } catch (const std::exception& E) {
    Error = E.what();
    return nullptr;
  }
  S->ShowText = SlideShowText(S->Files);
  for (const std::string& File : S->Files.All()) {
    TRef<TImage> Image = LoadImageFile(FromUtf8(File));
    TBitmap* B = Image ? Image->GetBitmap() : nullptr;
    if (!B) {
      Error = "cannot decode " + File;
      return nullptr;
    }
    S->Level0MiB += double(B->Width()) * B->Height() * 4 / 1048576;
  }
  return S.release();
}

TProduceScene* Scene(std::string& Error) {
  static std::string Failure;
  static TProduceScene* S = MakeProduceScene(Failure);
  Error = Failure;
  return S;
}

// A fresh show over the project text, and its producer making 1920 x 1080 slides.
struct TFreshShow : bench_fresh_show::TFreshShow {
  explicit TFreshShow(const std::string& Text) : bench_fresh_show::TFreshShow(Text, {SlideW, SlideH}) {}
};

// What the slide loader thread does with a slide: produce it, lay it out at its start and
// preload it for the drawer.
TRef<TDrawContainer> ProduceOnLoaderThread(TFreshShow& Show, T3DDrawer* Drawer) {
  TRef<TDrawContainer> Container;
  std::thread Loader([&] {
    Container = Show.Producer->Produce(0);
    if (!Container || !Container->Slide) return;
    Container->SetTime(Container->Begin);
    Container->Slide->Preload(Drawer);
  });
  Loader.join();
  if (!Container || !Container->Slide) throw std::runtime_error("no slide produced");
  // Eight objects and the frame at the top of the tree: a show that lost some measures less.
  if (Container->Slide->ChildCount() != 9) throw std::runtime_error("the slide lacks objects");
  return Container;
}

void DecodeAlone(const TSlideFiles& Files) {
  for (const std::string& File : Files.All()) {
    TRef<TImage> Image = LoadImageFile(FromUtf8(File));
    benchmark::DoNotOptimize(Image ? Image->GetBitmap() : nullptr);
  }
}

void BM_SlideProduce_vs_Decode(benchmark::State& State) {
  std::string Error;
  TProduceScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  using TClock = std::chrono::steady_clock;
  double OursTotal = 0, RefTotal = 0, Peak = 0;
  for (auto _ : State) {
    TRef<TDrawContainer> Container;
    {
      TFreshShow Show(S->ShowText);
      const auto T0 = TClock::now();
      Container = ProduceOnLoaderThread(Show, S->Drawer.Get());
      const auto T1 = TClock::now();
      DecodeAlone(S->Files);
      const auto T2 = TClock::now();
      OursTotal += std::chrono::duration<double>(T1 - T0).count();
      RefTotal += std::chrono::duration<double>(T2 - T1).count();
      State.SetIterationTime(std::chrono::duration<double>(T1 - T0).count());
      Container = nullptr;
      GLDrainQueues();
    }
    TFreshShow Again(S->ShowText);
    Peak = bench_peak::PeakMiB([&] { Container = ProduceOnLoaderThread(Again, S->Drawer.Get()); });
    Container = nullptr;
    GLDrainQueues();
  }
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
  State.counters["peak_MiB"] = Peak;
  State.counters["level0_MiB"] = S->Level0MiB;
  State.counters["peak_per_level0"] = S->Level0MiB > 0 ? Peak / S->Level0MiB : 0;
}

// The decoded level-0 pixels of the files as 32-bit rows, and textures of their sizes to put
// them in.
struct TBareUploads {
  struct TPicture {
    int32_t Width, Height;
    std::vector<TFColorA> Pixels;
    GLuint Texture;
  };
  std::vector<TPicture> Pictures;
};

TBareUploads& BareUploads(const TSlideFiles& Files) {
  static TBareUploads* U = [&] {
    auto* Made = new TBareUploads;
    for (const std::string& File : Files.All()) {
      TRef<TImage> Image = LoadImageFile(FromUtf8(File));
      TRef<TBitmap> B = Image->GetBitmap()->CloneAs(PixelFormatA8R8G8B8, nullptr, {});
      TBareUploads::TPicture P{B->Width(), B->Height(), {}, 0};
      P.Pixels.resize(static_cast<size_t>(P.Width) * P.Height);
      for (int32_t Y = 0; Y < P.Height; ++Y)
        B->GetPixels32(P.Pixels, Y * P.Width, 0, Y, P.Width);
      glGenTextures(1, &P.Texture);
      glBindTexture(GL_TEXTURE_2D, P.Texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, P.Width, P.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      Made->Pictures.push_back(std::move(P));
    }
    return Made;
  }();
  return *U;
}

void BareUpload(TBareUploads& U) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (const TBareUploads::TPicture& P : U.Pictures) {
    glBindTexture(GL_TEXTURE_2D, P.Texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, P.Width, P.Height, GL_BGRA, GL_UNSIGNED_BYTE, P.Pixels.data());
  }
  glFinish();
}

void BM_UploadDrain_vs_TexSubImage(benchmark::State& State) {
  std::string Error;
  TProduceScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TBareUploads& Bare = BareUploads(S->Files);
  using TClock = std::chrono::steady_clock;
  double OursTotal = 0, RefTotal = 0;
  int64_t Uploads = 0;
  for (auto _ : State) {
    TFreshShow Show(S->ShowText);
    TRef<TDrawContainer> Container = ProduceOnLoaderThread(Show, S->Drawer.Get());
    Uploads = GLPendingUploads();
    const auto T0 = TClock::now();
    GLDrainQueues();
    glFinish();
    const auto T1 = TClock::now();
    BareUpload(Bare);
    const auto T2 = TClock::now();
    OursTotal += std::chrono::duration<double>(T1 - T0).count();
    RefTotal += std::chrono::duration<double>(T2 - T1).count();
    State.SetIterationTime(std::chrono::duration<double>(T1 - T0).count());
    Container = nullptr;
    GLDrainQueues();
  }
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
  State.counters["queued_uploads"] = static_cast<double>(Uploads);
}

}  // namespace slideproducebench
}  // namespace

BENCHMARK(slideproducebench::BM_SlideProduce_vs_Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(slideproducebench::BM_UploadDrain_vs_TexSubImage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
