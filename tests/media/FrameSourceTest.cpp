// The frame-source factory and its two hooks: what reaches the hook and who releases an owned
// stream when no source results.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/MemoryStream.h"
#include "media/FrameSource.h"

namespace {
namespace framesource_test {

// A source that owns its stream and releases it when it goes.
class TOwningSource : public TFrameSource {
 public:
  TOwningSource(TStream* Stream, bool Owns) : FStream(Owns ? Stream : nullptr) {}
  void Dispose() override {
    if (FStream) FStream->Free();
    TFrameSource::Dispose();
  }
  bool SeekFrame(int32_t) override { return false; }
  bool GetFrame(TYUVImage*) override { return false; }
  bool GetFrameBitmap(TBitmap*) override { return false; }

 private:
  TStream* FStream;
};

struct TSeen {
  int Calls = 0;
  TStream* Stream = nullptr;
  bool Owns = false, HW = false, Threads = false;
  std::u16string Name;
};
TSeen Seen;

TRef<TFrameSource> MakingHook(TStream* S, bool Owns, const std::u16string& Name, bool HW, bool Threads) {
  Seen = {Seen.Calls + 1, S, Owns, HW, Threads, Name};
  return MakeRef<TOwningSource>(S, Owns);
}
// Its source cannot open the file: it goes at once, and an owned stream with it.
TRef<TFrameSource> FailingHook(TStream* S, bool Owns, const std::u16string&, bool, bool) {
  ++Seen.Calls;
  MakeRef<TOwningSource>(S, Owns);
  return nullptr;
}
bool OnlyMp4(const std::u16string& Name) { return Name.size() > 4 && Name.substr(Name.size() - 4) == u".mp4"; }

struct THooks {
  THooks(TCreateFrameSourceFunc C, TIsVideoFileFunc V) {
    CreateFrameSourceHook = C;
    IsVideoFileHook = V;
    Seen = {};
  }
  ~THooks() {
    CreateFrameSourceHook = nullptr;
    IsVideoFileHook = nullptr;
  }
};

// A stream the test keeps one reference to, plus the one handed on.
TRef<TMemoryStream> NewStream() { return MakeRef<TMemoryStream>(std::vector<uint8_t>(16, 0)); }

}  // namespace framesource_test
}  // namespace

using namespace framesource_test;

TEST(FrameSource, HookGetsEveryArgumentAndTheSourceOwnsTheStream) {
  THooks H(MakingHook, OnlyMp4);
  auto S = NewStream();
  TRef<TFrameSource> Src = CreateFrameSource(ShareRef(S.Get()).Detach(), true, u"a.mp4", true, false);
  ASSERT_TRUE(Src);
  EXPECT_EQ(Seen.Calls, 1);
  EXPECT_EQ(Seen.Stream, S.Get());
  EXPECT_TRUE(Seen.Owns);
  EXPECT_TRUE(Seen.HW);
  EXPECT_FALSE(Seen.Threads);
  EXPECT_EQ(Seen.Name, u"a.mp4");
  EXPECT_EQ(S->RefCount(), 2);
  Src = nullptr;
  EXPECT_EQ(S->RefCount(), 1);
  // Base answers of the interface.
  auto Plain = MakeRef<TOwningSource>(nullptr, false);
  EXPECT_EQ(Plain->GetPixelFormatName(), u"PF_BGRA8");
  EXPECT_FALSE(Plain->IsHardware());
}

TEST(FrameSource, NoSourceReleasesAnOwnedStream) {
  struct TCase {
    const char* What;
    TCreateFrameSourceFunc Create;
    TIsVideoFileFunc IsVideo;
    const char16_t* Name;
    int HookCalls;
  };
  const TCase Cases[] = {
      {"no hook", nullptr, nullptr, u"a.mp4", 0},
      {"refused name", MakingHook, OnlyMp4, u"a.txt", 0},
      {"failed creation", FailingHook, nullptr, u"a.mp4", 1},
  };
  for (const TCase& C : Cases) {
    THooks H(C.Create, C.IsVideo);
    auto Owned = NewStream();
    EXPECT_FALSE(CreateFrameSource(ShareRef(Owned.Get()).Detach(), true, C.Name, false, false)) << C.What;
    EXPECT_EQ(Owned->RefCount(), 1) << C.What;
    EXPECT_EQ(Seen.Calls, C.HookCalls) << C.What;
    // Not owned: the caller keeps its reference.
    auto Kept = NewStream();
    EXPECT_FALSE(CreateFrameSource(Kept.Get(), false, C.Name, false, false)) << C.What;
    EXPECT_EQ(Kept->RefCount(), 1) << C.What;
  }
}
