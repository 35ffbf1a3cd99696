#pragma once
// Video objects for the slide-object tests: a frame source described by the text of its file
// (so a test chooses the rate, the frame count, looping, the size, the rotation and the field
// order of a "video" it writes in a few bytes), which records the frames it is asked to seek,
// and a fixture that makes TVykVideo for the video kind over the real FFmpeg and GIF sources
// with that source in front of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "media/FrameSource.h"
#include "media/Media.h"
#include "objects/ExtractorWrapper.h"
#include "objects/ImageFixtures.h"
#include "objects/VykVideo.h"

namespace video_fixtures {

using namespace image_fixtures;

// The first bytes of a described video.
inline constexpr char ScriptedVideoMagic[] = "VIDTEST ";

// A video described by "VIDTEST fps=<rate> frames=<count> loop=<0|1> size=<W>x<H>
// rotation=<deg> interlaced=<0|1> tff=<0|1> aspect=<kind> rgb=<0|1>" (missing fields keep the
// defaults below).
class TScriptedVideoSource : public TFrameSource {
 public:
  explicit TScriptedVideoSource(const std::string& Text) {
    Params.Width = 320;
    Params.Height = 240;
    Params.FrameRate = 25;
    Params.FrameCount = 100;
    Params.CodecName = u"OTHER";
    int W = 0, H = 0, I = 0;
    double D = 0;
    auto Field = [&](const char* Name) { return Text.find(std::string(" ") + Name + "=") ; };
    auto After = [&](const char* Name) { return Text.c_str() + Field(Name) + std::string(Name).size() + 2; };
    if (Field("fps") != std::string::npos && std::sscanf(After("fps"), "%lf", &D) == 1) Params.FrameRate = D;
    if (Field("frames") != std::string::npos && std::sscanf(After("frames"), "%d", &I) == 1) Params.FrameCount = I;
    if (Field("loop") != std::string::npos && std::sscanf(After("loop"), "%d", &I) == 1) Params.Looping = I != 0;
    if (Field("size") != std::string::npos && std::sscanf(After("size"), "%dx%d", &W, &H) == 2) {
      Params.Width = W;
      Params.Height = H;
    }
    if (Field("rotation") != std::string::npos && std::sscanf(After("rotation"), "%d", &I) == 1) Params.Rotation = I;
    if (Field("interlaced") != std::string::npos && std::sscanf(After("interlaced"), "%d", &I) == 1)
      Params.Interlaced = I != 0;
    if (Field("tff") != std::string::npos && std::sscanf(After("tff"), "%d", &I) == 1) Params.TopFieldFirst = I != 0;
    if (Field("aspect") != std::string::npos && std::sscanf(After("aspect"), "%d", &I) == 1)
      Params.AspectKind = static_cast<uint8_t>(I);
    if (Field("rgb") != std::string::npos && std::sscanf(After("rgb"), "%d", &I) == 1) Params.RGBFrames = I != 0;
  }
  bool SeekFrame(int32_t Index) override {
    std::lock_guard<std::mutex> G(Lock);
    Seeks.push_back(Index);
    return Index >= 0;
  }
  bool GetFrame(TYUVImage*) override { return true; }
  bool GetFrameBitmap(TBitmap*) override { return false; }

  std::mutex Lock;
  // The frames asked of SeekFrame, in order.
  std::vector<int32_t> Seeks;
};

// Described videos first, every other file to the hook found before.
inline TCreateFrameSourceFunc& SavedSourceHook() {
  static TCreateFrameSourceFunc Saved = nullptr;
  return Saved;
}
inline TRef<TFrameSource> ScriptedSourceHook(TStream* Stream, bool OwnsStream, const std::u16string& FileName,
                                             bool AllowHW, bool AllowThreads) {
  std::string Head(256, '\0');
  Stream->SetPosition(0);
  Head.resize(static_cast<size_t>(std::max(Stream->Read(Head.data(), 255, 0, 255), 0)));
  Stream->SetPosition(0);
  if (Head.starts_with(ScriptedVideoMagic)) {
    if (OwnsStream) RefRelease(Stream);
    return MakeRef<TScriptedVideoSource>(Head);
  }
  if (SavedSourceHook()) return SavedSourceHook()(Stream, OwnsStream, FileName, AllowHW, AllowThreads);
  if (OwnsStream) RefRelease(Stream);
  return nullptr;
}

// Video objects for kind 8, pictures and test objects for the others.
inline TRef<TVykObject> VideoTestFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Video) return TVykObject::Create<TVykVideo>(Parent, Props);
  return ImageTestFactory(Kind, Parent, Props);
}

// Waits (up to ten seconds) until Extractor's worker let go of it: the worker releases its own
// reference just after it reports its end.
inline bool WaitForWorkerRelease(TVykVideoExtractor* Extractor) {
  Extractor->Stop();
  for (int I = 0; I < 10000 && Extractor->RefCount() > 1; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Extractor->RefCount() == 1;
}

// "object <Name>:Video" with Lines.
inline std::string Vid(const std::string& Name, const std::string& Lines) { return Obj(Name, Lines, "Video"); }

// Video objects (and pictures) on a slide whose host reads the files of Dir.
template <class Base = testing::Test>
class TVideoObjectTest : public TImageTest<Base> {
 protected:
  void SetUp() override {
    TImageTest<Base>::SetUp();
    InitializeMedia();
    ObjectFactoryHook = &VideoTestFactory;
    SavedSourceHook() = CreateFrameSourceHook;
    CreateFrameSourceHook = &ScriptedSourceHook;
  }
  void TearDown() override {
    // Every worker has ended when the test ends: a later test may count the live objects.
    std::vector<TRef<TVykVideoExtractor>> Running;
    TVykSlideHost* Host = this->Tree.Host.Host.Get();
    for (int32_t I = 0; Host && Host->Extractors && I < Host->Extractors->Count(); ++I)
      if (auto* W = dynamic_cast<TExtractorWrapper*>(Host->Extractors->Get(I)); W && W->Extractor)
        Running.push_back(W->Extractor);
    this->Tree.Slide = nullptr;
    for (const TRef<TVykVideoExtractor>& E : Running) EXPECT_TRUE(WaitForWorkerRelease(E.Get()));
    Running.clear();
    CreateFrameSourceHook = SavedSourceHook();
    TImageTest<Base>::TearDown();
  }
  // Writes a described video named Name into the show folder; its path.
  std::string Described(const std::string& Name, const std::string& Fields) {
    return this->Dir.Write(Name, std::string(ScriptedVideoMagic) + Fields + " \n");
  }
  TVykVideo* Video(const std::string& Name) { return FindVideo(Name, this->Tree.Slide.Get()); }
  static TVykVideo* FindVideo(const std::string& Name, TVykObject* From) {
    for (int32_t I = 0; I < From->ChildCount(); ++I) {
      TVykObject* C = From->GetChild(I);
      if (std::string(C->Props->Name.View()) == Name) return dynamic_cast<TVykVideo*>(C);
      if (TVykVideo* Deeper = FindVideo(Name, C)) return Deeper;
    }
    return nullptr;
  }
  // The described source of Video.
  static TScriptedVideoSource* Scripted(TVykVideo* Video) { return dynamic_cast<TScriptedVideoSource*>(Video->Source()); }
};

}  // namespace video_fixtures
