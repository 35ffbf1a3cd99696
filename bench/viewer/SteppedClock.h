#pragma once
// The music clock of the viewer benchmarks that pace a show themselves: the engine reads the
// time the benchmark puts into Now, and every other call of the music player does nothing.
#include "foundation/Ref.h"
#include "show/VykSource.h"
#include "viewer/EngineSeams.h"

namespace viewerbench {

// A music clock the benchmark moves; never allocates.
class TSteppedClock final : public TEngineMusic {
 public:
  explicit TSteppedClock(TVykSource* Source) : FSource(ShareRef(Source)) {}
  void Dispose() override {
    FSource = nullptr;
    TEngineMusic::Dispose();
  }
  void Start() override {}
  void SetPlaying(bool) override {}
  void SetTime(double Time, double Limit) override {
    if (Time > -2147483647.0) Now = Time;
    if (Limit >= 0) FLimit = Limit;
  }
  double GetTime() override { return Now; }
  float GetVolume() override { return 1; }
  void SetVolume(float) override {}
  bool Ready() override { return true; }
  double RequestedLimit() override { return FLimit; }
  TVykSource* Source() override { return FSource.Get(); }
  void HandOver(TKillThread*) override {}

  double Now = 0;

 private:
  double FLimit = 0;
  TRef<TVykSource> FSource;
};

}  // namespace viewerbench
