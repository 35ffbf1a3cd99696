// Video objects drawn through the scene drawer on the headless GL device and read back: in
// the exact-frame mode the frame drawn at a time is the frame FrameAt names (measured against
// the frames ffmpeg's select filter takes out of the same clip), colour patches come out as
// they were recorded under every colour tag, and an object without a duration draws no frame
// and takes none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/VideoSourceFixtures.h"
#include "objects/DrawingPng.h"
#include "objects/VideoObjectFixtures.h"
#include "objects/VykVideoExtractor.h"
#include "support/ChildProcess.h"
#include "support/scene/DrawerGLFixture.h"

namespace videodraw_test {

using namespace video_fixtures;

class TVideoDraw : public TVideoObjectTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TVideoObjectTest<scenegl_support::TDrawerGLFixture>::SetUp();
    OpenDrawer(320, 240);
  }
  void Redraw(double Time) {
    Screen->Clear(0, true);
    Tree.Slide->SetTime(Time, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    Pixels = ImageOf(*Frame());
  }
  // Frame N of File as ffmpeg decodes (and turns) it, scaled to W x H when given, rgb24 rows.
  static std::vector<uint8_t> ReferenceFrame(const std::string& File, int32_t N, int32_t W = 0, int32_t H = 0) {
    int Status = -1;
    std::string Filter = "select=eq(n\\," + std::to_string(N) + ")";
    if (W > 0) Filter += ",scale=" + std::to_string(W) + ":" + std::to_string(H);
    const std::string Out = RunProgram({"/usr/bin/env", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", File,
                                        "-vf", Filter, "-vsync", "0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                        "-"},
                                       Status);
    EXPECT_EQ(Status, 0);
    return std::vector<uint8_t>(Out.begin(), Out.end());
  }
  // The mean absolute difference of the drawing's W x H area at (Left, 0) from an rgb24 frame
  // of that size (read upside down and mirrored with Turned).
  double MeanDifference(const std::vector<uint8_t>& Rgb, int32_t Left = 0, int32_t W = 0, bool Turned = false) const {
    if (W == 0) W = Pixels.W;
    const int32_t H = Pixels.H;
    if (Rgb.size() != static_cast<size_t>(W) * H * 3) return 1e9;
    double Sum = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const uint32_t P = Pixels.At(Left + X, Y);
        const int32_t RX = Turned ? W - 1 - X : X, RY = Turned ? H - 1 - Y : Y;
        const uint8_t* R = &Rgb[(static_cast<size_t>(RY) * W + RX) * 3];
        Sum += std::abs(static_cast<int>((P >> 16) & 255) - R[0]) + std::abs(static_cast<int>((P >> 8) & 255) - R[1]) +
               std::abs(static_cast<int>(P & 255) - R[2]);
      }
    return Sum / (3.0 * W * H);
  }
  scenegl_support::TImage Pixels;
};

TEST_F(TVideoDraw, ExactFrameModeDrawsTheFrameOfTheMoment) {
  videosourcetest::RequireVideo();
  const std::string Clip = videosourcetest::SourceFixture("gop.mp4");
  // ffprobe counts the frames the source reports.
  int Status = -1;
  const std::string Counted = RunProgram({"/usr/bin/env", "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", Clip},
                                         Status);
  ASSERT_EQ(Status, 0);
  // Without key frames: the plain table converts the planes.
  Tree.Build(Vid("V", "FileName=" + Clip + "\nDuration=4000\nFitMode=None\n"), {6000, 0, 0}, 320, 240);
  TVykVideo* V = Video("V");
  ASSERT_NE(V->Source(), nullptr);
  ASSERT_NE(V->Extractor->Extractor, nullptr);
  EXPECT_EQ(V->Source()->Params.FrameCount, std::atoi(Counted.c_str()));
  Drawer->Mode = 1;
  for (double T : {520.0, 1000.0, 2040.0, 3330.0}) {
    SCOPED_TRACE(T);
    Redraw(T);
    const int32_t N = V->Extractor->Extractor->FrameAt(T);
    ASSERT_GT(N, 0);
    const double Here = MeanDifference(ReferenceFrame(Clip, N));
    const double Before = MeanDifference(ReferenceFrame(Clip, N - 1));
    const double After = MeanDifference(ReferenceFrame(Clip, N + 1));
    EXPECT_LT(Here, Before);
    EXPECT_LT(Here, After);
    WritePngIfAsked(Pixels, "video_exact_" + std::to_string(N));
    // The frame went back to the wrapper after the pass.
    EXPECT_EQ(V->Extractor->UseCount, 0);
    EXPECT_EQ(V->HeldFrame.Texture, nullptr);
  }
}

TEST_F(TVideoDraw, AutoRotateTurnsTheFrameAsTheFileSays) {
  videosourcetest::RequireVideo();
  // The quarter-turned clip is shown 180 x 240 (its turned shape at the height it had),
  // centred on the 320 x 240 slide, as ffmpeg turns it (by the display matrix).
  const std::string Clip = videosourcetest::SourceFixture("rot90.mp4");
  Tree.Build(Vid("V", "FileName=" + Clip + "\nDuration=1000\nAutoRotate=1\n"), {6000, 0, 0}, 320, 240);
  TVykVideo* V = Video("V");
  ASSERT_NE(V->Source(), nullptr);
  Drawer->Mode = 1;
  Redraw(400);
  WritePngIfAsked(Pixels, "video_rotated");
  const int32_t N = V->Extractor->Extractor->FrameAt(400);
  const std::vector<uint8_t> Reference = ReferenceFrame(Clip, N, 180, 240);
  const double Right = MeanDifference(Reference, 70, 180), Turned = MeanDifference(Reference, 70, 180, true);
  EXPECT_LT(Right, 20);
  EXPECT_LT(Right * 2, Turned);
  // Outside the picture the slide stays empty.
  EXPECT_EQ(Pixels.At(20, 120) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixels.At(300, 120) & 0xFFFFFF, 0u);
}

TEST_F(TVideoDraw, ColourTagsDecideTheConversion) {
  videosourcetest::RequireVideo();
  // Red, green, blue, white and dark grey patches as sRGB, side by side.
  const uint32_t Patches[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x202020};
  const char* Files[] = {"bt709_480.mp4",  "bt601_720.mp4",  "bt470bg_720.mkv", "untagged_720.mp4",
                         "untagged_480.mp4", "bt2020_720.mp4", "full_709_720.mp4", "mjpeg_720.avi"};
  auto ExpectPatches = [&] {
    for (int32_t I = 0; I < 5; ++I) {
      const uint32_t Got = Pixels.At(32 + 64 * I, 120) & 0xFFFFFF;
      int32_t Worst = 0;
      for (int Shift : {16, 8, 0})
        Worst = std::max(Worst, std::abs(static_cast<int32_t>((Got >> Shift) & 255) -
                                         static_cast<int32_t>((Patches[I] >> Shift) & 255)));
      EXPECT_LE(Worst, 6) << "patch " << I << ": " << ((Got >> 16) & 255) << ", " << ((Got >> 8) & 255) << ", "
                          << (Got & 255);
    }
  };
  for (const char* File : Files) {
    SCOPED_TRACE(File);
    Tree.Slide = nullptr;
    Tree.Build(Vid("V", "FileName=" + videosourcetest::ColorFixture(File) + "\nDuration=40\n"),
               {6000, 0, 0}, 320, 240);
    ASSERT_NE(Video("V")->Source(), nullptr);
    Drawer->Mode = 1;
    Redraw(0);
    WritePngIfAsked(Pixels, std::string("video_colors_") + File);
    ExpectPatches();
  }
  // The object of the last file given another file: its frames convert by the new file's kind.
  SCOPED_TRACE("mjpeg_720.avi, then bt709_480.mp4");
  Video("V")->SetFileName(FromUtf8(videosourcetest::ColorFixture("bt709_480.mp4")));
  Redraw(0);
  ExpectPatches();
}

TEST_F(TVideoDraw, NoDurationDrawsNoFrame) {
  const std::string File = Described("still.mp4", "fps=25 frames=100 size=320x240");
  Tree.Build(Vid("V", "FileName=" + File + "\nFitMode=None\n"), {6000, 0, 0}, 320, 240);
  TVykVideo* V = Video("V");
  ASSERT_NE(V->Source(), nullptr);
  Drawer->Mode = 1;
  Redraw(500);
  // Nothing was sought, nothing taken, nothing drawn.
  EXPECT_TRUE(Scripted(V)->Seeks.empty());
  EXPECT_FALSE(V->Extractor->Prepared);
  int32_t Lit = 0;
  for (uint32_t P : Pixels.Px) Lit += (P & 0xFFFFFF) != 0;
  EXPECT_EQ(Lit, 0);
  EXPECT_EQ(V->GetLoadState(Drawer.Get(), 500), lsComplete);
}

}  // namespace videodraw_test
