// What a show's own values cost the first layout of a slide, on a thread of its own as the
// slide loader runs it (Produce, then the layout at the slide's start; no GL), on a 1280 x 720
// view:
// - BM_FirstLayout_WideButton: a themed button whose "BtnMinWidth" is 100000 (percent of its
//   height); "button_width" is the width its images are made at, "peak_MiB" the layout's peak.
// - BM_FirstLayout_ManyKeyFrames: one box with 4,096 key-frame times beside 3,000 plain boxes;
//   "layouts" counts the objects the size estimate lays out (sampled times x objects).
// - BM_FirstLayout_PresetMask: a picture of the generated mask "PresetedMask:16000:16000:...";
//   "mask_side" is the side the mask is made at.
// Each iteration starts from a new source, producer and host, so nothing comes from a cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/FreshShow.h"
#include "bench/support/PeakMemory.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "imaging/Imaging.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/SlideProducer.h"
#include "objects/VykButton.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "show/Show.h"

namespace {
namespace valuecostbench {

constexpr int32_t ValueCostViewW = 1280, ValueCostViewH = 720;

void ValueCostStart() {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    // VYK_BENCH_LOG=1 shows what the productions log (their cuts and refusals).
    if (std::getenv("VYK_BENCH_LOG")) SetLog(new TStdLog);
    return true;
  }();
  (void)Done;
}

// A one-slide show of 10 s at 1280 x 720 whose root holds Objects.
std::string ValueCostShow(const std::string& Objects) {
  return "[Main]\nopt_scr_width=1280\nopt_scr_height=720\n[Times]\nopt_slidescount=1\nopt_synchpos1=10000\n"
         "[Slide1]\nobject Container:Root\nGUID={root}\n" +
         Objects + "end\n";
}

std::string ValueCostObject(const std::string& Name, const std::string& Type, const std::string& Lines) {
  return "object " + Name + ":" + Type + "\nGUID={" + Name + "}\n" + Lines + "end\n";
}

std::string ValueCostKey(int32_t Time, const std::string& Lines = "") {
  return "object K:KeyPoint\nTime=" + std::to_string(Time) + "\n" + Lines + "end\n";
}

// Produces slide 0 of Text and lays it out at its start on a thread of its own; Inspect sees
// the slide before it goes. Reports the time per iteration and the last peak.
template <class F>
void ValueCostRun(benchmark::State& State, const std::string& Text, F Inspect) {
  ValueCostStart();
  using TClock = std::chrono::steady_clock;
  double Peak = 0;
  for (auto _ : State) {
    bench_fresh_show::TFreshShow Show(Text, {ValueCostViewW, ValueCostViewH});
    TRef<TDrawContainer> Container;
    const auto T0 = TClock::now();
    Peak = bench_peak::PeakMiB([&] {
      std::thread Loader([&] {
        Container = Show.Producer->Produce(0);
        if (Container && Container->Slide) Container->SetTime(Container->Begin);
      });
      Loader.join();
    });
    State.SetIterationTime(std::chrono::duration<double>(TClock::now() - T0).count());
    if (!Container || !Container->Slide) {
      State.SkipWithError("no slide produced");
      return;
    }
    Inspect(*Container->Slide);
    Container = nullptr;
  }
  State.counters["peak_MiB"] = Peak;
}

void BM_FirstLayout_WideButton(benchmark::State& State) {
  const std::string Theme =
      "CustomBtn:{\"Name\":\"Wide\",\"None\":{\"Border\":{\"Radius\":0.3,\"Width\":0.05,\"Color\":\"FFFFFFFF\"},"
      "\"FillColor\":{\"FillType\":0,\"Color1\":\"FF804020\"}}}";
  const std::string Caption = ValueCostObject("C", "Text", "Text=Go\n" + ValueCostKey(0));
  const std::string Text = ValueCostShow(ValueCostObject(
      "B", "Button", "Theme=" + Theme + "\nBtnMinWidth=100000\n" + Caption + ValueCostKey(0, "ScaleX=8\nScaleY=8\n")));
  int32_t Width = 0;
  ValueCostRun(State, Text, [&](TVykSlide& Slide) {
    auto* B = Slide.ChildCount() > 0 ? dynamic_cast<TVykButton*>(Slide.GetChild(0)) : nullptr;
    Width = B && B->Image ? B->Image->Params().Size.X : 0;
  });
  State.counters["button_width"] = Width;
}

void BM_FirstLayout_ManyKeyFrames(benchmark::State& State) {
  std::string Keys;
  for (int32_t T = 0; T < 4096; ++T) Keys += ValueCostKey(T, T == 4095 ? "ScaleX=200\nScaleY=200\n" : "");
  std::string Objects = ValueCostObject("Many", "Box", "Size=100,100\nColor1=#FF0000\n" + Keys);
  for (int32_t I = 0; I < 3000; ++I)
    Objects += ValueCostObject("P" + std::to_string(I), "Box", "Size=10,10\nColor1=#00FF00\n" + ValueCostKey(0));
  double Layouts = 0;
  ValueCostRun(State, ValueCostShow(Objects), [&](TVykSlide& Slide) {
    Layouts = static_cast<double>(Slide.KeyFrameTimes.size()) * Slide.ChildCount();
  });
  State.counters["layouts"] = Layouts;
}

void BM_FirstLayout_PresetMask(benchmark::State& State) {
  const std::string Text = ValueCostShow(ValueCostObject(
      "M", "Image", "ImageName=PresetedMask:16000:16000:1:10:0:0:0:0:0\nFitMode=None\n" + ValueCostKey(0)));
  int32_t Side = 0;
  ValueCostRun(State, Text, [&](TVykSlide& Slide) {
    auto* M = Slide.ChildCount() > 0 ? dynamic_cast<TVykImage*>(Slide.GetChild(0)) : nullptr;
    Side = M && M->Image ? M->Image->Params().Size.X : 0;
  });
  State.counters["mask_side"] = Side;
}

}  // namespace valuecostbench
}  // namespace

BENCHMARK(valuecostbench::BM_FirstLayout_WideButton)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(valuecostbench::BM_FirstLayout_ManyKeyFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(valuecostbench::BM_FirstLayout_PresetMask)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
