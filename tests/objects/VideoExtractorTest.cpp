// The video frame extractor and the frame methods of its wrapper, over a frame source of chosen
// rate, frame count and looping that records what the worker asks of it: frame numbers of a
// time, the pool's hand-out and its victims, the readiness check, frames shared by two users,
// lost textures, waited seeks, stopping a worker in the middle of a decode and the worker's
// priority.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Thread.h"
#include "media/MemoryYUVImage.h"
#include "objects/ExtractorWrapper.h"
#include "objects/VykVideoExtractor.h"
#include "scene/YUVTexture.h"
#include "support/scene/DrawerGLFixture.h"

namespace videoextractor_test {

// A door a thread passes only while it is open.
class TDoor {
 public:
  void Close() {
    std::lock_guard<std::mutex> G(FLock);
    FOpen = false;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> G(FLock);
      FOpen = true;
    }
    FChanged.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> G(FLock);
    FChanged.wait(G, [this] { return FOpen; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FOpen = true;
};

// A source of Count frames at Rate that remembers which frame each image was last given.
class TRecordingSource : public TFrameSource {
 public:
  TRecordingSource(double Rate, int32_t Count, bool Looping) {
    Params.Width = 8;
    Params.Height = 8;
    Params.FrameRate = Rate;
    Params.FrameCount = Count;
    Params.Looping = Looping;
  }
  bool SeekFrame(int32_t Index) override {
    Arrived = Index;
    SeekDoor.Pass();
    std::lock_guard<std::mutex> G(Lock);
    Seeks.push_back(Index);
    Current = Index;
    return true;
  }
  bool GetFrame(TYUVImage* Image) override {
    InGetFrame = true;
    DecodeDoor.Pass();
    if (DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    InGetFrame = false;
    std::lock_guard<std::mutex> G(Lock);
    if (Fail.count(Current)) return false;
    const uint8_t Plane = Image->RGBAMode ? 4 : 0;
    if (TDirectBitmap* B = Image->LockPlane(Plane)) {
      *static_cast<uint8_t*>(B->RowAddress(0)) = static_cast<uint8_t>(Current);
      Image->UnlockPlane(Plane, B);
    }
    Image->PlanesFilled();
    Holds[Image] = Current;
    ++Decodes;
    return true;
  }
  bool GetFrameBitmap(TBitmap*) override { return false; }

  int32_t DecodeCount() {
    std::lock_guard<std::mutex> G(Lock);
    return Decodes;
  }
  int32_t HeldBy(TYUVImage* Image) {
    std::lock_guard<std::mutex> G(Lock);
    auto It = Holds.find(Image);
    return It == Holds.end() ? NoVideoFrame : It->second;
  }

  TDoor SeekDoor, DecodeDoor;
  std::atomic<bool> InGetFrame{false};
  std::atomic<int32_t> Arrived{NoVideoFrame};  // the frame of the latest seek, before its door
  int DelayMs = 0;
  std::mutex Lock;
  std::vector<int32_t> Seeks;
  std::set<int32_t> Fail;  // frames whose decode fails
  std::map<TYUVImage*, int32_t> Holds;
  int32_t Current = -1;
  int32_t Decodes = 0;
};

// Polls Cond for up to five seconds.
template <class F>
bool WaitUntil(F Cond) {
  for (int I = 0; I < 5000; ++I) {
    if (Cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Cond();
}

// The start of frame F's display time at Rate.
double TimeOf(int32_t F, double Rate = 30) { return F * 1000.0 / Rate; }

class TVideoExtractor : public testing::Test {
 protected:
  // An extractor over a new source with Textures memory images in its pool.
  void Make(double Rate, int32_t Count, bool Looping, int Textures = 2) {
    Src = MakeRef<TRecordingSource>(Rate, Count, Looping);
    E = TVykVideoExtractor::Create(Src.Get(), false);
    ASSERT_TRUE(E);
    for (int I = 0; I < Textures; ++I) {
      Tex.push_back(MakeRef<TMemoryYUVImage>(8, 8));
      E->AddTexture(Tex.back().Get());
    }
  }
  // Decodes each frame through a waited seek.
  void Fill(std::initializer_list<int32_t> Frames) {
    for (int32_t F : Frames) E->Seek(TimeOf(F, Src->Params.FrameRate), true);
  }
  std::vector<int32_t> PoolFrames() {
    TMonitorGuard G(*E);
    std::vector<int32_t> R;
    for (int32_t I = 0; I < E->PoolSize(); ++I) R.push_back(E->PoolFrame(I));
    std::sort(R.begin(), R.end());
    return R;
  }
  int32_t Requested() {
    TMonitorGuard G(*E);
    return E->RequestedFrame;
  }
  // The pool's texture that holds frame F.
  TYUVImage* TextureOf(int32_t F) {
    TMonitorGuard G(*E);
    for (const TVideoFrameItem& I : E->Pool)
      if (I.DecodedFrame == F) return I.Texture.Get();
    return nullptr;
  }
  // A wrapper without a host around E.
  TRef<TExtractorWrapper> Wrap() {
    auto W = MakeRef<TExtractorWrapper>(nullptr, u"1:clip");
    W->Source = Src;
    W->Extractor = E;
    return W;
  }
  void TearDown() override {
    if (Src) {
      Src->SeekDoor.Open();
      Src->DecodeDoor.Open();
    }
    if (E) {
      E->Stop();
      E->WaitWhileRunning();
    }
    E = nullptr;
  }

  TRef<TRecordingSource> Src;
  TRef<TVykVideoExtractor> E;
  std::vector<TRef<TMemoryYUVImage>> Tex;
};

TEST_F(TVideoExtractor, FrameNumbersAndIntervalsOfATime) {
  const double Inf = std::numeric_limits<double>::infinity(), NaN = std::nan("");
  struct TCase {
    double Rate;
    int32_t Count;
    bool Looping;
    double Time;
    int32_t Frame;
  } Cases[] = {
      {30, 1000, false, 100, 3},
      {30, 90, true, 4000, 30},
      {30, 90, false, 4000, 89},
      {30, 0, false, 4000, 0},  // no frame count: frame 0, never -1
      {30, 90, false, -500, 0},
      {30, 90, false, NaN, 0},
      {30, 90, true, Inf, 2147483647 % 90},
      // A rate that is no rate gives frame 0.
      {0, 90, false, 1000, 0},
      {-25, 90, false, 1000, 0},
      {NaN, 90, false, 1000, 0},
      {Inf, 90, false, 1000, 0},
      // A damaged rate: the frame number is clamped before it becomes an integer.
      {1e12, 100, false, 10000, 99},
      {1e12, 100, true, 10000, 2147483647 % 100},
  };
  for (const TCase& C : Cases) {
    Make(C.Rate, C.Count, C.Looping, 0);
    EXPECT_EQ(E->FrameAt(C.Time), C.Frame) << C.Rate << " fps, " << C.Count << " frames, " << C.Time << " ms";
    TearDown();
  }
  struct TIntervalCase {
    double Rate;
    int32_t Frame;
    double T1, T2;
  } Intervals[] = {{30, 3, 83.3333, 116.6667}, {25, 0, -20, 20}, {0, 3, 0, 0}, {NaN, 3, 0, 0}, {-30, 3, 0, 0}};
  for (const TIntervalCase& C : Intervals) {
    Make(C.Rate, 100, false, 0);
    const TFrameInterval I = E->FrameTimes(C.Frame);
    EXPECT_NEAR(I.T1, C.T1, 1e-3) << C.Rate;
    EXPECT_NEAR(I.T2, C.T2, 1e-3) << C.Rate;
    TearDown();
  }
}

TEST_F(TVideoExtractor, TakingAFrameHandsOutTheNearestAndRequestsTheNext) {
  struct TCase {
    const char* Name;
    int32_t Count;
    bool Looping;
    int32_t A, B;  // the pool
    int32_t Want;
    double DisplayRate;
    int32_t Taken;
    bool Exact;
    int32_t Request;
  } Cases[] = {
      {"one display interval ahead", 100, false, 10, 11, 11, 60, 11, true, 12},
      {"of two as near the earlier", 100, false, 9, 11, 10, 60, 9, false, NoVideoFrame},
      {"no display rate: the next frame", 100, false, 9, 11, 10, 0, 9, false, NoVideoFrame},
      {"a frame two intervals away", 100, false, 3, 40, 20, 15, 3, false, 22},
      {"the last frame stays", 30, false, 20, 29, 29, 60, 29, true, NoVideoFrame},
      {"a looping video wraps", 30, true, 20, 29, 29, 60, 29, true, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make(30, C.Count, C.Looping);
    Fill({C.A, C.B});
    ASSERT_EQ(PoolFrames(), (std::vector<int32_t>{C.A, C.B}));
    // The worker waits at the source, so the request stays visible.
    Src->SeekDoor.Close();
    TVideoFrameItem Item;
    EXPECT_EQ(E->TakeFrame(Item, TimeOf(C.Want), C.DisplayRate), C.Exact);
    EXPECT_EQ(Item.DecodedFrame, C.Taken);
    EXPECT_EQ(Item.WantedFrame, C.Want);
    EXPECT_EQ(Src->HeldBy(Item.Texture.Get()), C.Taken);
    EXPECT_EQ(Requested(), C.Request);
    EXPECT_EQ(E->PoolSize(), 1);
    E->ReturnFrame(Item);
    EXPECT_FALSE(Item.Texture);
    EXPECT_EQ(Item.DecodedFrame, NoVideoFrame);
    EXPECT_EQ(E->PoolSize(), 2);
    TearDown();
  }
  // An empty pool hands out nothing.
  Make(30, 100, false, 0);
  TVideoFrameItem Item;
  EXPECT_FALSE(E->TakeFrame(Item, 100, 60));
  EXPECT_FALSE(Item.Texture);
}

TEST_F(TVideoExtractor, TheFramesOfTheNextDrawsArePlannedAtTheirPace) {
  const double NaN = std::nan("");
  struct TCase {
    const char* Name;
    double Rate;
    int32_t Count;
    bool Looping;
    double Time, Step;
    int32_t Frames;
    std::vector<int32_t> Planned;
  } Cases[] = {
      {"draws more often than frames: every frame", 30, 100, false, TimeOf(10), 1000.0 / 60, 3, {11, 12, 13}},
      {"no step: every frame", 30, 100, false, TimeOf(10), 0, 3, {11, 12, 13}},
      {"a draw every two frames", 30, 100, false, TimeOf(10), TimeOf(2), 3, {12, 14, 16}},
      {"a draw every 2.4 frames", 30, 100, false, TimeOf(10), 2.4 * 1000 / 30, 4, {12, 15, 17, 20}},
      {"the last frame ends the plan", 30, 30, false, TimeOf(27), 1000.0 / 60, 3, {28, 29}},
      {"past the end nothing comes", 30, 30, false, TimeOf(40), 1000.0 / 60, 3, {}},
      {"a looping video wraps", 30, 30, true, TimeOf(28), 1000.0 / 60, 3, {29, 0, 1}},
      {"no rate", 0, 100, false, 500, 20, 3, {}},
      {"no time", 30, 100, false, NaN, 20, 3, {}},
      {"a step that is no step counts as none", 30, 100, false, TimeOf(10), NaN, 2, {11, 12}},
  };
  for (const TCase& C : Cases) {
    Make(C.Rate, C.Count, C.Looping, 0);
    EXPECT_EQ(E->AheadFrames(C.Time, C.Step, C.Frames), C.Planned) << C.Name;
    TearDown();
  }
}

// Each hand-out plans the frames of the next draws at the pace of the hand-outs so far; the
// worker decodes them in order into the textures holding none of them, and stops there.
TEST_F(TVideoExtractor, TheWorkerDecodesTheNextDrawsAheadIntoTexturesTheyDoNotNeed) {
  Make(30, 100, false, 4);
  Fill({10});
  TVideoFrameItem Item;
  ASSERT_TRUE(E->TakeFrame(Item, TimeOf(10), 60));
  ASSERT_TRUE(WaitUntil([&] { return PoolFrames() == std::vector<int32_t>{11, 12, 13}; }));
  E->ReturnFrame(Item);
  // Two frames later: the pace is a draw every two frames, and frames 10, 11 and 13 are not
  // needed any more.
  ASSERT_TRUE(E->TakeFrame(Item, TimeOf(12), 60));
  {
    TMonitorGuard G(*E);
    EXPECT_NEAR(E->DrawStep(60), TimeOf(2), 1e-9);
    EXPECT_EQ(E->Planned, (std::vector<int32_t>{14, 16, 18}));
  }
  ASSERT_TRUE(WaitUntil([&] { return PoolFrames() == std::vector<int32_t>{14, 16, 18}; }));
  {
    std::lock_guard<std::mutex> G(Src->Lock);
    EXPECT_EQ(Src->Seeks, (std::vector<int32_t>{10, 11, 12, 13, 14, 16, 18})) << "each frame once, in order";
  }
  E->ReturnFrame(Item);
  // A seek drops the plan: its frame alone is decoded.
  E->Seek(TimeOf(50), true);
  {
    TMonitorGuard G(*E);
    EXPECT_TRUE(E->Planned.empty());
  }
  E->Seek(TimeOf(60), true);
  std::lock_guard<std::mutex> G(Src->Lock);
  EXPECT_EQ(Src->Seeks, (std::vector<int32_t>{10, 11, 12, 13, 14, 16, 18, 50, 60}));
}

// A planned frame the pool lacks, with one decoded a little later (the draws came faster than
// the plan before had them): the later one stands in rather than send the decoder back, up to
// 100 ms later (three frames at 30 fps).
TEST_F(TVideoExtractor, AFrameDecodedALittleLaterStandsInForAPlannedOne) {
  struct TCase {
    const char* Name;
    int32_t Held;        // the pool holds frame 9 (taken) and this one
    double DisplayRate;  // the draws' pace
    std::vector<int32_t> Planned;
    int32_t Request;
  } Cases[] = {
      {"a draw every two frames", 12, 15, {12, 13, 15}, NoVideoFrame},
      {"a draw every frame", 12, 30, {12}, NoVideoFrame},
      {"decoded more than 100 ms later", 16, 30, {10, 11, 12}, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make(30, 100, false, 4);
    Fill({9, C.Held});
    Src->SeekDoor.Close();
    TVideoFrameItem Item;
    ASSERT_TRUE(E->TakeFrame(Item, TimeOf(9), C.DisplayRate));
    {
      TMonitorGuard G(*E);
      EXPECT_EQ(E->Planned, C.Planned);
      EXPECT_EQ(E->RequestedFrame, C.Request);
    }
    E->ReturnFrame(Item);
    TearDown();
  }
}

TEST_F(TVideoExtractor, TheWorkerDecodesIntoTheFarthestFrameAndNeverTwice) {
  struct TCase {
    int32_t A, B, Seek;
    std::vector<int32_t> Pool;
    int32_t NewDecodes;
  } Cases[] = {
      {8, 12, 10, {8, 10}, 1},   // a tie: the frame after goes
      {8, 12, 11, {11, 12}, 1},  // the farther one goes
      {8, 12, 8, {8, 12}, 0},    // held already: not decoded again
      {8, 12, 12, {8, 12}, 0},
  };
  for (const TCase& C : Cases) {
    Make(30, 100, false);
    Fill({C.A, C.B});
    const int32_t Before = Src->DecodeCount();
    E->Seek(TimeOf(C.Seek), true);
    EXPECT_EQ(PoolFrames(), C.Pool) << C.Seek;
    EXPECT_EQ(Src->DecodeCount() - Before, C.NewDecodes) << C.Seek;
    EXPECT_EQ(Requested(), NoVideoFrame);
    TearDown();
  }
}

TEST_F(TVideoExtractor, WaitedSeeksReturnWithTheirFrameAndNeverHang) {
  // A slow decode: the waited seek returns once its frame is in the pool.
  Make(30, 100, false);
  Src->DelayMs = 40;
  E->Seek(TimeOf(7), true);
  EXPECT_NE(TextureOf(7), nullptr);
  EXPECT_EQ(Src->HeldBy(TextureOf(7)), 7);
  TearDown();
  // A source without a frame count asks for frame 0, which the worker decodes.
  Make(30, 0, false);
  E->Seek(5000, true);
  EXPECT_EQ(PoolFrames(), (std::vector<int32_t>{NoVideoFrame, 0}));
  TearDown();
  // Without a texture to decode into, or once stopped, nothing can answer: no wait.
  Make(30, 100, false, 0);
  E->Seek(TimeOf(5), true);
  EXPECT_EQ(Requested(), 5);
  E->Stop();
  E->Seek(TimeOf(6), true);
}

TEST_F(TVideoExtractor, ReadinessCountsTheFrameAndTheNextAndRequestsWhatIsMissing) {
  struct TCase {
    const char* Name;
    double Rate;
    int32_t Count;
    std::vector<int32_t> Pool;
    double Time;
    int32_t State;
    int32_t Request;
  } Cases[] = {
      {"only the frame: the next is requested", 30, 100, {5, 9}, TimeOf(5), fsFrameReady, 6},
      {"the frame and the next", 30, 100, {5, 6}, TimeOf(5), fsNextReady, NoVideoFrame},
      {"only the next: the frame is requested", 30, 100, {6, 9}, TimeOf(5), fsNotReady, 5},
      {"past the end the last frame is enough", 30, 30, {3, 29}, TimeOf(40), fsNextReady, NoVideoFrame},
      // The frame after the last of a video that does not loop is the last again: held.
      {"the last frame itself", 30, 30, {3, 29}, TimeOf(29), fsFrameReady, NoVideoFrame},
      {"no rate: frame 0 is sought", 0, 100, {}, 5000, fsNotReady, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make(C.Rate, C.Count, false, C.Pool.empty() ? 0 : 2);
    for (int32_t F : C.Pool) E->Seek(TimeOf(F, C.Rate), true);
    ASSERT_EQ(PoolFrames(), C.Pool);
    Src->SeekDoor.Close();
    auto W = Wrap();
    EXPECT_EQ(W->FrameState(C.Time), C.State);
    EXPECT_EQ(Requested(), C.Request);
    W->Extractor = nullptr;
    TearDown();
  }
}

// The frame a wrapper holds for the pass and the same frame decoded again into the pool count
// once: that frame is ready, the next is asked for.
TEST_F(TVideoExtractor, AFrameHeldAndInThePoolCountsOnce) {
  Make(30, 100, false);
  Fill({5});
  auto W = Wrap();
  TVideoFrameItem Held;
  ASSERT_TRUE(W->GetFrame(Held, TimeOf(5), 60));
  ASSERT_EQ(Held.DecodedFrame, 5);
  // The hand-out asked for frame 6, which the worker may decode before the seek's frame 5: with
  // one texture left in the pool, that ends with frame 5 either way.
  Fill({5});
  ASSERT_EQ(PoolFrames(), (std::vector<int32_t>{5}));
  Src->SeekDoor.Close();
  EXPECT_EQ(W->FrameState(TimeOf(5)), fsFrameReady);
  EXPECT_EQ(Requested(), 6);
  W->ReleaseFrame();
  W->Extractor = nullptr;
}

TEST_F(TVideoExtractor, UsersOfOneWrapperShareTheFrameUntilTheLastReleasesIt) {
  Make(30, 100, false);
  Fill({4, 9});
  auto W = Wrap();
  Src->SeekDoor.Close();
  TVideoFrameItem A, B;
  ASSERT_TRUE(W->GetFrame(A, TimeOf(4), 60));
  ASSERT_TRUE(W->GetFrame(B, TimeOf(9), 60)) << "the frame held for the pass, whatever the time";
  EXPECT_EQ(A.Texture, B.Texture);
  EXPECT_EQ(B.DecodedFrame, 4);
  EXPECT_EQ(W->UseCount, 2);
  EXPECT_EQ(E->PoolSize(), 1);
  W->ReleaseFrame();
  EXPECT_EQ(E->PoolSize(), 1) << "still in use";
  W->ReleaseFrame();
  EXPECT_EQ(W->UseCount, 0);
  EXPECT_FALSE(W->CurrentFrame.Texture);
  EXPECT_EQ(PoolFrames(), (std::vector<int32_t>{4, 9}));
  EXPECT_THROW(W->ReleaseFrame(), EAssertionFailed) << "nothing held";
  W->Extractor = nullptr;
}

TEST_F(TVideoExtractor, ALostTextureIsDecodedAgainBeforeItIsHandedOut) {
  // The hand-out of frame 4 asks for frame 5 as well; either way frame 4 is decoded again into
  // the lost texture (the farthest from it) before it is handed out.
  struct TCase {
    const char* Name;
    int32_t Other;  // the pool holds frame 4 and this one
    bool NextUnderWay;
  } Cases[] = {
      // Frame 5 is held: nothing else is decoded.
      {"the next frame held", 5, false},
      // The worker has sought frame 5 before the hand-out marks the texture lost: the hand-out's
      // seek asks for frame 4 instead, and the worker drops frame 5.
      {"the next frame's decode under way", 9, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make(30, 100, false);
    Fill({4, C.Other});
    auto W = Wrap();
    TYUVImage* Four = TextureOf(4);
    TYUVImage* Other = TextureOf(C.Other);
    ASSERT_NE(Four, nullptr);
    ASSERT_NE(Other, nullptr);
    if (C.NextUnderWay) {
      Src->SeekDoor.Close();
      E->Seek(TimeOf(5), false);
      ASSERT_TRUE(WaitUntil([&] { return Src->Arrived.load() == 5; }));
    }
    Four->TexturesLost = true;
    const int32_t Before = Src->DecodeCount();
    // The worker goes on once the hand-out's waited seek marked the texture and asked for 4.
    bool Asked = true;
    std::thread Opener;
    if (C.NextUnderWay)
      Opener = std::thread([&] {
        Asked = WaitUntil([&] { return Requested() == 4; });
        Src->SeekDoor.Open();
      });
    TVideoFrameItem Out;
    const bool Got = W->GetFrame(Out, TimeOf(4), 60);
    if (Opener.joinable()) Opener.join();
    ASSERT_TRUE(Got);
    EXPECT_TRUE(Asked);
    EXPECT_EQ(Out.DecodedFrame, 4);
    EXPECT_EQ(Src->HeldBy(Out.Texture.Get()), 4);
    EXPECT_FALSE(Out.Texture->TexturesLost.load());
    EXPECT_EQ(Out.Texture.Get(), Four);
    EXPECT_FALSE(Four->TexturesLost.load()) << "cleared by the fresh decode";
    EXPECT_GT(Src->DecodeCount(), Before);
    TYUVImage* Held = Out.Texture.Get();
    Out = TVideoFrameItem{};
    W->ReleaseFrame();
    // The next frame the hand-out asked for is decoded first: a decode still under way could
    // otherwise take the texture marked lost below as its victim and refill it.
    ASSERT_TRUE(WaitUntil([&] {
      TMonitorGuard G(*W->Extractor);
      return W->Extractor->RequestedFrame == NoVideoFrame && W->Extractor->PoolCount == 2;
    }));

    // A frame that fails to decode leaves the texture lost: no frame this pass, none held.
    Held->TexturesLost = true;
    Src->Fail.insert(4);
    EXPECT_FALSE(W->GetFrame(Out, TimeOf(4), 60));
    EXPECT_FALSE(Out.Texture);
    EXPECT_FALSE(W->CurrentFrame.Texture);
    EXPECT_EQ(W->UseCount, 0);
    EXPECT_TRUE(Held->TexturesLost.load());
    W->Extractor = nullptr;
    TearDown();
  }

  // The notification comes from video textures only.
  Make(30, 100, false);
  EXPECT_THROW(Tex.back()->RaiseTexturesLost(), EAssertionFailed);
}

TEST_F(TVideoExtractor, StoppingWhileTheWorkerDecodesEndsCleanly) {
  Make(30, 100, false);
  Src->DecodeDoor.Close();
  E->Seek(TimeOf(3), false);
  ASSERT_TRUE(WaitUntil([&] { return Src->InGetFrame.load(); }));
  E->Stop();
  EXPECT_EQ(E->PoolSize(), 0);
  Src->DecodeDoor.Open();
  E->WaitWhileRunning();
  EXPECT_EQ(E->State(), asFinished);
  // Every texture is let go of and hears no more from the extractor.
  for (auto& T : Tex) {
    EXPECT_EQ(T->RefCount(), 1);
    EXPECT_FALSE(T->OnTexturesLost);
  }
  // A frame returned after the stop is not kept either.
  auto Late = MakeRef<TMemoryYUVImage>(8, 8);
  TVideoFrameItem Item;
  Item.Texture = Late;
  E->ReturnFrame(Item);
  EXPECT_EQ(E->PoolSize(), 0);
  EXPECT_EQ(Late->RefCount(), 1);
  E->AddTexture(Late.Get());
  EXPECT_EQ(E->PoolSize(), 0);
  EXPECT_EQ(Late->RefCount(), 1);
  EXPECT_FALSE(Late->OnTexturesLost);
  E = nullptr;
  EXPECT_EQ(Src->RefCount(), 1) << "the worker released its source";
}

// Whether this process may raise a thread's priority again (a probe on a thread of its own).
bool MayRaisePriority() {
  bool May = false;
  std::thread([&] {
    const id_t Tid = static_cast<id_t>(gettid());
    const int Nice = getpriority(PRIO_PROCESS, Tid);
    May = setpriority(PRIO_PROCESS, Tid, Nice + 5) == 0 && setpriority(PRIO_PROCESS, Tid, Nice) == 0;
  }).join();
  return May;
}

TEST_F(TVideoExtractor, TheWorkerStartsOneStepLowerAndTheWrapperSeeksOnce) {
  const int OwnNice = getpriority(PRIO_PROCESS, 0);
  const bool MayRaise = MayRaisePriority();
  Make(30, 100, false);
  TThread* Worker = E->WorkerThread();
  ASSERT_NE(Worker, nullptr);
  // One step below a thread at the normal priority; lower still under a niced process.
  if (OwnNice == 0) {
    EXPECT_EQ(Worker->GetPriority(), tpBelowNormal);
  } else {
    EXPECT_LT(Worker->GetPriority(), tpNormal);
  }
  auto W = Wrap();
  W->SeekTo(TimeOf(6), false);
  EXPECT_TRUE(W->Seeked);
  ASSERT_TRUE(WaitUntil([&] { return TextureOf(6) != nullptr; }));
  // Sought already: only a forced seek asks again, and waits for its frame.
  W->SeekTo(TimeOf(50), false);
  EXPECT_EQ(Requested(), NoVideoFrame);
  W->SeekTo(TimeOf(50), true);
  EXPECT_NE(TextureOf(50), nullptr);
  // Dropping the extractor stops it.
  W->DropExtractor();
  EXPECT_FALSE(W->Extractor);
  EXPECT_TRUE(E->Terminated());
  // The first decoded frame raised the worker back, where the system allows that.
  if (OwnNice == 0) {
    EXPECT_EQ(Worker->GetPriority(), MayRaise ? tpNormal : tpBelowNormal);
  }
}

TEST_F(TVideoExtractor, MisuseIsAnAssertion) {
  EXPECT_THROW(TVykVideoExtractor::Create(nullptr, false), EAssertionFailed);
  Make(30, 100, false);
  EXPECT_THROW(E->PoolFrame(2), EAssertionFailed);
  EXPECT_THROW(E->PoolFrame(-1), EAssertionFailed);
  auto W = MakeRef<TExtractorWrapper>(nullptr, u"1:none");
  TVideoFrameItem Out;
  EXPECT_THROW(W->GetFrame(Out, 0, 60), EAssertionFailed) << "no extractor";
  // Without an extractor the rest does nothing.
  EXPECT_EQ(W->FrameState(0), fsNotReady);
  W->SeekTo(0, true);
  EXPECT_FALSE(W->Seeked);
  W->PrepareBuffers(nullptr);
  EXPECT_FALSE(W->Prepared);
}

// The video textures of the device: made by the wrapper, re-decoded when the device lost them.
class TVideoExtractorGL : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    scenegl_support::TDrawerGLFixture::SetUp();
    OpenDrawer(32, 32);
  }
};

TEST_F(TVideoExtractorGL, BuffersFollowTheSourceAndLostContentsAreDecodedAgain) {
  for (const bool RGB : {true, false}) {
    SCOPED_TRACE(RGB ? "RGB frames" : "YUV frames");
    auto Src = MakeRef<TRecordingSource>(30, 100, false);
    Src->Params.RGBFrames = RGB;
    auto W = MakeRef<TExtractorWrapper>(nullptr, u"3:video");
    W->Source = Src;
    W->Extractor = TVykVideoExtractor::Create(Src.Get(), false);
    TVykVideoExtractor& E = *W->Extractor;
    W->PrepareBuffers(Drawer.Get());
    W->PrepareBuffers(Drawer.Get());
    EXPECT_TRUE(W->Prepared);
    ASSERT_EQ(E.PoolSize(), WaitingFrameTextures) << "a waiting video's textures, once";
    W->PrepareBuffers(Drawer.Get(), VideoFrameTextures);
    W->PrepareBuffers(Drawer.Get(), VideoFrameTextures);
    W->PrepareBuffers(Drawer.Get());
    ASSERT_EQ(E.PoolSize(), VideoFrameTextures) << "a drawn video's, once";
    E.Seek(TimeOf(3), true);
    E.Seek(TimeOf(7), true);
    T3DYUV* Three = nullptr;
    {
      TMonitorGuard G(E);
      for (const TVideoFrameItem& I : E.Pool) {
        EXPECT_EQ(I.Texture->RGBAMode, RGB);
        if (I.DecodedFrame == 3) Three = dynamic_cast<T3DYUV*>(I.Texture.Get());
      }
    }
    ASSERT_NE(Three, nullptr);
    const int32_t Before = Src->DecodeCount();
    Three->RaiseTexturesLost();
    // Frame 3 is decoded again, into any texture the pool may overwrite.
    // The source is asked outside the extractor's lock: its decode holds its own lock while it
    // fills a texture, whose loss takes the extractor's.
    auto Fresh = [&] {
      std::vector<TRef<TYUVImage>> Decoded;
      {
        TMonitorGuard G(E);
        for (const TVideoFrameItem& I : E.Pool)
          if (I.DecodedFrame == 3 && !I.Texture->TexturesLost.load()) Decoded.push_back(I.Texture);
      }
      for (const TRef<TYUVImage>& T : Decoded)
        if (Src->HeldBy(T.Get()) == 3) return true;
      return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return Src->DecodeCount() > Before && Fresh(); }));
    TVideoFrameItem Out;
    ASSERT_TRUE(W->GetFrame(Out, TimeOf(3), 60));
    EXPECT_EQ(Out.DecodedFrame, 3);
    EXPECT_EQ(Src->HeldBy(Out.Texture.Get()), 3);
    EXPECT_FALSE(Out.Texture->TexturesLost.load());
    Out = TVideoFrameItem{};
    W->ReleaseFrame();
    W->DropExtractor();
  }
}

// A texture losing its contents on the drawing thread while another thread stops and lets go
// of the extractors it was given to: a notification reaches a living extractor or none, and
// the texture is left without one (ASan/TSan watch the notification).
TEST_F(TVideoExtractorGL, TexturesLostWhileTheirExtractorStopsReachNoExtractorThatWent) {
  auto Src = MakeRef<TRecordingSource>(30, 100, false);
  TRef<T3DYUV> Tex = Drawer->CreateYUVImage(16, 16, false);
  ASSERT_NE(Tex, nullptr);
  std::atomic<bool> Done{false};
  std::thread Gui([&] {
    while (!Done.load()) Tex->RaiseTexturesLost();
  });
  for (int32_t Round = 0; Round < 200; ++Round) {
    TRef<TVykVideoExtractor> E = TVykVideoExtractor::Create(Src.Get(), false);
    E->AddTexture(Tex.Get());
    E->Seek(TimeOf(Round % 7), false);
    E->Stop();
    // Given after the stop: taken by nothing, and left without a notification.
    E->AddTexture(Tex.Get());
    EXPECT_EQ(E->PoolSize(), 0);
  }
  Done = true;
  Gui.join();
  EXPECT_FALSE(Tex->OnTexturesLost);
}

}  // namespace videoextractor_test
