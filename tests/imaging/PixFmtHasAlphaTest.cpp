/*
 * Checks which FFmpeg pixel formats count as having alpha, against a short list, against the
 * descriptors of an installed libavutil and through a replacement hook. PixFmtHasAlpha asks the
 * hook when one is set, while the descriptor comparison calls PixFmtHasAlphaTable directly. The
 * hook is a global, so the test that sets it has to clear it again.
 */
#include "imaging/PixFmtHasAlpha.h"

#include <gtest/gtest.h>

#include "foundation/Lib.h"
#include "foundation/Ref.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

TEST(PixFmtHasAlpha, NamedFormats) {
  struct {
    AVPixelFormat Format;
    bool Alpha;
  } const Cases[] = {
      {AV_PIX_FMT_ARGB, true},       {AV_PIX_FMT_BGRA, true},    {AV_PIX_FMT_YUVA420P, true},
      {AV_PIX_FMT_YUVA444P16LE, true}, {AV_PIX_FMT_RGBA64BE, true}, {AV_PIX_FMT_GBRAP16LE, true},
      {AV_PIX_FMT_PAL8, true},       {AV_PIX_FMT_YUV420P, false}, {AV_PIX_FMT_RGB24, false},
      {AV_PIX_FMT_BGR0, false},      {AV_PIX_FMT_GBRP, false},   {AV_PIX_FMT_NONE, false},
  };
  for (const auto& C : Cases) EXPECT_EQ(PixFmtHasAlpha(C.Format), C.Alpha) << C.Format;
  EXPECT_FALSE(PixFmtHasAlpha(100000));
  EXPECT_FALSE(PixFmtHasAlpha(INT32_MIN));
}

// The table agrees with the alpha flag of every pixel-format descriptor of the FFmpeg the
// program binds, when that library is on the machine.
TEST(PixFmtHasAlpha, TableAgreesWithFFmpegDescriptors) {
  auto Lib = MakeRef<TLib>(u"libavutil.so.57", false);
  if (!Lib->Handle()) GTEST_SKIP() << "libavutil.so.57 is not installed";
  using TDescGet = const AVPixFmtDescriptor* (*)(AVPixelFormat);
  auto DescGet = reinterpret_cast<TDescGet>(Lib->GetProc("av_pix_fmt_desc_get"));
  ASSERT_TRUE(DescGet);
  int32_t Described = 0;
  // The range runs past the known formats on purpose: an id without a descriptor must give false.
  // Id -1 is not passed to the library but treated as having none.
  for (int32_t Id = -1; Id < 1000; ++Id) {
    const AVPixFmtDescriptor* D = Id >= 0 ? DescGet(static_cast<AVPixelFormat>(Id)) : nullptr;
    Described += D != nullptr;
    const bool Alpha = D && (D->flags & AV_PIX_FMT_FLAG_ALPHA);
    EXPECT_EQ(PixFmtHasAlphaTable(Id), Alpha) << Id << " " << (D ? D->name : "");
  }
  EXPECT_GT(Described, 100);
}

TEST(PixFmtHasAlpha, HookAnswersWhenInstalled) {
  PixFmtHasAlphaHook = [](int32_t Id) { return Id == 7; };
  EXPECT_TRUE(PixFmtHasAlpha(7));
  EXPECT_FALSE(PixFmtHasAlpha(AV_PIX_FMT_ARGB));
  // EXPECT failures do not leave the test, so this reset is reached even when a check above fails.
  PixFmtHasAlphaHook = nullptr;
  EXPECT_TRUE(PixFmtHasAlpha(AV_PIX_FMT_ARGB));
}
