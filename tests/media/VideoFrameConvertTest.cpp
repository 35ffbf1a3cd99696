// Video frame conversion: plane copies, the luma-only words, the convertor against the ffmpeg
// tool's output, the RGB swizzles, the predicates, and the refusals (frames of another size,
// failing locks and unlocks). Frames are the raw video packets of the NUT fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "imaging/PixFmtHasAlpha.h"
#include "imaging/PixelFormat.h"
#include "media/FFAVStream.h"
#include "media/MemoryYUVImage.h"
#include "media/VideoFrameConvert.h"
#include "VideoFixtures.h"

namespace {
namespace videoframeconvert_test {

using namespace videotest;

// One raw frame with its own bytes.
struct TRawFrame {
  // Frame's plane pointers point into this buffer, so it must not be resized once they are set,
  // and copying the struct would leave the copy's Frame pointing at the first one's bytes. Frame
  // holds no references of its own and needs no unref.
  std::vector<uint8_t> Bytes;
  AVFrame Frame{};
  // PackedFrame sets this and leaves Frame.format at zero, so the tests pass Format to the
  // conversion functions as an argument of its own.
  int32_t Format = AV_PIX_FMT_NONE;
};

// The first frame of a raw-video NUT fixture.
std::unique_ptr<TRawFrame> FirstFrame(const std::string& Name) {
  // Declared before S so that it is destroyed after it: Open is handed a plain pointer to this
  // stream.
  auto Data = FixtureStream(Name);
  auto S = MakeRef<TFFAVStream>();
  // An ASSERT cannot be used in a function that returns a value. A failed open is noted here and
  // returns null, which the ASSERT_TRUE(F) of the calling tests turns into a stop.
  EXPECT_TRUE(S->Open(Data.Get(), FromUtf8(Name)));
  if (!S->IsOpen()) return nullptr;
  auto R = std::make_unique<TRawFrame>();
  AVPacket* P = S->Input.Packet;
  EXPECT_GE(ff::av_read_frame(S->FormatContext, P), 0);
  const AVCodecParameters* Par = S->FormatContext->streams[0]->codecpar;
  // The packet of a raw video stream is the picture itself. It is copied before the unref below,
  // after which P->data may no longer be read.
  R->Bytes.assign(P->data, P->data + P->size);
  ff::av_packet_unref(P);
  R->Format = Par->format;
  R->Frame.width = Par->width;
  R->Frame.height = Par->height;
  R->Frame.format = Par->format;
  // This copies nothing: it sets the plane pointers and strides for a picture lying in Bytes.
  // Alignment 1 means rows without padding, as the packet stores them. For 320 x 240 in 4:2:0 the
  // strides are 320, 160 and 160, and the planes start at bytes 0, 76800 and 96000. A negative
  // result is an error.
  EXPECT_GE(ff::av_image_fill_arrays(R->Frame.data, R->Frame.linesize, R->Bytes.data(),
                                     static_cast<AVPixelFormat>(R->Format), Par->width, Par->height, 1),
            0);
  return R;
}

// A W x H frame of 4-byte pixels, all the same.
std::unique_ptr<TRawFrame> PackedFrame(int32_t Format, int32_t W, int32_t H, const uint8_t (&Pixel)[4]) {
  // Because rows are W * 4 bytes with no padding, the byte index modulo 4 is also the channel
  // within a pixel, across row ends too. A 6 x 4 frame takes 96 bytes with a stride of 24.
  auto R = std::make_unique<TRawFrame>();
  R->Bytes.resize(static_cast<size_t>(W * H * 4));
  for (size_t I = 0; I < R->Bytes.size(); ++I) R->Bytes[I] = Pixel[I % 4];
  R->Format = Format;
  R->Frame.width = W;
  R->Frame.height = H;
  R->Frame.data[0] = R->Bytes.data();
  R->Frame.linesize[0] = W * 4;
  return R;
}

// Plane takes the same numbers that Calls records: 0 to 2 for Y, U and V, 3 for the luma-only
// words and 4 for the RGBA pixels.
const uint8_t* Row(TMemoryYUVImage& I, uint8_t Plane, int32_t Y) { return I.Plane(Plane).RowAddress(Y); }

// Largest difference between a plane's rows and a reference picture's rows.
int MaxDiff(TDirectBitmap& B, int32_t RowBytes, const uint8_t* Ref, int32_t RefStride, int32_t Rows) {
  // Works on bytes, not pixels, so callers multiply the width by the bytes per pixel (320 * 3 for
  // 24 bits). A result of 0 means the compared bytes are identical. Padding past RowBytes is not
  // looked at.
  int D = 0;
  for (int32_t Y = 0; Y < Rows; ++Y)
    for (int32_t X = 0; X < RowBytes; ++X)
      D = std::max(D, std::abs(B.RowAddress(Y)[X] - Ref[static_cast<ptrdiff_t>(Y) * RefStride + X]));
  return D;
}

class VideoFrameConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // RequireFFmpeg asserts inside a helper, which leaves only that helper. The fatal failure
    // still makes GoogleTest skip the test body, so no test calls through FFmpeg pointers that
    // were not loaded.
    InitializeImaging();
    RequireFFmpeg();
  }
  // Null at the start of each test, since GoogleTest builds a new fixture object for every one.
  // The conversion functions take it by reference and create it when they need it, so whether it
  // is still null afterwards shows which path was taken.
  TRef<TFFVideoFormatConvertor> Convertor;
};

}  // namespace videoframeconvert_test
}  // namespace

using namespace videoframeconvert_test;

// The luma-only test below takes its expected words from this same table, so it would not notice
// wrong entries. The two ends are pinned to fixed values here.
TEST_F(VideoFrameConvert, LumaTableEnds) {
  EXPECT_EQ(LumaTable()[0], 0x1082);
  EXPECT_EQ(LumaTable()[255], 0xEF5D);
}

TEST_F(VideoFrameConvert, Yuv420pCopiesExactlyAndLumaOnlyGivesWords) {
  auto F = FirstFrame("yuv420p.nut");
  ASSERT_TRUE(F);
  auto Img = MakeRef<TMemoryYUVImage>(320, 240);
  ASSERT_TRUE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_FALSE(Convertor);  // no conversion for 4:2:0
  EXPECT_EQ(MaxDiff(Img->Plane(0), 320, F->Frame.data[0], F->Frame.linesize[0], 240), 0);
  EXPECT_EQ(MaxDiff(Img->Plane(1), 160, F->Frame.data[1], F->Frame.linesize[1], 120), 0);
  EXPECT_EQ(MaxDiff(Img->Plane(2), 160, F->Frame.data[2], F->Frame.linesize[2], 120), 0);
  // The three planes are locked before the first is unlocked, so the copy has them together.
  EXPECT_EQ(Img->Calls, (std::vector<std::string>{"Lock 0", "Lock 1", "Lock 2", "Unlock 0", "Unlock 1", "Unlock 2"}));

  auto Luma = MakeRef<TMemoryYUVImage>(320, 240);
  Luma->LumaOnlyMode = true;
  ASSERT_TRUE(FrameToYUVPlanes(Luma.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(Luma->Calls, (std::vector<std::string>{"Lock 3", "Unlock 3"}));
  // Every seventh row, 0 to 238, is enough here: 35 rows of 320 words.
  for (int32_t Y = 0; Y < 240; Y += 7) {
    const auto* W = reinterpret_cast<const uint16_t*>(Row(*Luma, 3, Y));
    for (int32_t X = 0; X < 320; ++X) ASSERT_EQ(W[X], LumaTable()[F->Frame.data[0][Y * F->Frame.linesize[0] + X]]);
  }
}

TEST_F(VideoFrameConvert, OddSizeHalvesChromaDown) {
  auto F = FirstFrame("odd.nut");
  ASSERT_TRUE(F);
  ASSERT_EQ(F->Frame.width, 1919);
  auto Img = MakeRef<TMemoryYUVImage>(1919, 1079);
  // The image rounds down, 1919 / 2 = 959 and 1079 / 2 = 539, while FFmpeg rounds 4:2:0 chroma
  // sizes up to 960 x 540. The copy must therefore take its row length and row count from the
  // smaller plane.
  ASSERT_EQ(Img->Plane(1).Width(), 959);
  ASSERT_EQ(Img->Plane(1).Height(), 539);
  // The chroma planes hold exactly 959 x 539 bytes: a longer row or a further row would be
  // written outside them (the sanitizer build reports that).
  ASSERT_TRUE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(MaxDiff(Img->Plane(1), 959, F->Frame.data[1], F->Frame.linesize[1], 539), 0);
  EXPECT_EQ(MaxDiff(Img->Plane(2), 959, F->Frame.data[2], F->Frame.linesize[2], 539), 0);
  EXPECT_EQ(MaxDiff(Img->Plane(0), 1919, F->Frame.data[0], F->Frame.linesize[0], 1079), 0);
}

TEST_F(VideoFrameConvert, Nv12SplitsIntoUAndV) {
  auto F = FirstFrame("nv12.nut");
  ASSERT_TRUE(F);
  auto Img = MakeRef<TMemoryYUVImage>(320, 240);
  ASSERT_TRUE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(MaxDiff(Img->Plane(0), 320, F->Frame.data[0], F->Frame.linesize[0], 240), 0);
  for (int32_t Y = 0; Y < 120; ++Y)
    for (int32_t X = 0; X < 160; ++X) {
      // Plane 1 of NV12 interleaves the two chroma values: U for column X is at byte 2 * X and V
      // right behind it. Column 159 reads bytes 318 and 319, the end of a 320-byte row.
      const uint8_t* S = F->Frame.data[1] + Y * F->Frame.linesize[1] + 2 * X;
      ASSERT_EQ(Row(*Img, 1, Y)[X], S[0]);
      ASSERT_EQ(Row(*Img, 2, Y)[X], S[1]);
    }
}

TEST_F(VideoFrameConvert, TenBitGoesThroughTheConvertor) {
  auto F = FirstFrame("yuv420p10le.nut");
  ASSERT_TRUE(F);
  const std::string Ref = FixtureBytes("ref_10bit_yuv420p.raw");
  // Guards the pointer reads below: 76800 luma bytes plus two chroma planes of 19200 make 115200.
  // U then starts at 76800 and V at 96000, which is 320 * 240 * 5 / 4.
  ASSERT_EQ(Ref.size(), 320u * 240 * 3 / 2);
  auto Img = MakeRef<TMemoryYUVImage>(320, 240);
  ASSERT_TRUE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
  ASSERT_TRUE(Convertor);
  const auto* R = reinterpret_cast<const uint8_t*>(Ref.data());
  // A difference of 1 is allowed for rounding from ten bits to eight, where the plain 4:2:0 copy
  // above must match exactly.
  EXPECT_LE(MaxDiff(Img->Plane(0), 320, R, 320, 240), 1);
  EXPECT_LE(MaxDiff(Img->Plane(1), 160, R + 320 * 240, 160, 120), 1);
  EXPECT_LE(MaxDiff(Img->Plane(2), 160, R + 320 * 240 * 5 / 4, 160, 120), 1);
  // The context is kept for the next frame.
  ASSERT_TRUE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
}

TEST_F(VideoFrameConvert, PackedRgbArrivesAsBgra) {
  struct TCase {
    int32_t Format;
    uint8_t In[4];
    uint8_t Out[4];
  };
  // In is in the memory order of the format's name, Out in B, G, R, A order. RGBA 10, 20, 30, 40
  // has red 10 and blue 30, so it arrives as 30, 20, 10, 40. The four values differ within each
  // case, so a swapped channel shows.
  const TCase Cases[] = {
      {AV_PIX_FMT_RGBA, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {AV_PIX_FMT_ARGB, {40, 10, 20, 30}, {30, 20, 10, 40}},
      {AV_PIX_FMT_BGRA, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {AV_PIX_FMT_ABGR, {255, 30, 20, 10}, {30, 20, 10, 255}},  // through the convertor
  };
  for (const TCase& C : Cases) {
    auto F = PackedFrame(C.Format, 6, 4, C.In);
    auto Img = MakeRef<TMemoryYUVImage>(6, 4);
    Img->RGBAMode = true;
    // A new one for each case, so that no conversion context set up for one format reaches the
    // next.
    TRef<TFFVideoFormatConvertor> Conv;
    ASSERT_TRUE(FrameToRGBPlane(Img.Get(), &F->Frame, F->Format, Conv)) << C.Format;
    EXPECT_EQ(Img->Calls, (std::vector<std::string>{"Lock 4", "Unlock 4"}));
    for (int32_t Y = 0; Y < 4; ++Y)
      for (int32_t X = 0; X < 6; ++X)
        for (int K = 0; K < 4; ++K) ASSERT_EQ(Row(*Img, 4, Y)[X * 4 + K], C.Out[K]) << C.Format << " " << K;
  }
  // Without the RGBA mode the plane copy refuses, unlocking what it locked.
  auto F = PackedFrame(AV_PIX_FMT_RGBA, 6, 4, Cases[0].In);
  auto Img = MakeRef<TMemoryYUVImage>(6, 4);
  EXPECT_FALSE(FrameToRGBPlane(Img.Get(), &F->Frame, F->Format, Convertor));
  // Here the refusal comes after locking, unlike a frame of another size, which is refused with no
  // call recorded.
  EXPECT_EQ(Img->Calls.size(), 6u);
}

TEST_F(VideoFrameConvert, BitmapsMatchTheTool) {
  auto F = FirstFrame("yuv420p.nut");
  ASSERT_TRUE(F);
  const std::string Ref24 = FixtureBytes("ref_bgr24.raw"), Ref32 = FixtureBytes("ref_bgra.raw");
  auto B24 = MakeRef<TDirectBitmap>(320, 240, PixelFormatR8G8B8);
  auto B32 = MakeRef<TDirectBitmap>(320, 240, PixelFormatA8R8G8B8);
  // One convertor per target: the two bitmaps need different output formats.
  TRef<TFFVideoFormatConvertor> C24, C32;
  ASSERT_TRUE(FrameToBitmap24(B24.Get(), &F->Frame, F->Format, C24));
  ASSERT_TRUE(FrameToBitmap32(B32.Get(), &F->Frame, F->Format, C32));
  EXPECT_LE(MaxDiff(*B24, 320 * 3, reinterpret_cast<const uint8_t*>(Ref24.data()), 320 * 3, 240), 1);
  EXPECT_LE(MaxDiff(*B32, 320 * 4, reinterpret_cast<const uint8_t*>(Ref32.data()), 320 * 4, 240), 1);
  // Straight into the bitmap's rows: the convertor holds a band of rows, no picture of its own.
  EXPECT_EQ(C32->Data[0], nullptr);
  // A whole 32-bit picture is 320 * 240 * 4 = 307200 bytes. The band must exist and stay below
  // half of that, 153600.
  EXPECT_GT(C32->BandBytes(), 0u);
  EXPECT_LT(C32->BandBytes(), 320u * 240 * 4 / 2);
  // The wrong bitmap kind is refused.
  EXPECT_FALSE(FrameToBitmap24(B32.Get(), &F->Frame, F->Format, C24));
  EXPECT_FALSE(FrameToBitmap32(B24.Get(), &F->Frame, F->Format, C32));
  // The bitmap is of the right kind here, so the refusal comes from the unknown source format
  // alone.
  EXPECT_FALSE(FrameToBitmap24(B24.Get(), &F->Frame, AV_PIX_FMT_NONE, C24));
}

TEST_F(VideoFrameConvert, BandsGiveWhatOneWholeConversionGives) {
  // Every fixture format, an odd size among them: the bitmap converted band by band equals the
  // picture converted at once, byte for byte.
  for (const char* Name : {"yuv420p.nut", "yuv420p10le.nut", "nv12.nut", "rgba.nut", "odd.nut"}) {
    SCOPED_TRACE(Name);
    auto F = FirstFrame(Name);
    ASSERT_TRUE(F);
    const int32_t W = F->Frame.width, H = F->Frame.height;
    // The reference keeps the whole picture in its own Data. Its output format and scaler flags
    // must agree with those FrameToBitmap32 uses, or the exact comparison below would fail for
    // reasons that have nothing to do with bands.
    auto Whole = MakeRef<TFFVideoFormatConvertor>(AV_PIX_FMT_BGRA, SWS_BICUBIC);
    ASSERT_TRUE(Whole->SetSize(W, H));
    ASSERT_TRUE(Whole->Convert(&F->Frame, F->Format));
    auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
    TRef<TFFVideoFormatConvertor> Banded;
    ASSERT_TRUE(FrameToBitmap32(B.Get(), &F->Frame, F->Format, Banded));
    // No tolerance: bicubic scaling of the chroma reads neighbouring rows, so a band that lacked
    // the rows beyond its edge would differ at the seams.
    EXPECT_EQ(MaxDiff(*B, W * 4, Whole->Data[0], Whole->Linesize[0], H), 0);
  }
}

TEST_F(VideoFrameConvert, FrameOfAnotherSizeIsRefused) {
  auto F = FirstFrame("yuv420p.nut");
  ASSERT_TRUE(F);
  auto Small = MakeRef<TMemoryYUVImage>(160, 120);
  auto Large = MakeRef<TMemoryYUVImage>(640, 480);
  EXPECT_FALSE(FrameToYUVPlanes(Small.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_FALSE(FrameToYUVPlanes(Large.Get(), &F->Frame, F->Format, Convertor));
  Large->RGBAMode = true;
  EXPECT_FALSE(FrameToRGBPlane(Large.Get(), &F->Frame, F->Format, Convertor));
  // The size is checked before any lock, so a refused frame leaves the image untouched and nothing
  // to unlock.
  EXPECT_TRUE(Small->Calls.empty());
  EXPECT_TRUE(Large->Calls.empty());
  // The right kind of bitmap for the 24-bit function, so only its size can be the reason for the
  // refusal.
  auto B = MakeRef<TDirectBitmap>(640, 480, PixelFormatR8G8B8);
  EXPECT_FALSE(FrameToBitmap24(B.Get(), &F->Frame, F->Format, Convertor));
  auto C = MakeRef<TFFVideoFormatConvertor>(AV_PIX_FMT_BGRA, SWS_BICUBIC);
  ASSERT_TRUE(C->SetSize(640, 480));
  EXPECT_FALSE(C->Convert(&F->Frame, F->Format));
  EXPECT_FALSE(C->SetSize(0, 10));
}

TEST_F(VideoFrameConvert, LockAndUnlockFailures) {
  auto F = FirstFrame("yuv420p.nut");
  ASSERT_TRUE(F);
  auto Img = MakeRef<TMemoryYUVImage>(320, 240);
  // A failed unlock makes the result false but must not end the clean-up: plane 2 is still
  // unlocked after plane 1 fails.
  Img->FailUnlock = {1};
  EXPECT_FALSE(FrameToYUVPlanes(Img.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(Img->Calls, (std::vector<std::string>{"Lock 0", "Lock 1", "Lock 2", "Unlock 0", "Unlock 1", "Unlock 2"}));

  auto NoLock = MakeRef<TMemoryYUVImage>(320, 240);
  // The failed lock is recorded, but plane 2 was never held, so just planes 0 and 1 are unlocked.
  NoLock->FailLock = {2};
  EXPECT_FALSE(FrameToYUVPlanes(NoLock.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(NoLock->Calls, (std::vector<std::string>{"Lock 0", "Lock 1", "Lock 2", "Unlock 0", "Unlock 1"}));

  auto Rgb = MakeRef<TMemoryYUVImage>(320, 240);
  Rgb->RGBAMode = true;
  Rgb->FailUnlock = {4};
  EXPECT_FALSE(FrameToRGBPlane(Rgb.Get(), &F->Frame, F->Format, Convertor));
  EXPECT_EQ(Rgb->Calls, (std::vector<std::string>{"Lock 4", "Unlock 4"}));
}

TEST_F(VideoFrameConvert, RgbFrameFormats) {
  const AVPixelFormat Rgb[] = {AV_PIX_FMT_ARGB,      AV_PIX_FMT_RGBA,      AV_PIX_FMT_ABGR,
                               AV_PIX_FMT_BGRA,      AV_PIX_FMT_RGBA64LE,  AV_PIX_FMT_BGRA64BE,
                               AV_PIX_FMT_GBRAP,     AV_PIX_FMT_GBRAP16LE, AV_PIX_FMT_YUVA422P12BE,
                               AV_PIX_FMT_YUVA444P12LE};
  // This is not simply a test for alpha: YUVA420P and GBRAP12LE carry alpha and answer false,
  // while two 12-bit YUVA formats in the list above answer true.
  const AVPixelFormat Other[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12,        AV_PIX_FMT_YUVA420P,
                                 AV_PIX_FMT_RGB24,   AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_GBRAP12LE,
                                 AV_PIX_FMT_NONE};
  for (AVPixelFormat F : Rgb) EXPECT_TRUE(IsRGBFrameFormat(F)) << F;
  for (AVPixelFormat F : Other) EXPECT_FALSE(IsRGBFrameFormat(F)) << F;
  // The moved numbers of this FFmpeg, by name.
  EXPECT_EQ(AV_PIX_FMT_YUV420P10LE, 62);
  EXPECT_EQ(AV_PIX_FMT_GBRAP, 111);
  EXPECT_TRUE(PixFmtHasAlpha(AV_PIX_FMT_GBRAP));
  EXPECT_FALSE(PixFmtHasAlpha(AV_PIX_FMT_YUV420P10LE));
}

TEST_F(VideoFrameConvert, PlaneColorsFollowTheTagsElseTheSize) {
  using M = TYUVMatrix;
  // Height matters when Space names no usable matrix: untagged, 576 lines give BT601 and 577 or
  // more give BT709, yet SMPTE170M at 1080 lines stays BT601. A full-range tag does not settle
  // Full by itself: YUV444P keeps it, while YUVJ422P comes out limited.
  struct TCase {
    int32_t Format, Space, Range, Height;
    TYUVMatrix Matrix;
    bool Full;
  } Cases[] = {
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 480, M::BT709, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 1080, M::BT601, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, 720, M::BT601, false},
      {AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, 2160, M::BT2020, false},
      // Untagged (and tags of no matrix here): BT.709 above 576 lines.
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 720, M::BT709, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 576, M::BT601, false},
      {AV_PIX_FMT_NV12, AVCOL_SPC_BT2020_CL, AVCOL_RANGE_UNSPECIFIED, 577, M::BT709, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_FCC, AVCOL_RANGE_UNSPECIFIED, 480, M::BT601, false},
      // Full range: tagged, or the copied full-range format; the others become limited.
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 1080, M::BT709, true},
      {AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, 720, M::BT601, true},
      {AV_PIX_FMT_YUVJ422P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, 720, M::BT601, false},
      {AV_PIX_FMT_YUV444P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 720, M::BT709, true},
      // No colour differences: the scaler's BT.601 in the limited range.
      {AV_PIX_FMT_RGB24, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 1080, M::BT601, false},
      {AV_PIX_FMT_PAL8, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, 1080, M::BT601, false},
      {AV_PIX_FMT_GRAY8, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 1080, M::BT601, false},
  };
  for (const TCase& C : Cases) {
    // Full starts as the opposite of what is expected, and Matrix as a value that few cases
    // expect, so a result left unwritten shows up as a failure.
    TYUVMatrix Matrix = M::BT2020;
    bool Full = !C.Full;
    YUVPlaneColors(C.Format, C.Space, C.Range, C.Height, Matrix, Full);
    EXPECT_EQ(Matrix, C.Matrix) << C.Format << " " << C.Space << " " << C.Height;
    EXPECT_EQ(Full, C.Full) << C.Format << " " << C.Range;
  }
}

TEST_F(VideoFrameConvert, AspectClasses) {
  // Class 1 is 16:9, class 2 is 4:3 and 0 is anything else. The match has a small tolerance, since
  // the ratio is a rounded float: 0.0009 to either side still counts, while 1.85, about 0.07 away,
  // does not.
  EXPECT_EQ(ClassifyAspect(16.0f / 9.0f), 1);
  EXPECT_EQ(ClassifyAspect(16.0f / 9.0f + 0.0009f), 1);
  EXPECT_EQ(ClassifyAspect(16.0f / 9.0f - 0.0009f), 1);
  EXPECT_EQ(ClassifyAspect(4.0f / 3.0f), 2);
  EXPECT_EQ(ClassifyAspect(1.85f), 0);
  // A ratio of zero falls into class 0 like any other unmatched value.
  EXPECT_EQ(ClassifyAspect(0.0f), 0);
}
