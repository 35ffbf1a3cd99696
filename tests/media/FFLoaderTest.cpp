// The FFmpeg loader and start-up: which libraries load, in what order, and how a missing
// library or function is reported. Each case runs in a process of its own (ALONE in
// tests/CMakeLists.txt), so each starts with nothing of FFmpeg loaded.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "media/FFAVStream.h"
#include "imaging/PixFmtHasAlpha.h"
#include "media/FFLoader.h"
#include "media/FFmpegStart.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "VideoFixtures.h"

namespace {
namespace ffloader_test {

// Records the files it is asked to load.
class TRecordingLoader : public TFFLoader {
 public:
  TRef<TLib> LoadLib(const std::u16string& Path) override {
    Paths.push_back(ToUtf8(Path));
    return TFFLoader::LoadLib(Path);
  }
  std::vector<std::string> Paths;
};

// The file the system loads for Soname.
std::string SystemLibraryPath(const std::string& Soname) {
  void* H = dlopen(Soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_TRUE(H) << Soname;
  if (!H) return {};
  link_map* Map = nullptr;
  dlinfo(H, RTLD_DI_LINKMAP, &Map);
  return Map ? Map->l_name : std::string();
}

const std::vector<std::string> SystemSonames = {"libavutil.so.57", "libswscale.so.6", "libswresample.so.4",
                                                "libavcodec.so.59", "libavformat.so.59"};

}  // namespace ffloader_test
}  // namespace

using namespace ffloader_test;

TEST(FFLoader, LibFileNameIsTheSoname) {
  EXPECT_EQ(LibFileName(u"swscale", 6), u"libswscale.so.6");
  EXPECT_EQ(LibFileName(u"avformat", 59), u"libavformat.so.59");
  EXPECT_EQ(LibFileName(u"", 59), u"");
}

TEST(FFLoader, MaskLoadsTheFiveLibrariesInOrderOnce) {
  auto L = MakeRef<TRecordingLoader>();
  ASSERT_TRUE(L->Load(FFmpegLibraries));
  EXPECT_EQ(L->Paths, SystemSonames);
  for (int32_t I = 0; I < LibraryCount; ++I) EXPECT_EQ(static_cast<bool>(L->Libraries[I].Module), I < 5) << I;
  EXPECT_TRUE(ff::av_read_frame && ff::sws_scale && ff::avcodec_send_packet && ff::av_malloc);

  L->Paths.clear();
  EXPECT_TRUE(L->Load(FFmpegLibraries));
  EXPECT_TRUE(L->Paths.empty());
  // The table still knows the libraries it never loads.
  EXPECT_EQ(L->Libraries[static_cast<size_t>(TLibrary::avFilter)].ExtraName, u"postproc");
  EXPECT_EQ(L->Libraries[static_cast<size_t>(TLibrary::avDevice)].BaseName, u"avdevice");
}

TEST(FFLoader, MissingFunctionFailsTheStartWithoutAnException) {
  TLinesLog* Log = InstallLinesLog();
  InitializeFileStreams();
  TTempDir Dir;
  for (const std::string& S : SystemSonames) {
    const std::string Target = S == "libswscale.so.6" ? std::string(VYK_FFSTUB_SWSCALE) : SystemLibraryPath(S);
    ASSERT_EQ(symlink(Target.c_str(), Dir.File(S).c_str()), 0) << S;
  }
  SetFFmpegFolder(FromUtf8(Dir.Path()));
  bool Loaded = true;
  EXPECT_NO_THROW(Loaded = InitFFmpeg());
  EXPECT_FALSE(Loaded);
  EXPECT_TRUE(Log->Has(u"Load function sws_getCachedContext error"));
  EXPECT_TRUE(Log->Has(u"ffmpeg: the FFmpeg libraries could not be loaded from"));
  EXPECT_EQ(ff::sws_scale, nullptr);  // the library that did not bind keeps nothing bound
  EXPECT_FALSE(InitFFmpeg());         // same folder: not tried again

  // The system's libraries: the one that failed is loaded again, the others stay.
  SetFFmpegFolder(u"");
  EXPECT_TRUE(InitFFmpeg());
  EXPECT_NE(ff::sws_getCachedContext, nullptr);
}

TEST(FFLoader, FolderWithoutLibrariesIsTriedOnceUntilTheFolderChanges) {
  TLinesLog* Log = InstallLinesLog();
  InitializeFileStreams();
  TTempDir Dir;
  SetFFmpegFolder(FromUtf8(Dir.Path()));
  EXPECT_FALSE(InitFFmpeg());
  EXPECT_FALSE(InitFFmpeg());
  int Failures = 0;
  for (const auto& Line : Log->Lines()) Failures += Line.find(u"could not be loaded") != std::u16string::npos;
  EXPECT_EQ(Failures, 1);

  SetFFmpegFolder(u"");
  EXPECT_TRUE(InitFFmpeg());
  EXPECT_TRUE(InitFFmpeg());
}

TEST(FFLoader, OpenGivesFalseWithoutFFmpeg) {
  InstallLinesLog();
  InitializeFileStreams();
  TTempDir Dir;
  SetFFmpegFolder(FromUtf8(Dir.Path()));
  auto S = MakeRef<TFFAVStream>();
  auto Data = videotest::FixtureStream("h264.mp4");
  EXPECT_FALSE(S->Open(Data.Get(), u"h264.mp4"));
  EXPECT_FALSE(S->IsOpen());
  EXPECT_NE(S->ErrorText.find(u"h264.mp4"), std::u16string::npos);
}

TEST(FFLoader, PixFmtHasAlphaAsksFFmpegOnceLoaded) {
  videotest::RequireFFmpeg();
  ASSERT_NE(PixFmtHasAlphaHook, nullptr);
  for (int32_t F = AV_PIX_FMT_NONE; F < AV_PIX_FMT_NB; ++F)
    EXPECT_EQ(PixFmtHasAlpha(F), PixFmtHasAlphaTable(F)) << F;
}

TEST(FFLoader, HardwareDecodingStaysOff) {
  videotest::RequireFFmpeg();
  EXPECT_FALSE(UseHWDecoding);
  EXPECT_FALSE(HWDeviceOK);
  EXPECT_EQ(HWPixelFormatOf(AV_HWDEVICE_TYPE_DXVA2), AV_PIX_FMT_DXVA2_VLD);
  EXPECT_EQ(HWPixelFormatOf(AV_HWDEVICE_TYPE_CUDA), AV_PIX_FMT_CUDA);
  EXPECT_EQ(HWPixelFormatOf(AV_HWDEVICE_TYPE_VIDEOTOOLBOX), AV_PIX_FMT_VIDEOTOOLBOX);
  EXPECT_EQ(HWPixelFormatOf(AV_HWDEVICE_TYPE_D3D11VA), AV_PIX_FMT_D3D11);
  EXPECT_EQ(HWPixelFormatOf(AV_HWDEVICE_TYPE_VAAPI), AV_PIX_FMT_NONE);
}
