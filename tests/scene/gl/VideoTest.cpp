// Video frames on the headless GL device: the planes of a video image and their locked
// buffers, the edges repeated beyond the content, a writer thread filling frames while the
// main thread draws them, and DrawVideo's paths (conversion through lookup volumes against
// ffmpeg's own, chroma key, deinterlacing, RGBA with and without grading, grey only).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/PixelFormat.h"
#include "media/MemoryYUVImage.h"
#include "scene/DrawVideoParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/YUVTexture.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "support/ToolScript.h"

namespace video_test {

using scenegl_support::TImage;
using scenegl_support::TVolume;

// A file that cannot be opened gives an empty vector rather than an error, so a size check in the
// test is what reports it.
std::vector<uint8_t> ReadFixture(const std::string& Name) {
  std::ifstream F(ToolScriptOutput("video_planes.py") + "/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}
// Reads the bytes as 4-byte floats in the machine's own order; a remainder of fewer than four
// bytes is dropped. A 64 by 48 map of 12288 bytes gives 3072 values.
std::vector<float> ReadFloats(const std::string& Name) {
  const std::vector<uint8_t> B = ReadFixture(Name);
  std::vector<float> R(B.size() / 4);
  std::memcpy(R.data(), B.data(), R.size() * 4);
  return R;
}

// A lookup volume made on the renderer, handed to DrawVideo as a grading table.
class TVolumeLut : public TCustomColoringTexture {
 public:
  // Takes over the reference to the volume; GetTexture lends it out without giving up ownership.
  TVolumeLut(T3DScreen* S, TRef<T3DTexture> T) : TCustomColoringTexture(S) { Texture = std::move(T); }
  T3DTexture* GetTexture() override { return Texture.Get(); }
};

// Output grey = the luma sample, whatever the chroma.
TVolume LumaVolume() {
  // Luma runs along Z, so entry Z holds the grey Z / 31, from 0 at the first slice to 1 at the
  // last. With this volume the red channel of a drawn pixel can be read as its luma sample.
  TVolume V;
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X) V.At(X, Y, Z) = scenegl_support::ArgbOf({Z / 31.0, Z / 31.0, Z / 31.0, 1});
  return V;
}
// The same colour in each entry makes the result independent of the samples, so only the grading
// itself shows.
TVolume FlatVolume(uint32_t Argb) {
  TVolume V;
  for (uint32_t& P : V.Px) P = Argb;
  return V;
}

// Shift 24 gives alpha, 16 red, 8 green and 0 blue. The result is a signed int, so that two
// channels can be subtracted without wrapping round.
int Chan(uint32_t C, int Shift) { return static_cast<int>((C >> Shift) & 255); }

// Writes Bytes (rows of W) into the top left of a locked plane.
void FillPlane(TDirectBitmap* B, const uint8_t* Bytes, int32_t W, int32_t H) {
  // Copies row by row, because the locked plane may be wider than W and its rows then do not
  // follow each other as those of Bytes do.
  for (int32_t Y = 0; Y < H; ++Y) std::memcpy(B->RowAddress(Y), Bytes + static_cast<std::size_t>(Y) * W, W);
}
// Fills the whole allocated plane, margin included. The width is scaled by the pixel size, so a
// 16-bit plane gets V in both bytes of each pixel.
void FillPlaneWith(TDirectBitmap* B, uint8_t V) {
  for (int32_t Y = 0; Y < B->Height(); ++Y)
    std::memset(B->RowAddress(Y), V, static_cast<std::size_t>(B->Width()) * B->PixelFormat()->BytesPerPixel);
}

// The GL engine of a device that cannot run the video shaders.
class TNoShaderEngine : public TGLEngine {
 public:
  bool CanUseShaders(int32_t) override { return false; }
};
// A plain function, so that its address can be put into Create3DEngine.
TRef<T3DEngine> NewNoShaderEngine() { return TRef<T3DEngine>(new TNoShaderEngine); }

// Each test starts with a cleared 2D view, fills an image through its locked planes, draws it with
// DrawVideo and reads pixels back. The lookup volumes made on the way belong to the fixture, since
// the drawing parameters only point to them.
class VideoTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override { Start(96, 64); }
  // Clears to 0, so any pixel the video does not reach reads as fully transparent black.
  void Start(int32_t W, int32_t H) {
    OpenDrawer(W, H);
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  void TearDown() override {
    // The volumes were made on the screen's renderer, so they are let go before the base class
    // takes the drawer down.
    Luts.clear();
    TDrawerGLFixture::TearDown();
  }
  TCustomColoringTexture* Lut(const TVolume& V) {
    // Luts owns the volume and the caller gets a borrowed pointer. When the vector grows only the
    // references move, so pointers handed out earlier stay good until TearDown.
    Luts.push_back(MakeRef<TVolumeLut>(Screen.Get(), Volume(V)));
    return Luts.back().Get();
  }
  // Fills the three planes of Image from byte arrays (U and V of half size).
  static void FillFrame(T3DYUV& Image, const uint8_t* Y, const uint8_t* U, const uint8_t* V) {
    // These are the sizes of the content, not of the allocated planes; the rows and columns beyond
    // them are filled when the plane is unlocked.
    const int32_t W = Image.Width(), H = Image.Height();
    const uint8_t* Src[3] = {Y, U, V};
    for (uint8_t P = 0; P < 3; ++P) {
      TDirectBitmap* B = Image.LockPlane(P);
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_NE(B, nullptr);
      FillPlane(B, Src[P], P == 0 ? W : W / 2, P == 0 ? H : H / 2);
      ASSERT_TRUE(Image.UnlockPlane(P, B));
    }
  }
  // Gives each plane one value throughout, so the pixels expected do not depend on how chroma is
  // filtered.
  static void FillFlatFrame(T3DYUV& Image, uint8_t Y, uint8_t U, uint8_t V) {
    const uint8_t Values[3] = {Y, U, V};
    for (uint8_t P = 0; P < 3; ++P) {
      TDirectBitmap* B = Image.LockPlane(P);
      ASSERT_NE(B, nullptr);
      FillPlaneWith(B, Values[P]);
      ASSERT_TRUE(Image.UnlockPlane(P, B));
    }
  }
  // Image drawn 1:1 with its top-left corner at (X, Y).
  void Draw(TYUVImage* Image, float X, float Y, const TDrawVideoParams& P) {
    Drawer->DrawVideo(Image, {X, Y, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  }
  // Covers the content only. The allocated size would bring in the repeated margin, for example
  // 1928 instead of 1920 columns.
  static TDrawVideoParams Whole(const T3DYUV& Image) {
    TDrawVideoParams P;
    P.Src = {0, 0, static_cast<float>(Image.Width()), static_cast<float>(Image.Height())};
    return P;
  }
  TImage Shot() { return ImageOf(*Frame()); }

  // Keeps the volumes alive while drawing parameters point to them.
  std::vector<TRef<TVolumeLut>> Luts;
};

// ---- video planes

TEST(VideoAllocSize, IsTheSmallerOfEightMoreAndTheNextPowerOfTwo) {
  // For 1920 the choice is between 1928 and 2048, so 1928; for 30 it is between 38 and 32, so 32.
  // A power of two such as 1024 stays as it is, and 0 still gives 1.
  const std::pair<int32_t, int32_t> Cases[] = {{1920, 1928}, {1080, 1088}, {30, 32}, {1024, 1024},
                                               {1000, 1008}, {10, 16},     {1, 1},    {0, 1}};
  for (const auto& [Size, Alloc] : Cases) EXPECT_EQ(YUVAllocSize(Size), Alloc) << Size;
}

TEST_F(VideoTest, PlanesAreLockedAtTheirAllocatedSizeAndFormat) {
  struct TCase {
    int32_t W, H;
    bool RGBA;
    int32_t AllocW, AllocH;
  };
  // The 30 by 30 image is made in both modes, so the same size is checked once with three planes
  // and once with a single RGBA plane.
  for (const TCase& C : {TCase{1920, 1080, false, 1928, 1088}, TCase{30, 30, false, 32, 32},
                         TCase{30, 30, true, 32, 32}}) {
    SCOPED_TRACE(C.W);
    TRef<T3DYUV> Image = Drawer->CreateYUVImage(C.W, C.H, C.RGBA);
    EXPECT_EQ(Image->AllocWidth, C.AllocW);
    EXPECT_EQ(Image->AllocHeight, C.AllocH);
    EXPECT_FALSE(Image->GreyOnly());
    EXPECT_EQ(Image->RGBAMode, C.RGBA);
    EXPECT_EQ(Image->GreyPlane, nullptr);
    if (C.RGBA) {
      EXPECT_EQ(Image->YPlane, nullptr);
      EXPECT_EQ(Image->UPlane, nullptr);
      ASSERT_NE(Image->RGBAPlane, nullptr);
      EXPECT_EQ(Image->RGBAPlane->Format, tkColor);
      // Index 0 to 2 are Y, U and V, 3 is grey and 4 is RGBA. Asking for a plane this kind of
      // image does not have gives null, not an assertion.
      EXPECT_EQ(Image->LockPlane(0), nullptr);
      TDirectBitmap* B = Image->LockPlane(4);
      ASSERT_NE(B, nullptr);
      EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
      EXPECT_EQ(B->Width(), C.AllocW);
      EXPECT_TRUE(Image->UnlockPlane(4, B));
      continue;
    }
    EXPECT_EQ(Image->RGBAPlane, nullptr);
    ASSERT_NE(Image->YPlane, nullptr);
    EXPECT_EQ(Image->YPlane->Format, tkAlpha8);
    // The plane objects carry the content size, here half of the image, while the buffers locked
    // below have half of the allocated size: 960 against 964 for a width of 1920.
    EXPECT_EQ(Image->UPlane->Width, C.W / 2);
    EXPECT_EQ(Image->VPlane->Height, C.H / 2);
    // The device textures are made with the image.
    EXPECT_NE(Image->YPlane->Texture, nullptr);
    EXPECT_NE(Image->VPlane->Texture, nullptr);
    EXPECT_EQ(Image->LockPlane(3), nullptr);
    EXPECT_EQ(Image->LockPlane(4), nullptr);
    TDirectBitmap* Planes[3];
    for (uint8_t P = 0; P < 3; ++P) {
      Planes[P] = Image->LockPlane(P);
      ASSERT_NE(Planes[P], nullptr);
      EXPECT_EQ(Planes[P]->PixelFormat(), PixelFormatA8);
      EXPECT_EQ(Planes[P]->Width(), P == 0 ? C.AllocW : C.AllocW / 2);
      EXPECT_EQ(Planes[P]->Height(), P == 0 ? C.AllocH : C.AllocH / 2);
    }
    // Counts the planes held at the same time, not the calls made.
    EXPECT_EQ(Image->LockCount, 3);
    // A plane locked already is not handed out twice.
    EXPECT_EQ(Image->LockPlane(1), nullptr);
    // Only the plane's own buffer unlocks it.
    EXPECT_FALSE(Image->UnlockPlane(0, Planes[1]));
    for (uint8_t P = 0; P < 3; ++P) EXPECT_TRUE(Image->UnlockPlane(P, Planes[P]));
    // Coming back to zero also shows that the refused lock and the refused unlock above left the
    // count alone.
    EXPECT_EQ(Image->LockCount, 0);
  }
}

TEST_F(VideoTest, LockMisuseIsAnAssertion) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(30, 30, false);
  // Runs Call and passes only if it raises an assertion whose text contains Text; any other
  // exception goes on to the test framework.
  auto ExpectAssert = [](auto&& Call, const char* Text) {
    try {
      Call();
      ADD_FAILURE() << "no assertion: " << Text;
    } catch (const EAssertionFailed& E) {
      EXPECT_NE(ToUtf8(E.AssertText()).find(Text), std::string::npos) << ToUtf8(E.AssertText());
    }
  };
  // Takes the buffer without locking, so that in the next call the buffer is the right one and the
  // missing lock is the only mistake.
  TDirectBitmap* B = Image->YPlane->Buffer.Get();
  ExpectAssert([&] { Image->UnlockPlane(0, B); }, "no plane is locked");
  ExpectAssert([&] { Image->LockPlane(5); }, "no plane of that index");
  // The plane stays locked from here on, which the Dispose check below needs.
  ASSERT_EQ(Image->LockPlane(0), B);
  ExpectAssert([&] { Image->UnlockPlane(5, B); }, "no plane of that index");
  ExpectAssert([&] { Image->CopyPlaneEdges(5, *B); }, "no plane of that index");
  ExpectAssert([&] { Image->Dispose(); }, "still locked");
  // The assertion comes before anything is released, so the plane is still there and can be
  // unlocked normally. Unlocking also lets the image go at the end of the test without being
  // locked.
  EXPECT_NE(Image->YPlane, nullptr);
  EXPECT_TRUE(Image->UnlockPlane(0, B));
}

TEST_F(VideoTest, UnlockRepeatsTheContentEdgesAsNumpyDoes) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(30, 20, false);
  const std::vector<uint8_t> In = ReadFixture("edges_in.raw"), Out = ReadFixture("edges_out.raw");
  // A 30 by 20 image is allocated as 32 by 28, with chroma planes of 16 by 14, which makes 896 + 2
  // * 224 = 1344 bytes in the file.
  ASSERT_EQ(In.size(), 32u * 28 + 2 * 16 * 14);
  std::size_t Offset = 0;
  for (uint8_t P = 0; P < 3; ++P) {
    SCOPED_TRACE(P);
    TDirectBitmap* B = Image->LockPlane(P);
    ASSERT_NE(B, nullptr);
    const int32_t W = B->Width(), H = B->Height();
    ASSERT_EQ(W, P == 0 ? 32 : 16);
    ASSERT_EQ(H, P == 0 ? 28 : 14);
    // Writes the margin as well, with the input's own bytes, so that unlocking has to overwrite it
    // to match the expected planes.
    FillPlane(B, &In[Offset], W, H);
    ASSERT_TRUE(Image->UnlockPlane(P, B));
    // Counts wrong bytes and checks once, so a bad plane gives one message instead of hundreds.
    int Wrong = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Wrong += B->RowAddress(Y)[X] != Out[Offset + static_cast<std::size_t>(Y) * W + X];
    EXPECT_EQ(Wrong, 0);
    Offset += static_cast<std::size_t>(W) * H;
  }
  // Grey and RGBA planes are left as they are.
  for (uint8_t P : {3, 4}) {
    // The bitmaps stand alone, since this image has neither a grey nor an RGBA plane;
    // CopyPlaneEdges is called on them directly.
    TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(32, 32, P == 3 ? PixelFormatB5G6R5 : PixelFormatA8R8G8B8);
    // 64 bytes for the 16-bit format and 128 for the 32-bit one, so the comparison covers whole
    // rows.
    const int32_t RowBytes = 32 * B->PixelFormat()->BytesPerPixel;
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < RowBytes; ++X) B->RowAddress(Y)[X] = static_cast<uint8_t>(X * 7 + Y);
    Image->CopyPlaneEdges(P, *B);
    int Changed = 0;
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < RowBytes; ++X) Changed += B->RowAddress(Y)[X] != static_cast<uint8_t>(X * 7 + Y);
    EXPECT_EQ(Changed, 0) << int(P);
  }
}

TEST_F(VideoTest, WithoutShadersOnlyTheGreyPlaneExistsAndIsDrawnWithoutAntialiasing) {
  // The factory is replaced first and the current engine released after it, so that the next
  // Get3DEngine has to make a new one through the factory. The check below confirms that it did.
  Create3DEngine = &NewNoShaderEngine;
  Release3DEngine();
  ASSERT_NE(dynamic_cast<TNoShaderEngine*>(Get3DEngine()), nullptr);
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(20, 20, false);
  EXPECT_TRUE(Image->GreyOnly());
  EXPECT_TRUE(Image->LumaOnlyMode);
  EXPECT_EQ(Image->YPlane, nullptr);
  EXPECT_EQ(Image->RGBAPlane, nullptr);
  ASSERT_NE(Image->GreyPlane, nullptr);
  EXPECT_EQ(Image->GreyPlane->Format, tkB5G6R5);
  EXPECT_EQ(Image->LockPlane(0), nullptr);
  TDirectBitmap* B = Image->LockPlane(3);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat(), PixelFormatB5G6R5);
  FillPlaneWith(B, 0xFF);  // white
  ASSERT_TRUE(Image->UnlockPlane(3, B));
  TDrawVideoParams P = Whole(*Image);
  P.Antialias = true;
  P.Deinterlace = 3;  // not read without shaders
  Draw(Image.Get(), 10, 10, P);
  const TImage F = Shot();
  EXPECT_EQ(F.At(10, 10), 0xFFFFFFFFu);
  // Drawn at 10 with a size of 20, the image covers pixels 10 to 29, so this is its last one.
  EXPECT_EQ(F.At(29, 29), 0xFFFFFFFFu);
  // Antialiasing would have spread into the pixels around.
  for (auto [X, Y] : {std::pair{9, 20}, {30, 20}, {20, 9}, {20, 30}}) EXPECT_EQ(F.At(X, Y), 0u) << X << "," << Y;
}

TEST_F(VideoTest, ChromaOfAPowerOfTwoWidthPlusOneIsUploaded) {
  // 65 wide: chroma planes of 32 in textures of 32, locked 36 wide (min(73, 128) div 2).
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(65, 16, false);
  // The texture is narrower than the locked buffer, 32 against 36 columns, so the upload has to
  // take only the part that fits.
  EXPECT_EQ(Image->UPlane->TexWidth, 32);
  EXPECT_EQ(Image->AllocWidth / 2, 36);
  FillFlatFrame(*Image, 200, 40, 128);
  // U runs along Y in the volume, so the red channel shows which chroma sample was read.
  TVolume ULevel;  // red = the U sample
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X) ULevel.At(X, Y, Z) = scenegl_support::ArgbOf({Y / 31.0, 0, 0, 1});
  TDrawVideoParams P = Whole(*Image);
  // Both tables are the same volume, so the mixing amount has no influence on the result.
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(ULevel);
  Draw(Image.Get(), 0, 0, P);
  const TImage F = Shot();
  EXPECT_NEAR(Chan(F.At(5, 8), 16), 40, 2);
  // Pixel 63 takes its chroma from column 31, the last one in the texture, so a chroma plane
  // uploaded only in part would show here.
  EXPECT_NEAR(Chan(F.At(63, 8), 16), 40, 2);
}

// ---- threads

TEST_F(VideoTest, AWriterThreadFillsFramesTheMainThreadDraws) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(32, 32, false);
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  // Draws the image on a cleared screen and gives the red of one pixel in the middle, which the
  // luma volume makes equal to the Y sample.
  auto Shown = [&] {
    Screen->Clear(0, true);
    Draw(Image.Get(), 0, 0, P);
    return Chan(Shot().At(16, 16), 16);
  };
  // Joining the writer before drawing means the frame is complete and visible to the main thread,
  // so these two frames test only the handing over between threads.
  auto WriteFrame = [&](uint8_t Y) {
    std::thread Writer([&] {
      FillFlatFrame(*Image, Y, 128, 128);
      Image->PlanesFilled();
    });
    Writer.join();
  };
  WriteFrame(40);
  EXPECT_NEAR(Shown(), 40, 2);
  WriteFrame(200);
  EXPECT_NEAR(Shown(), 200, 2);

  // While the writer holds the planes of the next frame, the last whole frame stays.
  std::mutex M;
  std::condition_variable CV;
  // Guarded by M. 1 means that the writer holds all three planes, 2 that the main thread has
  // finished drawing and is about to release.
  int Step = 0;
  // Waits for at least S rather than for the notice itself, so a signal sent before the wait began
  // is not lost.
  auto WaitFor = [&](int S) {
    std::unique_lock<std::mutex> L(M);
    CV.wait(L, [&] { return Step >= S; });
  };
  auto Signal = [&](int S) {
    {
      std::lock_guard<std::mutex> L(M);
      Step = S;
    }
    CV.notify_all();
  };
  // Set just before the planes are unlocked. If ReleaseTextures came back while it was still
  // false, it would not have waited for the writer.
  std::atomic<bool> Unlocked{false};
  // Locks and overwrites all three planes, then holds them until told to go on, so the main thread
  // draws while a frame is half done.
  std::thread Writer([&] {
    TDirectBitmap* B[3];
    for (uint8_t I = 0; I < 3; ++I) {
      B[I] = Image->LockPlane(I);
      FillPlaneWith(B[I], I == 0 ? 100 : 128);
    }
    Signal(1);
    WaitFor(2);
    // The main thread now waits in ReleaseTextures.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pause only makes it likely that the main thread is already waiting. If that thread is
    // slower, it finds the planes unlocked and the checks still hold.
    Unlocked = true;
    for (uint8_t I = 0; I < 3; ++I) Image->UnlockPlane(I, B[I]);
  });
  WaitFor(1);
  // Drawn twice with the planes locked: neither drawing may wait for the writer, which would hang
  // the test, nor show its 100.
  EXPECT_NEAR(Shown(), 200, 2);
  EXPECT_NEAR(Shown(), 200, 2);
  Signal(2);
  // Has to block until the writer has unlocked its planes, as their buffers go with the textures.
  Image->ReleaseTextures();
  EXPECT_TRUE(Unlocked);
  Writer.join();
  // Released, the image leaves the drawer's list.
  EXPECT_EQ(Drawer->YUVImages->Count(), 0);
  EXPECT_EQ(Image->YPlane, nullptr);
  // A writer that comes too late gets null instead of a buffer.
  EXPECT_EQ(Image->LockPlane(0), nullptr);
}

TEST_F(VideoTest, ADrawerDisposedFirstReleasesItsImages) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(32, 32, false);
  TRef<T3DYUV> Other = Drawer->CreateYUVImage(16, 16, true);
  EXPECT_EQ(Drawer->YUVImages->Count(), 2);
  // The image carries a notice as long as it is on the drawer's list; once the drawer is disposed
  // the notice is empty, so the image no longer calls back.
  EXPECT_TRUE(Image->OnDispose);
  // An image disposed first leaves the list.
  Other = nullptr;
  EXPECT_EQ(Drawer->YUVImages->Count(), 1);
  Drawer->Dispose();
  Drawer = nullptr;
  EXPECT_FALSE(Image->OnDispose);
  std::thread Writer([&] {
    // Writers may go on after the drawer is gone: each plane index gives null, and PlanesFilled
    // must pass without harm.
    for (uint8_t P = 0; P <= 4; ++P) EXPECT_EQ(Image->LockPlane(P), nullptr);
    Image->PlanesFilled();
  });
  Writer.join();
}

// An image that goes on another thread (a slide of a slide loader that outlives its engine)
// while its drawer goes: its notice that it left comes after the drawer is gone, held here
// between the image letting go of its textures and telling its list. The drawer's release
// passes the image, which is still alive, and the notice reaches the list, which the image keeps.
TEST_F(VideoTest, AnImageGoingOnAnotherThreadWhileItsDrawerGoesReachesNothingOfTheDrawer) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(32, 32, false);
  // Stands in front of the image's own notice, which it keeps in Leave, and splits the disposal in
  // two: Reached says that the image has got this far, and Go lets it carry on.
  struct THeldNotice {
    TMethod<void(T3DYUV*)> Leave;
    TSignal Reached{true}, Go{true};
    void Notify(T3DYUV* Sender) {
      Reached.Set();
      Go.Wait(InfiniteWait);
      Leave(Sender);
    }
  } Held{Image->OnDispose};
  // Replaced only after Held has taken the original notice; the other way round, Leave would call
  // Notify again.
  Image->OnDispose = MakeMethod<&THeldNotice::Notify>(&Held);
  // The lambda owns the last reference, so setting it to null disposes the image on the loader
  // thread. It is mutable because a captured value could not be changed otherwise.
  std::thread Loader([Last = std::move(Image)]() mutable { Last = nullptr; });
  // From here the image is stopped inside its notice, so the drawer below is disposed exactly in
  // between.
  ASSERT_TRUE(Held.Reached.Wait(InfiniteWait));
  Drawer->Dispose();
  Drawer = nullptr;
  Held.Go.Set();
  // Held lives on this stack and the loader still uses it, so the thread must end before the test
  // returns.
  Loader.join();
}

TEST_F(VideoTest, LostTexturesRaiseTheFlagAndTheFrameIsUploadedAgain) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(32, 32, false);
  int Calls = 0;
  // A local struct cannot capture, so it reaches the counter through a pointer. The flag has to be
  // raised already when the listener is called.
  struct TListener {
    int* Calls;
    void Lost(TYUVImage* Sender) {
      EXPECT_TRUE(Sender->TexturesLost);
      ++*Calls;
    }
  } Listener{&Calls};
  Image->OnTexturesLost = MakeMethod<&TListener::Lost>(&Listener);
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  FillFlatFrame(*Image, 90, 128, 128);
  EXPECT_FALSE(Image->TexturesLost);
  // Losing the texture of a single plane is enough to mark the whole image.
  Image->YPlane->ReleaseDeviceResource();
  EXPECT_TRUE(Image->TexturesLost);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Image->YPlane->Texture, nullptr);
  // Nothing is written between the loss and this drawing, so the 90 can come only from the buffer
  // the plane has kept.
  Draw(Image.Get(), 0, 0, P);
  EXPECT_NEAR(Chan(Shot().At(5, 5), 16), 90, 2);
}

// ---- video drawing

TEST_F(VideoTest, PlanesConvertedByABT601VolumeMatchFfmpeg) {
  const std::vector<uint8_t> Yuv = ReadFixture("frame.yuv"), Rgb = ReadFixture("frame_rgb24.raw"),
                             Vol = ReadFixture("bt601.vol");
  const int32_t W = 96, H = 64;
  ASSERT_EQ(Yuv.size(), static_cast<std::size_t>(W * H * 3 / 2));
  ASSERT_EQ(Rgb.size(), static_cast<std::size_t>(W * H * 3));
  ASSERT_EQ(Vol.size(), 32u * 32 * 32 * 4);
  TVolume V;
  std::memcpy(V.Px.data(), Vol.data(), Vol.size());
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(W, H, false);
  // The planes follow each other in the file: 6144 bytes of Y, then U at 6144 and V at 7680, each
  // of 1536 bytes.
  FillFrame(*Image, Yuv.data(), Yuv.data() + W * H, Yuv.data() + W * H * 5 / 4);
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(V);
  Draw(Image.Get(), 0, 0, P);
  const TImage F = Shot();
  int Worst = 0;
  double Sum = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t Px = F.At(X, Y);
      EXPECT_EQ(Chan(Px, 24), 255);
      const uint8_t* E = &Rgb[static_cast<std::size_t>(Y * W + X) * 3];
      for (int C = 0; C < 3; ++C) {
        // C runs over red, green and blue, as the reference stores them, and the shift becomes 16,
        // 8 and 0.
        const int D = std::abs(Chan(Px, 16 - 8 * C) - E[C]);
        Worst = std::max(Worst, D);
        Sum += D;
      }
    }
  // Single pixels may be off by up to 8, while the mean is held to 1.5, so a small error spread
  // over the whole picture is caught as well.
  EXPECT_LE(Worst, 8);
  EXPECT_LE(Sum / (W * H * 3), 1.5);
}

TEST_F(VideoTest, ChromaKeyFadesPixelsNearTheKey) {
  const std::vector<uint8_t> U = ReadFixture("key_u.raw"), V = ReadFixture("key_v.raw");
  const std::vector<float> Alpha = ReadFloats("key_alpha.raw");
  const int32_t W = 64, H = 48;
  ASSERT_EQ(Alpha.size(), static_cast<std::size_t>(W * H));
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(W, H, false);
  // Luma is the same everywhere, so only the distance in chroma can change the alpha.
  const std::vector<uint8_t> Y(static_cast<std::size_t>(W * H), 128);
  FillFrame(*Image, Y.data(), U.data(), V.data());
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  P.ChromaKey = true;
  // The key is given on the scale from 0 to 1 in which a shader reads an 8-bit sample, so 128
  // becomes 128 / 255.
  P.KeyU = P.KeyV = 128 / 255.0f;
  // Keying is tried with and without deinterlacing. As the luma is flat, the same alpha map is
  // expected both times.
  for (uint8_t Deinterlace : {0, 1}) {
    SCOPED_TRACE(Deinterlace);
    P.Deinterlace = Deinterlace;
    // Tolerance 0: no pixel is nearer than that.
    P.KeyTolerance = 0;
    Screen->Clear(0, true);
    Draw(Image.Get(), 0, 0, P);
    TImage F = Shot();
    int Keyed = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Keyed += Chan(F.At(X, Y), 24) != 255;
    EXPECT_EQ(Keyed, 0);
    P.KeyTolerance = 0.2f;
    Screen->Clear(0, true);
    Draw(Image.Get(), 0, 0, P);
    F = Shot();
    int Worst = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        Worst = std::max(Worst, std::abs(Chan(F.At(X, Y), 24) -
                                         static_cast<int>(std::lround(Alpha[static_cast<std::size_t>(Y * W + X)] * 255))));
    EXPECT_LE(Worst, 4);
    // Two fixed points, one keyed out completely and one kept, so the test does not rest on the
    // alpha map alone.
    EXPECT_EQ(Chan(F.At(2, 2), 24), 0);
    EXPECT_EQ(Chan(F.At(30, 20), 24), 255);
  }
}

TEST_F(VideoTest, DeinterlaceKeepsOneFieldAndInterpolatesTheOther) {
  const std::vector<uint8_t> Y = ReadFixture("deint_y.raw");
  const int32_t W = 64, H = 48;
  ASSERT_EQ(Y.size(), static_cast<std::size_t>(W * H));
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(W, H, false);
  // Neutral chroma for both planes, a quarter of the luma's size each: 32 * 24 = 768 bytes.
  const std::vector<uint8_t> C(static_cast<std::size_t>(W * H / 4), 128);
  FillFrame(*Image, Y.data(), C.data(), C.data());
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  for (uint8_t Order : {1, 2}) {
    SCOPED_TRACE(Order);
    // The reference holds luma from 0 to 1 for each field order, so it is scaled by 255 and
    // rounded before comparing.
    const std::vector<float> E = ReadFloats("deint_f" + std::to_string(Order) + ".raw");
    P.Deinterlace = Order;
    Screen->Clear(0, true);
    Draw(Image.Get(), 0, 0, P);
    const TImage F = Shot();
    int Worst = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        Worst = std::max(Worst, std::abs(Chan(F.At(X, Y), 16) -
                                         static_cast<int>(std::lround(E[static_cast<std::size_t>(Y * W + X)] * 255))));
    EXPECT_LE(Worst, 3);
  }
  // With shaders at hand a value of 3 is rejected, unlike on the engine without them, where it is
  // not read.
  P.Deinterlace = 3;
  EXPECT_THROW(Draw(Image.Get(), 0, 0, P), EAssertionFailed);
  // Set back to a valid value, so that the next assertion can come only from the source rectangle,
  // whose left and right are both 10.
  P.Deinterlace = 0;
  P.Src = {10, 10, 10, 20};
  EXPECT_THROW(Draw(Image.Get(), 0, 0, P), EAssertionFailed);
  // Only a video texture can be drawn.
  TRef<TMemoryYUVImage> Memory = MakeRef<TMemoryYUVImage>(W, H);
  // Valid again, which leaves the kind of image as the only reason to fail.
  P.Src = {0, 0, 10, 10};
  EXPECT_THROW(Draw(Memory.Get(), 0, 0, P), EAssertionFailed);
  // The shader stack is as it was after the failures.
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
}

TEST_F(VideoTest, RGBAFramesDrawPlainOrGraded) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(32, 32, true);
  TDirectBitmap* B = Image->LockPlane(4);
  ASSERT_NE(B, nullptr);
  // Writes bytes and not a 32-bit value, so the order in memory is fixed whatever the machine; the
  // margin is filled too.
  for (int32_t Y = 0; Y < B->Height(); ++Y)
    for (int32_t X = 0; X < B->Width(); ++X) std::memcpy(B->RowAddress(Y) + 4 * X, "\x20\x60\xC0\xFF", 4);  // B G R A
  ASSERT_TRUE(Image->UnlockPlane(4, B));
  TDrawVideoParams P = Whole(*Image);
  Draw(Image.Get(), 0, 0, P);
  uint32_t Px = Shot().At(16, 16);
  EXPECT_NEAR(Chan(Px, 16), 0xC0, 1);
  EXPECT_NEAR(Chan(Px, 8), 0x60, 1);
  EXPECT_NEAR(Chan(Px, 0), 0x20, 1);
  // Graded by volumes of one colour each, mixed by Amount.
  P.Grade.Kind = 1;
  // Amount is the share of Lut2: green comes out as 255 * 0.75 = 191 and blue as 255 * 0.25 = 64,
  // with nothing left of the frame's own red.
  P.Grade.Lut1 = Lut(FlatVolume(0xFF00FF00));
  P.Grade.Lut2 = Lut(FlatVolume(0xFF0000FF));
  P.Grade.Amount = 0.25f;
  Screen->Clear(0, true);
  Draw(Image.Get(), 0, 0, P);
  Px = Shot().At(16, 16);
  EXPECT_EQ(Chan(Px, 24), 255);
  EXPECT_NEAR(Chan(Px, 16), 0, 1);
  EXPECT_NEAR(Chan(Px, 8), 191, 2);
  EXPECT_NEAR(Chan(Px, 0), 64, 2);
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
}

TEST_F(VideoTest, OpacityGivesTheAlphaOfTruncatedPercent) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(16, 16, false);
  FillFlatFrame(*Image, 255, 128, 128);
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  // 50 percent of 255 is 127.5 and gives 127, and 10 percent is 25.5 and gives 25, so the fraction
  // is cut off and not rounded. Values outside 0 to 100 are held at the ends: 150 gives 255 and
  // -10 gives 0.
  const std::pair<float, int> Cases[] = {{50, 127}, {100, 255}, {10, 25}, {150, 255}, {-10, 0}};
  for (bool Antialias : {false, true}) {
    for (const auto& [Opacity, Alpha] : Cases) {
      SCOPED_TRACE(Opacity);
      P.Opacity = Opacity;
      P.Antialias = Antialias;
      Screen->Clear(0, true);
      Draw(Image.Get(), 10, 10, P);
      // This pixel lies near the middle of the square from 10 to 25, so softened edges do not
      // touch it and both modes must agree exactly.
      EXPECT_EQ(Chan(Shot().At(17, 17), 24), Alpha);
    }
  }
}

TEST_F(VideoTest, AntialiasedPlanesFadeAtTheEdges) {
  TRef<T3DYUV> Image = Drawer->CreateYUVImage(16, 16, false);
  FillFlatFrame(*Image, 255, 128, 128);
  TDrawVideoParams P = Whole(*Image);
  P.Grade.Lut1 = P.Grade.Lut2 = Lut(LumaVolume());
  P.Antialias = true;
  // The square covers pixels 10 to 25, so 9 and 26 are the first ones outside it on either side.
  Draw(Image.Get(), 10, 10, P);
  const TImage F = Shot();
  EXPECT_EQ(Chan(F.At(18, 18), 24), 255);
  EXPECT_EQ(Chan(F.At(18, 18), 16), 255);
  // The pixels just outside the four edges are partly covered.
  for (uint32_t C : {F.At(9, 18), F.At(26, 18), F.At(18, 9), F.At(18, 26)}) {
    // The limits are wide on purpose: they only tell a partly covered pixel from an untouched one
    // at 0 and a fully covered one at 255.
    EXPECT_GT(Chan(C, 24), 20);
    EXPECT_LT(Chan(C, 24), 235);
  }
}

}  // namespace video_test
