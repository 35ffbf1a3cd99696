// Video objects without a drawing device: their placeholders, their timing, their deinterlace
// and chroma settings, the geometry of rotated sources, clips read from and written back to
// the project's tracks, and the wrappers they share. Videos come from described sources (a
// few bytes naming a rate, a count and a size) and from the clips of make_video_sources.py and
// make_gifs.py.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "media/VideoSourceFixtures.h"
#include "objects/ObjectFactory.h"
#include "objects/TextMacros.h"
#include "objects/VideoClip.h"
#include "objects/VideoFrameMath.h"
#include "objects/VideoObjectFixtures.h"
#include "scene/DrawVideoParams.h"
#include "show/PlaceholderImage.h"
#include "show/ShowTreeText.h"
#include "support/LinesLog.h"
#include "text/freetype/FontFixture.h"

namespace videoobject_test {

using namespace video_fixtures;

class TVideoObject : public TVideoObjectTest<> {
 protected:
  // The project's "Tracks" and "Times" sections as the host hands them out.
  void UseProject(const std::string& Text) {
    Project = ShowTreeOf(Text);
    for (const char16_t* Name : {u"Tracks", u"Times"}) Tree.Host.Sections[Name] = Project->FindSection(Name);
  }
  // Every pixel of Image, row by row.
  static std::vector<uint8_t> PixelsOf(TImage* Image) {
    std::vector<uint8_t> Bytes;
    TBitmap* B = Image->GetBitmap();
    const int32_t Row = B->Width() * 4;
    std::vector<uint8_t> Line(static_cast<size_t>(Row) * 2);
    for (int32_t Y = 0; Y < B->Height(); ++Y) {
      const int32_t N = B->GetPixels(Line, 0, 0, Y, B->Width());
      Bytes.insert(Bytes.end(), Line.begin(), Line.begin() + N);
    }
    return Bytes;
  }
  TRef<TIniFile> Project;
};

TEST_F(TVideoObject, FilesThatCannotPlayShowTheirPlaceholder) {
  fontfix::StartFonts();
  videosourcetest::RequireVideo();
  const std::string Bad = Dir.Write("bad.mp4", TTempDir::Read(videosourcetest::SourceFixture("notvideo.mp4")));
  const struct {
    std::string File;
    uint8_t Error;
  } Cases[] = {{Dir.File("missing.mp4"), 2}, {Bad, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + C.File + "\nDuration=4000\n"));
    TVykVideo* V = Video("V");
    ASSERT_NE(V, nullptr);
    ASSERT_NE(V->Extractor, nullptr);
    EXPECT_EQ(V->Extractor->Error, C.Error);
    EXPECT_EQ(V->Source(), nullptr);
    // "Video not found" for a missing file, "Video load error:" for one that is no video,
    // each with the file's name; the object is as large as its placeholder.
    ASSERT_NE(V->PlaceholderImage, nullptr);
    const std::u16string Name = U16(C.File);
    TRef<TImage> Expected = MakePlaceholderImage(Name, C.Error == 1, true);
    TRef<TImage> Other = MakePlaceholderImage(Name, C.Error != 1, true);
    EXPECT_EQ(PixelsOf(V->PlaceholderImage.Get()), PixelsOf(Expected.Get()));
    EXPECT_NE(PixelsOf(Expected.Get()), PixelsOf(Other.Get()));
    EXPECT_EQ(V->Size.X, Expected->Params().Size.X);
    EXPECT_EQ(V->Size.Y, Expected->Params().Size.Y);
    // Nothing to wait for: the slide counts as loaded; and no duration is kept.
    EXPECT_EQ(V->EffDuration(), 0);
    EXPECT_EQ(V->GetLoadState(nullptr, 100), lsComplete);
  }
}

TEST_F(TVideoObject, VideoTimeOfASlideTime) {
  const struct {
    const char* What;
    TVideoTiming Timing;
    double T;
    double Expected;
  } Cases[] = {
      // Twice as fast: the last frame after Duration / 2 ms, then held.
      {"F 2 half way", {0, 2, 0, 4000, 0, 0}, 1000, 2000},
      {"F 2 at D / 2", {0, 2, 0, 4000, 0, 0}, 2000, 4000},
      {"F 2 held", {0, 2, 0, 4000, 0, 0}, 9000, 4000},
      {"F 2 from a start", {0, 2, 500, 4000, 0, 0}, 9000, 4500},
      // A clip whose start slide began 3000 ms earlier continues 3000 x F ms in.
      {"clip 3000 ms earlier", {0, 1.5, 0, 20000, 3000, 0}, 0, 4500},
      {"clip, its start offset", {1000, 1, 0, 20000, 3000, 5000}, 0, 2000},
      // Before max(StartVYKTime, the first delta time) the first frame shows.
      {"before the delta time", {500, 1, 100, 4000, 0, 800}, 700, 100},
      {"at the delta time", {500, 1, 100, 4000, 0, 800}, 800, 400},
      {"before the start", {900, 1, 100, 4000, 0, 800}, 850, 100},
      {"at the start", {900, 1, 100, 4000, 0, 800}, 1000, 200},
      // A clip that began earlier takes no delta time.
      {"clip ignores the delta", {0, 1, 0, 20000, 10, 5000}, 0, 10},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_DOUBLE_EQ(VideoTimeAt(C.Timing, C.T), C.Expected);
  }
}

TEST_F(TVideoObject, TimingKeysAndClipsFromTheTracks) {
  // A 4000 ms video (100 frames at 25 fps) as a clip that starts on slide 1 (at 2000 ms);
  // the current slide starts at 5000 ms.
  const std::string File = Described("clip.mp4", "fps=25 frames=100");
  UseProject("[Tracks]\nobject C:VideoClip\nClipGUID={c1}\nFileName=" + File +
             "\nDuration=999999\nStartVideoTime=-5\nStartVYKTime=0\nFPSMultiplier=0.5\nStartSlideIdx=1\n"
             "ClipCaption=Intro\nend\n[Times]\nopt_synchpos1=2000\n");
  Tree.Build(Vid("A", "ClipGUID={c1}\nDuration=123\n") + Vid("B", "ClipGUID={c1}\n") +
             Vid("Own", "FileName=" + File + "\nFPSMultiplier=2\nDuration=4000\n") +
             Vid("Gone", "ClipGUID={nowhere}\nFileName=" + File + "\n"));
  Tree.Slide->Start = 5000;
  TVykVideo *A = Video("A"), *B = Video("B"), *Own = Video("Own"), *Gone = Video("Gone");
  ASSERT_TRUE(A && B && Own && Gone);

  // One wrapper and one clip for the two objects of the clip, named by the slide's loop
  // index and the GUID.
  ASSERT_NE(A->Clip, nullptr);
  EXPECT_EQ(A->Clip.Get(), B->Clip.Get());
  EXPECT_EQ(A->Extractor.Get(), B->Extractor.Get());
  EXPECT_EQ(A->Extractor->Name, u"0:{c1}");
  EXPECT_EQ(A->Clip->SlideStart, 2000);
  EXPECT_EQ(A->Clip->ClipCaption, u"Intro");
  // The clip's duration and start are brought into the source's range and written back to
  // the project's node (in memory).
  EXPECT_DOUBLE_EQ(A->EffDuration(), 4000);
  EXPECT_DOUBLE_EQ(A->EffStartVideoTime(), 0);
  TIniObject* Node = A->Clip->FindNode();
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(Node, u"Duration")), u"4000");
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(Node, u"StartVideoTime")), u"0");
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(Node, u"ClipGUID")), u"{c1}");
  A->Clip->SetLoadFromDisk(true);
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(Node, u"LoadFromDisk")), u"1");
  // The clip began 3000 ms before this slide: at its start the video is 3000 x 0.5 ms in.
  EXPECT_DOUBLE_EQ(A->VideoTimeAt(0), 1500);
  EXPECT_DOUBLE_EQ(A->VideoTimeAt(1000), 2000);

  // Without a clip the object's own keys count; two such objects get one wrapper each, named
  // by their task keys. A GUID the tracks do not know is dropped.
  EXPECT_EQ(Own->Clip, nullptr);
  EXPECT_DOUBLE_EQ(Own->VideoTimeAt(1000), 2000);
  EXPECT_DOUBLE_EQ(Own->VideoTimeAt(2500), 4000);
  EXPECT_TRUE(Gone->ClipGUID.empty());
  EXPECT_EQ(Gone->Clip, nullptr);
  EXPECT_NE(Own->Extractor.Get(), Gone->Extractor.Get());
  EXPECT_EQ(Own->Extractor->Name, u"0:" + Own->GetTaskKey());
  EXPECT_EQ(Gone->Extractor->Name, u"0:" + Gone->GetTaskKey());
  // The host knows the three wrappers.
  EXPECT_EQ(Tree.Host.Host->Extractors->Count(), 3);

  // Reloading keeps the wrapper and the clip.
  TExtractorWrapper* Wrapper = A->Extractor.Get();
  A->LoadProps(A->Props);
  EXPECT_EQ(A->Extractor.Get(), Wrapper);
  EXPECT_EQ(A->Clip.Get(), B->Clip.Get());

  // A wrapper goes with its last object and leaves the host's list: a looping show names new
  // wrappers on every run, which must not pile up with their threads until the show closes.
  Tree.Slide = nullptr;
  EXPECT_EQ(Tree.Host.Host->Extractors->Count(), 0);
}

TEST_F(TVideoObject, DurationsAndStartsOfObjectsWithoutAClip) {
  const std::string File = Described("four.mp4", "fps=25 frames=100");
  const struct {
    std::string Lines;
    double Duration, Start;
    int32_t LoadState;
  } Cases[] = {
      // No "Duration": nothing is drawn and the object counts as loaded.
      {"", 0, 0, lsComplete},
      {"Duration=2500\nStartVideoTime=1000\n", 2500, 1000, lsNotLoaded},
      // Too long or negative: the source's duration; a start out of range: 0.
      {"Duration=9000\nStartVideoTime=4001\n", 4000, 0, lsNotLoaded},
      {"Duration=-1\nStartVideoTime=-1\n", 4000, 0, lsNotLoaded},
      {"Duration=nan\nFPSMultiplier=0\n", 0, 0, lsComplete},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + File + "\n" + C.Lines));
    TVykVideo* V = Video("V");
    ASSERT_NE(V, nullptr);
    EXPECT_DOUBLE_EQ(V->EffDuration(), C.Duration);
    EXPECT_DOUBLE_EQ(V->EffStartVideoTime(), C.Start);
    EXPECT_DOUBLE_EQ(V->EffFpsMultiplier(), 1);
    // Without buffers the extractor holds no frame: a video still to decode is not loaded.
    EXPECT_EQ(V->GetLoadState(nullptr, 100), C.LoadState);
  }
}

TEST_F(TVideoObject, DeinterlaceModesAndFields) {
  const struct {
    const char* Setting;
    const char* Source;
    uint8_t Mode;
  } Modes[] = {
      {"Auto", "interlaced=0", diWave},
      {"auto", "interlaced=1 tff=1", diBobEven},
      {"AUTO", "interlaced=1 tff=0", diBobOdd},
      {"Wave", "interlaced=1 tff=1", diWave},
      {"bobeven", "interlaced=0", diBobEven},
      {"BobOdd", "interlaced=1 tff=1", diBobOdd},
      {"Zigzag", "interlaced=1 tff=0", diBobOdd},
  };
  for (const auto& C : Modes) {
    SCOPED_TRACE(std::string(C.Setting) + " " + C.Source);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + Described(std::string(C.Setting) + ".mp4", C.Source) + "\nDeinterlaceType=" + C.Setting + "\n"));
    TVykVideo* V = Video("V");
    ASSERT_NE(V->Source(), nullptr);
    EXPECT_EQ(ResolveDeinterlace(V->Deinterlace, V->Source()->Params), C.Mode);
  }
  // BobEven shows field 1 before the middle of the frame's interval and field 2 after it;
  // BobOdd the other way round; Wave both fields.
  const struct {
    uint8_t Mode;
    double V;
    uint8_t Field;
  } Fields[] = {{diBobEven, 99, 1}, {diBobEven, 100, 2}, {diBobOdd, 99, 2}, {diBobOdd, 101, 1}, {diWave, 99, 0}, {diWave, 101, 0}};
  for (const auto& C : Fields) {
    SCOPED_TRACE(std::to_string(C.Mode) + " at " + std::to_string(C.V));
    EXPECT_EQ(DeinterlaceField(C.Mode, C.V, 100), C.Field);
  }
  // The real interlaced clip is seen as interlaced and played with a bob mode.
  videosourcetest::RequireVideo();
  Tree.Slide = nullptr;
  Tree.Build(Vid("V", "FileName=" + videosourcetest::SourceFixture("interlaced.mp4") + "\n"));
  ASSERT_NE(Video("V")->Source(), nullptr);
  EXPECT_NE(ResolveDeinterlace(diAuto, Video("V")->Source()->Params), diWave);
}

TEST_F(TVideoObject, ChromaKeyInTheUnitsOfTheVideoShaders) {
  const struct {
    uint32_t Key;
    double Delta;
    float U, V;
  } Cases[] = {
      // Grey has no chroma; pure colours at the limits of the limited range.
      {0xFF808080u, 0, 128 / 255.0f, 128 / 255.0f},
      {0xFF00FF00u, 51, (128 - 0.29095427533 * 255) / 255.0f, (128 - 0.36788579425 * 255) / 255.0f},
      {0xFF0000FFu, 25.5, (128 + 0.43916594566 * 255) / 255.0f, (128 - 0.07128015141 * 255) / 255.0f},
      {0xFFFF0000u, 255, (128 - 0.14821167033 * 255) / 255.0f, (128 + 0.43916594566 * 255) / 255.0f},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    TDrawVideoParams P;
    SetChromaKeyParams({true, C.Key, C.Delta}, TYUVMatrix::BT601, false, P);
    EXPECT_TRUE(P.ChromaKey);
    EXPECT_NEAR(P.KeyU, C.U, 1e-5);
    EXPECT_NEAR(P.KeyV, C.V, 1e-5);
    EXPECT_NEAR(P.KeyTolerance, C.Delta / 255, 1e-6);
  }
  // The key follows the planes' matrix and range: pure green as each encodes it (U, V levels).
  const struct {
    TYUVMatrix Matrix;
    bool Full;
    double U, V;
  } Green[] = {
      {TYUVMatrix::BT709, false, 41.66, 26.27},
      {TYUVMatrix::BT2020, false, 47.28, 25.01},
      {TYUVMatrix::BT601, true, 43.53, 21.23},
      {TYUVMatrix::BT709, true, 29.72, 12.19},
  };
  for (const auto& C : Green) {
    TDrawVideoParams P;
    SetChromaKeyParams({true, 0xFF00FF00u, 0}, C.Matrix, C.Full, P);
    EXPECT_NEAR(P.KeyU * 255, C.U, 0.2) << static_cast<int>(C.Matrix) << C.Full;
    EXPECT_NEAR(P.KeyV * 255, C.V, 0.2) << static_cast<int>(C.Matrix) << C.Full;
  }
  // The keys of an object: three components or one colour value.
  const std::string File = Described("k.mp4", "");
  for (const char* Key : {"0,255,0", "#00FF00", "65280"}) {
    SCOPED_TRACE(Key);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + File + "\nChromaEnable=1\nChromakey=" + Key + "\nChromaDelta=30\n"));
    TVykVideo* V = Video("V");
    EXPECT_TRUE(V->Chroma.Enable);
    EXPECT_EQ(V->Chroma.KeyColor & 0xFFFFFFu, 0x00FF00u);
    EXPECT_DOUBLE_EQ(V->Chroma.Delta, 30);
  }
}

TEST_F(TVideoObject, FrameGeometryOfRotatedAndNonSquareSources) {
  struct TCase {
    std::string Source;
    std::string Lines;
    float W, H;
    TFloatRect Crop;
  };
  const TCase Cases[] = {
      {"size=320x240", "", 320, 240, {1, 2, 3, 4}},
      // A 4:3 picture stored 360 x 240 is shown 320 wide.
      {"size=360x240 aspect=1", "", 320, 240, {1, 2, 3, 4}},
      {"size=240x240 aspect=2", "", 426.6667f, 240, {1, 2, 3, 4}},
      // Turned by a quarter: the shape turns at the same height; the crop (L, T, R, B) is
      // stored as (T, R, B, L), (R, B, L, T) or (B, L, T, R).
      {"size=320x240 rotation=90", "AutoRotate=1\n", 180, 240, {2, 3, 4, 1}},
      {"size=320x240 rotation=270", "AutoRotate=1\n", 180, 240, {4, 1, 2, 3}},
      {"size=320x240 rotation=180", "AutoRotate=1\n", 320, 240, {3, 4, 1, 2}},
      {"size=320x240 rotation=90", "", 320, 240, {1, 2, 3, 4}},
  };
  auto Check = [&](const std::string& File, const TCase& C) {
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + File + "\n" + C.Lines + "CropRect=1,2,3,4\n"));
    TVykVideo* V = Video("V");
    ASSERT_NE(V->Source(), nullptr);
    EXPECT_NEAR(V->Size.X, C.W, 0.01);
    EXPECT_NEAR(V->Size.Y, C.H, 0.01);
    EXPECT_EQ(V->BorderParams.CropRect.Left, C.Crop.Left);
    EXPECT_EQ(V->BorderParams.CropRect.Top, C.Crop.Top);
    EXPECT_EQ(V->BorderParams.CropRect.Right, C.Crop.Right);
    EXPECT_EQ(V->BorderParams.CropRect.Bottom, C.Crop.Bottom);
  };
  int32_t N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Source + " " + C.Lines);
    Check(Described("g" + std::to_string(N++) + ".mp4", C.Source), C);
  }
  // The rotated clip of the fixtures, turned a quarter (its display matrix says which way).
  videosourcetest::RequireVideo();
  const std::string Rotated = videosourcetest::SourceFixture("rot90.mp4");
  TRef<TFileAccessor> Probe = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  TRef<TFrameSource> Source = CreateFrameSource(Probe->OpenStream(U16(Rotated)).Detach(), true, U16(Rotated), false, false);
  ASSERT_NE(Source, nullptr);
  const int32_t Turn = Source->Params.Rotation;
  ASSERT_TRUE(Turn == 90 || Turn == 270) << Turn;
  Check(Rotated, {"rot90.mp4", "AutoRotate=1\n", 180, 240, Turn == 90 ? TFloatRect{2, 3, 4, 1} : TFloatRect{4, 1, 2, 3}});
}

TEST_F(TVideoObject, GifAndFFmpegFilesPlayThroughTheirSources) {
  videosourcetest::RequireVideo();
  const struct {
    std::string File;
    std::u16string Codec;
    int32_t Width;
  } Cases[] = {
      {videosourcetest::SourceFixture("gop.mp4"), u"H264", 320},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + C.File + "\nDuration=100000\n"));
    TVykVideo* V = Video("V");
    ASSERT_NE(V->Source(), nullptr);
    EXPECT_EQ(V->Source()->Params.CodecName, C.Codec);
    EXPECT_EQ(V->GetImageSize().X, C.Width);
    EXPECT_DOUBLE_EQ(V->EffDuration(), VideoSourceDuration(V->Source()));
    EXPECT_NE(V->Extractor->Extractor, nullptr);
  }
  // Every GIF of the fixtures goes to the GIF source.
  int32_t Gifs = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(std::filesystem::path(videosourcetest::GifFixture("x")).parent_path())) {
    if (Entry.path().extension() != ".gif") continue;
    SCOPED_TRACE(Entry.path().string());
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + Entry.path().string() + "\nDuration=1000\n"));
    TVykVideo* V = Video("V");
    if (!V->Source()) continue;  // a damaged GIF of the fixtures
    EXPECT_EQ(V->Source()->Params.CodecName, u"GIF");
    ++Gifs;
  }
  EXPECT_GT(Gifs, 0);
}

TEST_F(TVideoObject, IndexedVideoAnswersTheMainImageMacros) {
  const std::string File = Described("main.mp4", "size=320x240");
  const std::string Red = Solid("red.png", 30, 20, "red");
  Tree.Build(Pic("P", "ImageName=" + Red + "\n") + Vid("V", "FileName=" + File + "\nImageIndex=1\n") +
             Pic("Q", "ImageName=" + Red + "\nImageIndex=2\n") + Obj("T", ""));
  Tree.Slide->SetTime(0, true);
  TRef<TMTParser> Parser = CreateMacroParser(Tree.Slide->GetChild(3));
  const struct {
    std::u16string Line, Expected;
  } Cases[] = {
      {u"<%MainImg.Width%>x<%MainImg.Height%>", u"320x240"},
      {u"<%MainImg1.Width%>", u"320"},
      {u"<%MainImg1.FileNameExt%>", u"main.mp4"},
      {u"<%MainImg2.Width%>", u"30"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Line));
    EXPECT_EQ(ExpandMacros(*Parser, C.Line), C.Expected);
  }
}

TEST_F(TVideoObject, WrapperLogsItsCreationAndFollowsItsFile) {
  TLinesLog* Log = InstallLinesLog();
  const std::string A = Described("a.mp4", "fps=25 frames=50"), B = Described("b.mp4", "fps=10 frames=10");
  Tree.Build(Vid("V", "FileName=" + A + "\nDuration=1000\n"));
  TVykVideo* V = Video("V");
  EXPECT_EQ(Log->Count(u"TExtractorWrapper.Create "), 1);
  TExtractorWrapper* W = V->Extractor.Get();
  TRef<TVykVideoExtractor> First = W->Extractor;
  ASSERT_NE(First, nullptr);
  // The same name keeps the source; another makes a new source and extractor.
  TFrameSource* Source = W->Source.Get();
  V->SetFileName(U16(A));
  EXPECT_EQ(W->Source.Get(), Source);
  V->SetFileName(U16(B));
  EXPECT_NE(W->Extractor.Get(), First.Get());
  TRef<TVykVideoExtractor> Second = W->Extractor;
  EXPECT_DOUBLE_EQ(V->Duration, 1000);
  EXPECT_EQ(W->Error, 0);
  // A disk file read with "LoadFromDisk"; a name that is no file: error 2.
  V->SetLoadFromDisk(true);
  V->SetFileName(U16(Dir.File("none.mp4")));
  EXPECT_EQ(W->Error, 2);
  EXPECT_EQ(W->Extractor, nullptr);
  V->SetFileName(U16(A));
  EXPECT_EQ(W->Error, 0);
  EXPECT_EQ(Log->Count(u"TExtractorWrapper.Create "), 1);
  // The replaced extractor was stopped: its worker ends.
  EXPECT_TRUE(WaitForWorkerRelease(First.Get()));
  EXPECT_TRUE(WaitForWorkerRelease(Second.Get()));
}

}  // namespace videoobject_test
