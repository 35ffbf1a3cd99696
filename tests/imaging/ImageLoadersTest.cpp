#include "imaging/ImageLoaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/StringStream.h"
#include "foundation/TextConv.h"
#include "imaging/SysBitmapStore.h"
#include "support/TempDir.h"

namespace {

struct TCall {
  int Loader;
  int64_t Position;
};
std::vector<TCall> Calls;

std::vector<int> CalledLoaders() {
  std::vector<int> Ids;
  for (const TCall& C : Calls) Ids.push_back(C.Loader);
  return Ids;
}

// A loader that reads one byte and accepts the image when that byte is its number; otherwise
// it puts the position back and declines.
template <int Id>
TRef<TBitmapStore> ByteLoader(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                              const TLevelHookFactory& LevelHookFactory) {
  const int64_t Start = Stream->GetPosition();
  Calls.push_back({Id, Start});
  uint8_t Byte = 0;
  Stream->Read(&Byte, 0, 0, 1);
  if (Byte != Id) {
    Stream->SetPosition(Start);
    return nullptr;
  }
  TRef<TBitmapStore> Store(
      new TWrapperBitmapStore(FileName, CreateSysBitmap(1, 1, PixelFormatR8G8B8).Detach(), true, LevelHookFactory));
  if (OwnsStream) RefRelease(Stream);
  return Store;
}

// A loader that meets a file cut short.
TRef<TBitmapStore> ThrowingLoader(TStream* Stream, const std::u16string&, bool, const TLevelHookFactory&) {
  Calls.push_back({-1, Stream->GetPosition()});
  throw EStreamReadError(u"Stream read error");
}

// A string stream that counts its teardowns.
class TWatchedStream : public TStringStream {
 public:
  using TStringStream::TStringStream;
  static inline int Disposed = 0;
  void Dispose() override {
    ++Disposed;
    TStringStream::Dispose();
  }
};

// Content (the byte after Prefix filler bytes) and position at the start of the image.
TRef<TStream> StreamAt(int Prefix, const std::string& Image) {
  TRef<TStream> S(new TWatchedStream(std::string(static_cast<std::size_t>(Prefix), 'x') + Image));
  S->SetPosition(Prefix);
  return S;
}

class ImageLoaderRegistry : public testing::Test {
 protected:
  void SetUp() override {
    FSaved = ImageLoaders();
    ImageLoaders().clear();
    Calls.clear();
    TWatchedStream::Disposed = 0;
    RegisterImageLoader(ByteLoader<1>, {u"jpg", u"jpeg"});
    RegisterImageLoader(ByteLoader<2>, {u".png", u"  *.bmp"});
    RegisterImageLoader(ByteLoader<3>, {u"bmp"});
    RegisterImageLoader(ByteLoader<4>, {u"*.gif|framesatlas"});
    RegisterImageLoader(ThrowingLoader, {u"boom"});
  }
  void TearDown() override { ImageLoaders() = FSaved; }

 private:
  std::vector<TImageLoader> FSaved;
};

}  // namespace

TEST(ImageLoaderNames, NormalizeExtension) {
  struct {
    std::u16string In, Out;
  } const Cases[] = {
      {u"png", u".png"},     {u".png", u".png"},   {u" *.png", u".png"},  {u"*png", u".png"},
      {u"\t mp3", u".mp3"},  {u"", u""},           {u"  ", u""},          {u"**.x", u".*.x"},
      {u"Gif|FramesAtlas ", u".Gif|FramesAtlas "},
  };
  for (const auto& C : Cases) EXPECT_EQ(NormalizeExtension(C.In), C.Out) << ToUtf8(C.In);
}

TEST_F(ImageLoaderRegistry, LoadersAreOfferedTheNamesTheyClaimInOrder) {
  EXPECT_EQ(ImageLoaders()[1].Extensions, (std::vector<std::u16string>{u".png", u".bmp"}));
  struct {
    std::u16string Name;
    std::vector<int> Offered;
  } const Cases[] = {
      {u"photo.JPG", {1}},
      {u"a/b.Jpeg", {1}},
      {u"x.bmp", {2, 3}},
      {u"C:\\Show\\Pic.PNG", {2}},
      {u"anim.gif|framesatlas", {4}},
      {u"", {1, 2, 3, 4, -1}},
      {u"folder.d/noext", {1, 2, 3, 4, -1}},
      {u"x.tif", {}},
  };
  for (const auto& C : Cases) {
    Calls.clear();
    TRef<TStream> S = StreamAt(0, "\x63");  // no loader accepts 0x63
    try {
      EXPECT_EQ(LoadBitmapStore(S.Get(), C.Name, false, nullptr), nullptr);
    } catch (const EStreamReadError&) {
      // the throwing loader claims names without an extension too
    }
    EXPECT_EQ(CalledLoaders(), C.Offered) << ToUtf8(C.Name);
  }
}

TEST_F(ImageLoaderRegistry, TheFirstStoreWinsAndDecliningLeavesThePosition) {
  TRef<TStream> S = StreamAt(5, "\x03");
  TRef<TBitmapStore> Store = LoadBitmapStore(S.Get(), u"pic.bmp", false, nullptr);
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->Params().FileName, u"pic.bmp");
  ASSERT_EQ(CalledLoaders(), (std::vector<int>{2, 3}));
  EXPECT_EQ(Calls[0].Position, 5);
  EXPECT_EQ(Calls[1].Position, 5);  // loader 2 put the position back
  EXPECT_EQ(S->RefCount(), 1);      // not the registry's to release

  // The level-hook factory reaches the store.
  Calls.clear();
  int Asked = 0;
  TRef<TStream> S2 = StreamAt(0, "\x01");
  Store = LoadBitmapStore(S2.Get(), u"x.jpg", false, [&Asked](TImageParams*) -> TLevelHook {
    ++Asked;
    return nullptr;
  });
  EXPECT_TRUE(Store);
  EXPECT_EQ(Asked, 1);
}

TEST_F(ImageLoaderRegistry, APngNamedBmpGoesToThePngLoaders) {
  const std::string Png("\x89PNG\r\n\x1a\n", 8);
  for (const auto& [Name, Offered] : {std::pair<std::u16string, std::vector<int>>{u"shot.bmp", {2}},
                                      {u"shot.BMP", {2, 3}}}) {
    Calls.clear();
    TRef<TStream> S = StreamAt(10, Png);
    EXPECT_EQ(LoadBitmapStore(S.Get(), Name, false, nullptr), nullptr);
    EXPECT_EQ(CalledLoaders(), Offered) << ToUtf8(Name);
    for (const TCall& C : Calls) EXPECT_EQ(C.Position, 10);  // the signature was read and put back
  }
  // A stream too short for a signature is still offered, from where it stood.
  Calls.clear();
  TRef<TStream> Short = StreamAt(3, "\x89P");
  EXPECT_EQ(LoadBitmapStore(Short.Get(), u"a.bmp", false, nullptr), nullptr);
  EXPECT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Position, 3);
}

TEST_F(ImageLoaderRegistry, OwnedStreamsAreReleasedOnEveryPath) {
  // Nobody claims the name: the stream goes.
  EXPECT_EQ(LoadImage(StreamAt(0, "\x01").Detach(), u"a.tif", true), nullptr);
  EXPECT_EQ(TWatchedStream::Disposed, 1);
  // Claimed but declined.
  EXPECT_EQ(LoadImage(StreamAt(0, "\x09").Detach(), u"a.jpg", true), nullptr);
  EXPECT_EQ(TWatchedStream::Disposed, 2);
  // Read: the loader released it; the image holds the only reference to the store.
  TRef<TImage> Image = LoadImage(StreamAt(0, "\x01").Detach(), u"a.jpg", true);
  ASSERT_TRUE(Image);
  EXPECT_EQ(TWatchedStream::Disposed, 3);
  EXPECT_EQ(Image->Store()->RefCount(), 1);
  EXPECT_EQ(Image->Params().FileName, u"a.jpg");
  // A loader's exception travels through, and the stream handed over is still released.
  EXPECT_THROW(LoadImage(StreamAt(0, "\x01").Detach(), u"a.boom", true), EStreamReadError);
  EXPECT_EQ(TWatchedStream::Disposed, 4);
  // Not handed over: the caller keeps it.
  TRef<TStream> Kept = StreamAt(0, "\x01");
  EXPECT_THROW(LoadBitmapStore(Kept.Get(), u"a.boom", false, nullptr), EStreamReadError);
  EXPECT_EQ(Kept->RefCount(), 1);
}

TEST_F(ImageLoaderRegistry, FilesAndBytesTurnFailuresIntoNil) {
  InitializeFileStreams();
  TTempDir Dir;
  const std::u16string Jpg = FromUtf8(Dir.Write("pic.jpg", "\x01"));
  const std::u16string Boom = FromUtf8(Dir.Write("pic.boom", "\x01"));
  TRef<TImage> Image = LoadImageFile(Jpg);
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->Params().FileName, Jpg);
  EXPECT_EQ(LoadImageFile(Boom), nullptr);  // the loader raised
  EXPECT_EQ(LoadImageFile(FromUtf8(Dir.File("missing.jpg"))), nullptr);
  EXPECT_EQ(LoadImageFile(FromUtf8(Dir.Path())), nullptr);  // a folder

  EXPECT_TRUE(LoadImageFromBytes(TByteString::FromString("\x02"), u"x.png"));
  EXPECT_EQ(LoadImageFromBytes(TByteString::FromString("\x02"), u"x.boom"), nullptr);
  EXPECT_EQ(LoadImageFromBytes(TByteString(), u"x.png"), nullptr);
}
