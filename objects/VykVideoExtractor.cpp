// TVykVideoExtractor: the worker loop, frame hand-out, seeking and the pool.
#include "objects/VykVideoExtractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/Thread.h"
#include "scene/YUVTexture.h"

namespace videoextractor_impl {

// The thread priorities in their order, one step apart.
const int PriorityLadder[] = {tpIdle, tpLowest, tpBelowNormal, tpNormal, tpAboveNormal, tpHighest, tpTimeCritical};

// Priority moved Steps along the ladder (from the nearest rung), kept on it.
int StepPriority(int Priority, int Steps) {
  const int N = static_cast<int>(std::size(PriorityLadder));
  int At = 0;
  for (int I = 0; I < N; ++I)
    if (std::abs(PriorityLadder[I] - Priority) < std::abs(PriorityLadder[At] - Priority)) At = I;
  return PriorityLadder[std::clamp(At + Steps, 0, N - 1)];
}

// The distance of two frame numbers, without overflow for the invalid number.
int64_t FrameDistance(int32_t A, int32_t B) { return std::llabs(static_cast<int64_t>(A) - B); }

// A usable frame rate: above 0 and finite.
bool UsableRate(double Rate) { return Rate > 0 && std::isfinite(Rate); }

// Steps between takes longer than this (video time, ms) are jumps, not the pace of drawing.
constexpr double MaxTakeStepMs = 1000;
// The weight of the newest step in the mean of the steps between takes.
constexpr double TakeStepWeight = 0.25;
// A planned frame may be stood in for by one decoded up to this much later (ms), or half a
// draw's frames when that is more: a seek back costs the decoder a key frame and every frame
// after it (200 to 400 ms on a loaded machine), the picture held meanwhile.
constexpr double StandInMs = 100;

}  // namespace videoextractor_impl

TRef<TVykVideoExtractor> TVykVideoExtractor::Create(TFrameSource* ASource, bool AOwnsSource) {
  using namespace videoextractor_impl;
  VYK_ASSERT(ASource != nullptr, "TVykVideoExtractor.Create: no source");
  TRef<TVykVideoExtractor> E(new TVykVideoExtractor);
  E->Source = ASource;
  E->OwnsSource = AOwnsSource;
  E->Params = ASource->Params;
  E->Pool.reserve(4);
  // The worker's own reference to the source, released when it ends.
  TRef<TFrameSource> WorkerSource = ShareRef(ASource);
  TVykVideoExtractor* Self = E.Get();
  if (E->Start([Self, WorkerSource]() mutable {
        Self->Run(WorkerSource.Get());
        WorkerSource = nullptr;
      })) {
    TMonitorGuard G(*E);
    if (TThread* T = E->WorkerThread()) {
      E->FWorkerPriority = T->GetPriority();
      T->SetPriority(StepPriority(E->FWorkerPriority, -1));
    }
  }
  return E;
}

void TVykVideoExtractor::AddTexture(TYUVImage* Texture) {
  if (!Texture) return;
  // The texture's monitor is never entered inside this one: a notification enters the
  // texture's monitor first and then this one.
  {
    TMonitorGuard T(*Texture);
    Texture->OnTexturesLost = MakeMethod<&TVykVideoExtractor::TextureLost>(this);
  }
  {
    TMonitorGuard G(*this);
    if (!Terminated()) {
      FTextures.push_back(ShareRef(Texture));
      TVideoFrameItem Item;
      Item.Texture = ShareRef(Texture);
      PoolAppend(std::move(Item));
      return;
    }
  }
  // A stopped extractor takes no more textures.
  ReleaseTexture(ShareRef(Texture));
}

void TVykVideoExtractor::PoolAppend(TVideoFrameItem Item) {
  if (Pool.size() == Pool.capacity()) Pool.reserve(std::max<size_t>(4, Pool.capacity() * 2));
  Pool.push_back(std::move(Item));
  PoolCount = static_cast<int32_t>(Pool.size());
}

TVideoFrameItem TVykVideoExtractor::PoolTake(size_t I) {
  TVideoFrameItem Item = std::move(Pool[I]);
  Pool.erase(Pool.begin() + static_cast<std::ptrdiff_t>(I));
  PoolCount = static_cast<int32_t>(Pool.size());
  return Item;
}

void TVykVideoExtractor::ReleaseTexture(TRef<TYUVImage> Texture) {
  if (!Texture) return;
  TMonitorGuard T(*Texture);
  if (Texture->OnTexturesLost == MakeMethod<&TVykVideoExtractor::TextureLost>(this)) Texture->OnTexturesLost = nullptr;
}

void TVykVideoExtractor::ReturnFrame(TVideoFrameItem& Item) {
  // A stopped extractor keeps no textures: Stop took its notification off every one, and the
  // reference goes after leaving the monitor (a texture's teardown enters the texture's).
  TRef<TYUVImage> Dropped;
  {
    TMonitorGuard G(*this);
    if (Item.Texture) {
      if (Terminated())
        Dropped = std::move(Item.Texture);
      else
        PoolAppend(std::move(Item));
    }
    Item = TVideoFrameItem{};
  }
}

bool TVykVideoExtractor::TakeFrame(TVideoFrameItem& Item, double Time, double DisplayRate) {
  using namespace videoextractor_impl;
  TMonitorGuard G(*this);
  Item = TVideoFrameItem{};
  const int32_t F = FrameAt(Time);
  if (Pool.empty()) return false;
  // The nearest frame; of two as near, the one before F.
  size_t Best = 0;
  for (size_t I = 1; I < Pool.size(); ++I) {
    const int64_t D = FrameDistance(F, Pool[I].DecodedFrame), BestD = FrameDistance(F, Pool[Best].DecodedFrame);
    if (D < BestD || (D == BestD && Pool[I].DecodedFrame < F)) Best = I;
  }
  Item = PoolTake(Best);
  Item.WantedFrame = F;
  const bool Exact = Item.DecodedFrame == F;
  // The pace of the draws in video time; a step back or a long one is a jump.
  const double Step = Time - FLastTakeTime;
  if (Step > 0 && Step <= MaxTakeStepMs)
    FTakeStep = FTakeStep > 0 ? FTakeStep + (Step - FTakeStep) * TakeStepWeight : Step;
  FLastTakeTime = Time;
  // The worker fills every texture but the one in use with the frames of the next draws.
  const int32_t Depth = std::max<int32_t>(static_cast<int32_t>(FTextures.size()) - 1, 1);
  const double DrawMs = DrawStep(DisplayRate);
  TakenFrame = F;
  Planned = AheadFrames(Time, DrawMs, Depth);
  // A draw shows a frame decoded a little later than the one it wants rather than send the
  // decoder back for it.
  const double Rate = UsableRate(Params.FrameRate) ? Params.FrameRate : 0.0;
  const double SlackMs = std::max(StandInMs, DrawMs / 2);
  const auto Slack = static_cast<int32_t>(std::clamp(SlackMs * Rate * 0.001, 0.0, 1000.0));
  for (int32_t& P : Planned) P = StandIn(P, Slack);
  Planned.erase(std::unique(Planned.begin(), Planned.end()), Planned.end());
  const int32_t N = Planned.empty() ? F : Planned.front();
  if (Item.DecodedFrame != N && !PoolHolds(N)) RequestedFrame = N;
  return Exact;
}

std::vector<int32_t> TVykVideoExtractor::AheadFrames(double Time, double Step, int32_t Count) const {
  using namespace videoextractor_impl;
  std::vector<int32_t> Frames;
  if (!UsableRate(Params.FrameRate) || !std::isfinite(Time)) return Frames;
  if (!(Step >= 0) || !std::isfinite(Step)) Step = 0;
  // Counted on before wrapping or stopping at the end: each planned frame comes after the one
  // before, the frame after it when the draw's own would not.
  int64_t Number = FrameNumberAt(Time);
  int32_t Last = FrameOfNumber(Number);
  for (int32_t K = 1; K <= Count; ++K) {
    Number = std::max(FrameNumberAt(Time + K * Step), Number + 1);
    const int32_t N = FrameOfNumber(Number);
    // The last frame of a video that does not loop: nothing comes after it.
    if (N == Last) break;
    Frames.push_back(N);
    Last = N;
  }
  return Frames;
}

double TVykVideoExtractor::DrawStep(double DisplayRate) const {
  const double Interval = DisplayRate > 0 && std::isfinite(DisplayRate) ? 1000.0 / DisplayRate : 0.0;
  return std::max(Interval, FTakeStep);
}

int32_t TVykVideoExtractor::StandIn(int32_t N, int32_t Slack) const {
  auto Holds = [this](int32_t G) { return PoolHolds(G) || (FDecoding && FDecodingFrame == G); };
  if (Holds(N)) return N;
  const int64_t Last = std::min<int64_t>(int64_t{N} + Slack, std::numeric_limits<int32_t>::max());
  for (int64_t G = int64_t{N} + 1; G <= Last; ++G)
    if (Holds(static_cast<int32_t>(G))) return static_cast<int32_t>(G);
  return N;
}

bool TVykVideoExtractor::Kept(int32_t Frame) const {
  return Frame == TakenFrame || std::find(Planned.begin(), Planned.end(), Frame) != Planned.end();
}

int32_t TVykVideoExtractor::VictimFor(int32_t N, bool ForPlan) const {
  using namespace videoextractor_impl;
  int32_t V = -1;
  for (size_t I = 0; I < Pool.size(); ++I) {
    const int32_t D = Pool[I].DecodedFrame;
    if (ForPlan && Kept(D)) continue;
    if (V >= 0) {
      const int64_t Far = FrameDistance(N, D), VFar = FrameDistance(N, Pool[static_cast<size_t>(V)].DecodedFrame);
      if (Far < VFar || (Far == VFar && D <= N)) continue;
    }
    V = static_cast<int32_t>(I);
  }
  return V;
}

int32_t TVykVideoExtractor::NextToDecode() const {
  if (Pool.empty()) return NoVideoFrame;
  if (RequestedFrame >= 0) return RequestedFrame;
  for (int32_t F : Planned) {
    if (PoolHolds(F)) continue;
    return VictimFor(F, true) >= 0 ? F : NoVideoFrame;
  }
  return NoVideoFrame;
}

int32_t TVykVideoExtractor::NextFrame(int32_t F) const {
  const int32_t Count = Params.FrameCount;
  if (F >= std::numeric_limits<int32_t>::max() - 1) return F;
  const int32_t N = F + 1;
  // Past the end a looping video starts again; another stays on its last frame.
  if (Count > 0 && N >= Count) return Params.Looping ? N % Count : Count - 1;
  return N;
}

bool TVykVideoExtractor::PoolHolds(int32_t Frame) const {
  return std::any_of(Pool.begin(), Pool.end(), [Frame](const TVideoFrameItem& I) { return I.DecodedFrame == Frame; });
}

void TVykVideoExtractor::Seek(double Time, bool Wait) {
  TMonitorGuard G(*this);
  Planned.clear();
  TakenFrame = NoVideoFrame;
  FLastTakeTime = std::numeric_limits<double>::quiet_NaN();
  for (TVideoFrameItem& I : Pool)
    if (I.Texture && I.Texture->TexturesLost.load(std::memory_order_acquire)) I.DecodedFrame = InvalidVideoFrame;
  const int32_t F = FrameAt(Time);
  if (!PoolHolds(F)) RequestedFrame = F;
  if (!Wait) return;
  // Until the worker decoded F. A worker that cannot decode (no texture to decode into, or
  // the worker gone) would never answer: the wait ends then too.
  while (!Terminated() && RequestedFrame == F && State() == asRunning && (!Pool.empty() || FDecoding))
    TMonitor::Wait();
}

TFrameInterval TVykVideoExtractor::FrameTimes(int32_t N) const {
  using namespace videoextractor_impl;
  const double Rate = Params.FrameRate;
  if (!UsableRate(Rate)) return {};
  return {(N - 0.5) * 1000.0 / Rate, (N + 0.5) * 1000.0 / Rate};
}

int32_t TVykVideoExtractor::FrameAt(double Time) const {
  using namespace videoextractor_impl;
  if (!UsableRate(Params.FrameRate)) return 0;
  return FrameOfNumber(FrameNumberAt(Time));
}

int64_t TVykVideoExtractor::FrameNumberAt(double Time) const {
  double X = std::nearbyint(Time * Params.FrameRate * 0.001);
  // A damaged rate can give any number: clamped to the 32-bit range before converting.
  if (std::isnan(X)) X = 0;
  return static_cast<int64_t>(std::clamp(X, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

int32_t TVykVideoExtractor::FrameOfNumber(int64_t Number) const {
  const auto N = static_cast<int32_t>(std::clamp<int64_t>(Number, 0, std::numeric_limits<int32_t>::max()));
  const int32_t Count = Params.FrameCount;
  if (N >= Count) return Params.Looping && Count > 0 ? N % Count : std::max(Count - 1, 0);
  return N;
}

int32_t TVykVideoExtractor::PoolFrame(int32_t I) {
  TMonitorGuard G(*this);
  VYK_ASSERT(I >= 0 && I < PoolCount, "TVykVideoExtractor.PoolFrame: no pool item of that index");
  return Pool[static_cast<size_t>(I)].DecodedFrame;
}

int32_t TVykVideoExtractor::PoolSize() {
  TMonitorGuard G(*this);
  return PoolCount;
}

void TVykVideoExtractor::Stop() {
  std::vector<TVideoFrameItem> Items;
  std::vector<TRef<TYUVImage>> Textures;
  {
    TMonitorGuard G(*this);
    Terminate();
    Items.swap(Pool);
    PoolCount = 0;
    Textures.swap(FTextures);
  }
  // Outside the monitor: a notification holds the texture's monitor on its way here. Textures
  // handed out and not yet returned hear no more from this extractor either; once this is
  // done no notification of a pool texture is under way.
  for (TRef<TYUVImage>& T : Textures) ReleaseTexture(T);
  Items.clear();
  Textures.clear();
}

void TVykVideoExtractor::Dispose() {
  Stop();
  if (OwnsSource && Source) RefRelease(Source);
  Source = nullptr;
  TActiveMonitor::Dispose();
}

void TVykVideoExtractor::Run(TFrameSource* Src) {
  using namespace videoextractor_impl;
  bool Raised = false;
  for (;;) {
    int32_t N;
    {
      TMonitorGuard G(*this);
      while (!Terminated() && NextToDecode() < 0) TMonitor::Wait();
      std::this_thread::yield();
      if (Terminated()) return;
      N = NextToDecode();
      if (N < 0) continue;
    }
    const bool Ok = Src->SeekFrame(N);
    TVideoFrameItem Victim;
    bool ForPlan = false;
    {
      TMonitorGuard G(*this);
      if (Terminated()) return;
      if (PoolHolds(N)) {
        // Decoded meanwhile (or never lost): nothing to do.
        if (RequestedFrame == N) RequestedFrame = NoVideoFrame;
        continue;
      }
      // A frame asked for goes into any item; a frame of the plan (if the taker has not moved
      // on from it meanwhile) only into an item the plan does not need.
      ForPlan = RequestedFrame != N;
      if (ForPlan && std::find(Planned.begin(), Planned.end(), N) == Planned.end()) continue;
      VYK_ASSERT(!Pool.empty(), "TVykVideoExtractor: no pool item to decode into");
      const int32_t V = VictimFor(N, ForPlan);
      if (V < 0) continue;
      Victim = PoolTake(static_cast<size_t>(V));
      FDecoding = true;
      FDecodingFrame = N;
    }
    if (Ok && Src->GetFrame(Victim.Texture.Get())) {
      Victim.Texture->TexturesLost.store(false, std::memory_order_release);
      if (!Raised) {
        // Back to the priority the worker had before its creation lowered it; an
        // unprivileged thread may not raise it, which leaves it lowered.
        Raised = true;
        if (TThread* T = WorkerThread()) T->SetPriority(FWorkerPriority);
      }
    }
    TMonitorGuard G(*this);
    FDecoding = false;
    FDecodingFrame = NoVideoFrame;
    Victim.DecodedFrame = N;
    Victim.WantedFrame = NoVideoFrame;
    // Stopped meanwhile: Stop took the notification off the texture, whose reference goes
    // with Victim after the monitor is left (G goes first).
    if (Terminated()) return;
    PoolAppend(std::move(Victim));
    if (RequestedFrame == N) RequestedFrame = NoVideoFrame;
  }
}

void TVykVideoExtractor::TextureLost(TYUVImage* Sender) {
  VYK_ASSERT(dynamic_cast<T3DYUV*>(Sender) != nullptr, "TVykVideoExtractor: textures lost by a foreign image");
  TMonitorGuard G(*this);
  for (TVideoFrameItem& I : Pool)
    if (I.Texture.Get() == Sender) {
      RequestedFrame = I.DecodedFrame;
      I.DecodedFrame = NoVideoFrame;
      return;
    }
}
