// The FFmpeg still-image loader: formats of the bitmaps it makes, the first page of a TIFF,
// refusals that leave the stream where it was, and its registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/ImageLoaders.h"
#include "imaging/SysBitmapStore.h"
#include "foundation/TextConv.h"
#include "media/FFmpegStillLoader.h"
#include "support/LinesLog.h"
#include "VideoSourceFixtures.h"

namespace ffmpegstillloader_test {

using namespace videosourcetest;

TBitmap* BitmapOf(const TRef<TBitmapStore>& Store) {
  auto* W = dynamic_cast<TWrapperBitmapStore*>(Store.Get());
  return W ? W->Bitmap() : nullptr;
}

// Pixels of a PAM file (8 bits, RGB_ALPHA) as R, G, B, A bytes.
std::string PamPixels(const std::string& Path, int& Width, int& Height) {
  const std::string B = TTempDir::Read(Path);
  const size_t End = B.find("ENDHDR\n");
  Width = std::stoi(B.substr(B.find("WIDTH ") + 6));
  Height = std::stoi(B.substr(B.find("HEIGHT ") + 7));
  return B.substr(End + 7);
}

TEST(FFmpegStillLoader, WebPWithAlphaGivesA32BitBitmapWithTheImagesAlpha) {
  RequireVideo();
  TRef<TBitmapStore> Store = LoadFFmpegStill(StreamOf(SourceFixture("alpha.webp")).Detach(), u"a.webp", true, {});
  TBitmap* B = BitmapOf(Store);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
  int W = 0, H = 0;
  const std::string Ref = PamPixels(SourceFixture("alpha.pam"), W, H);
  ASSERT_EQ(B->Width(), W);
  ASSERT_EQ(B->Height(), H);
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  int MinAlpha = 255, MaxAlpha = 0;
  for (int Y = 0; Y < H; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, W);
    for (int X = 0; X < W; ++X) {
      const auto* R = reinterpret_cast<const uint8_t*>(Ref.data()) + (static_cast<size_t>(Y) * W + X) * 4;
      const TFColorA P = Row[static_cast<size_t>(X)];
      EXPECT_NEAR(P.A, R[3], 1) << X << "," << Y;
      if (R[3] > 0) {
        EXPECT_NEAR(P.R, R[0], 1) << X << "," << Y;
        EXPECT_NEAR(P.G, R[1], 1) << X << "," << Y;
        EXPECT_NEAR(P.B, R[2], 1) << X << "," << Y;
      }
      MinAlpha = std::min<int>(MinAlpha, P.A);
      MaxAlpha = std::max<int>(MaxAlpha, P.A);
    }
  }
  EXPECT_LT(MinAlpha, 16);
  EXPECT_GT(MaxAlpha, 240);
}

TEST(FFmpegStillLoader, JpegTiffGivesA24BitBitmap) {
  RequireVideo();
  TRef<TBitmapStore> Store = LoadFFmpegStill(StreamOf(SourceFixture("jpeg.tif")).Detach(), u"j.tif", true, {});
  TBitmap* B = BitmapOf(Store);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(B->Width(), 64);
  EXPECT_EQ(B->Height(), 48);
}

TEST(FFmpegStillLoader, MultiPageTiffGivesItsFirstPage) {
  RequireVideo();
  auto Data = StreamOf(SourceFixture("pages.tif"));
  TRef<TBitmapStore> Store = LoadFFmpegStill(ShareRef(Data.Get()).Detach(), u"p.TIFF", true, {});
  TBitmap* B = BitmapOf(Store);
  ASSERT_TRUE(B);
  EXPECT_EQ(Data->RefCount(), 1);  // the owned stream was released
  ASSERT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  std::vector<TFColor> Row(8);
  for (int Y = 0; Y < 8; ++Y) {
    B->GetPixels24(Row, 0, 0, Y, 8);
    for (const TFColor& P : Row) EXPECT_EQ(P, (TFColor{0, 0, 255}));  // red, the first page
  }
}

TEST(FFmpegStillLoader, DataFFmpegCannotReadLeavesTheStreamAsItWas) {
  RequireVideo();
  for (const char* File : {"notvideo.mp4", "audio.m4a"}) {
    auto Data = StreamOf(SourceFixture(File));
    EXPECT_FALSE(LoadFFmpegStill(ShareRef(Data.Get()).Detach(), u"x.tif", true, {})) << File;
    EXPECT_EQ(Data->GetPosition(), 0) << File;
    EXPECT_EQ(Data->RefCount(), 2) << File;  // not released: the next loader may try it
    Data->Free();
  }
}

TEST(FFmpegStillLoader, PicturesDeclaringMorePixelsThanTheirBytesHoldAreDeclinedBeforeDecoding) {
  RequireVideo();
  TLinesLog* Log = InstallLinesLog();
  for (const char* Name : {"huge.webm", "huge.webp"}) {
    SCOPED_TRACE(Name);
    TRef<TStream> S = StreamOf(SourceFixture(Name));
    S->SetPosition(0);
    EXPECT_FALSE(LoadFFmpegStill(S.Get(), FromUtf8(Name), false, {}));
    EXPECT_EQ(S->GetPosition(), 0);
  }
  // Their sizes are found by decoding a frame while probing, which the bound of the file's size
  // refuses before the decoder allocates.
  EXPECT_TRUE(Log->Has(u"the picture of huge.webm has no size that the probe could decode"));
  EXPECT_TRUE(Log->Has(u"the picture of huge.webp has no size that the probe could decode"));
  SetLog(nullptr);
  // Within the size every file may have: a real 4,000 x 3,000 picture loads.
  TRef<TBitmapStore> Store = LoadFFmpegStill(StreamOf(SourceFixture("large.webp")).Detach(), u"l.webp", true, {});
  TBitmap* B = BitmapOf(Store);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 4000);
  EXPECT_EQ(B->Height(), 3000);
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
}

TEST(FFmpegStillLoader, StillSizeRule) {
  const int64_t Cases[][4] = {
      // width, height, file bytes, allowed
      {4000, 3000, 10, 1},          // within 2^24 pixels: any file
      {4096, 4096, 1, 1},           // exactly 2^24
      {4097, 4096, 4096, 0},        // beyond, from 4 KB
      {4097, 4096, 4097, 1},        // beyond, and the file holds it
      {15098, 15098, 2108, 0},      // the damaged WebM
      {16384, 16384, 1 << 20, 1},   // 2^28 pixels
      {16385, 16384, 1 << 30, 0},   // beyond the decoders' rule
      {0, 100, 1 << 20, 0},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(StillSizeAllowed(C[0], C[1], C[2], u"x"), C[3] != 0) << C[0] << " x " << C[1] << " in " << C[2];
}

TEST(FFmpegStillLoader, RegistersItsExtensions) {
  RequireVideo();
  const std::vector<TImageLoader> Saved = ImageLoaders();
  RegisterFFmpegImageLoader(FFmpegStillExtensions);
  const TImageLoader& L = ImageLoaders().back();
  EXPECT_EQ(L.Callback, &LoadFFmpegStill);
  EXPECT_EQ(L.Extensions, (std::vector<std::u16string>{u".tif", u".tiff", u".webp"}));
  TRef<TImage> Image = LoadImage(StreamOf(SourceFixture("pages.tif")).Detach(), u"C:\\Pics\\P.TIF", true);
  EXPECT_TRUE(Image);
  ImageLoaders() = Saved;
}

}  // namespace ffmpegstillloader_test
