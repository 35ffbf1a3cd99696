// The ".xqgfx" container loader: recognising the container under several names, declining
// damaged headers, the lazy decode of the payload and its green placeholder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/MemoryStream.h"
#include "foundation/PartialStream.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/SysGfxLoader.h"
#include "support/LinesLog.h"

namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

std::string Container(const TFields& Fields, const std::string& Payload) {
  std::string S = "XQGF" + LE16(static_cast<uint32_t>(Fields.size()));
  for (const auto& [Name, Value] : Fields)
    S += LE16(static_cast<uint32_t>(Name.size())) + Name + LE16(static_cast<uint32_t>(Value.size())) + Value;
  return S + Payload;
}

TFields SizeFields(int W, int H) {
  return {{"File", "pic.png"}, {"Width", std::to_string(W)}, {"Height", std::to_string(H)}, {"OriginalSize", "1234"}};
}

// A 2 x 1 32-bit BMP whose alpha bytes are all 0.
std::string ClearBmp() {
  TBmpSpec Spec = BmpSpec(2, 1, 32);
  Spec.Rows = std::string("\x10\x20\x30\0\x40\x50\x60\0", 8);
  return MakeBmp(Spec);
}

const std::string GoodContainer = Container(SizeFields(2, 1), Deflate(ClearBmp(), -15));

TFColorA Pixel0(TBitmapStore& Store, int32_t X = 0) {
  std::vector<TFColorA> Row(1);
  Store.GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr)->GetPixels32(Row, 0, X, 0, 1);
  return Row[0];
}

}  // namespace

TEST(GfxLoader, TheContainerUnderItsOwnAndOtherNames) {
  struct {
    const char16_t* Name;
    uint8_t Alpha;
  } const Cases[] = {{u"a.xqgfx", 255}, {u"a.bmp", 255}, {u"a.PNG", 0}, {u"a.gif|framesatlas", 255}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Name));
    TRef<TImage> Image = LoadImageFromBytes(TByteString::FromString(GoodContainer), C.Name);
    ASSERT_TRUE(Image);
    TBitmapStore* Store = Image->Store();
    ASSERT_TRUE(dynamic_cast<TGfxBitmapStore*>(Store));
    EXPECT_EQ(Dims(Store->Params().Size), Dims(2, 1));
    EXPECT_EQ(Store->Params().PixelFormat, PixelFormatA8R8G8B8);
    EXPECT_EQ(Pixel0(*Store, 1), (TFColorA{0x40, 0x50, 0x60, C.Alpha}));
    ASSERT_TRUE(Store->ColorProfile());
    EXPECT_EQ(Store->ColorProfile()->Name(), C.Name);
    EXPECT_TRUE(Store->ColorProfile()->Data().empty());
  }
  // The payload is kept compressed until level 0 is asked for, then dropped.
  TRef<TBitmapStore> Store = LoadGfx(StreamOf(GoodContainer).Get(), u"x.xqgfx", false, nullptr);
  TGfxImage* Image = static_cast<TGfxBitmapStore*>(Store.Get())->Image();
  EXPECT_TRUE(Image->Data);
  EXPECT_FALSE(Image->Bitmap);
  Pixel0(*Store);
  EXPECT_FALSE(Image->Data);
  EXPECT_EQ(Image->FileField, u"pic.png");
  EXPECT_EQ(Image->OriginalSize, 1234);

  // A real BMP under a ".bmp" name is left to the BMP loader.
  TRef<TStringStream> Bmp = StreamOf(ClearBmp());
  EXPECT_EQ(LoadGfx(Bmp.Get(), u"x.bmp", false, nullptr), nullptr);
  EXPECT_EQ(Bmp->GetPosition(), 0);
  TRef<TImage> AsBmp = LoadImageFromBytes(TByteString::FromString(ClearBmp()), u"x.bmp");
  ASSERT_TRUE(AsBmp);
  EXPECT_FALSE(dynamic_cast<TGfxBitmapStore*>(AsBmp->Store()));
}

TEST(GfxLoader, DamagedHeadersAreDeclined) {
  const std::string Payload = Deflate(ClearBmp(), -15);
  TFields NotDecimal = SizeFields(2, 1);
  NotDecimal[2].second = "1x";
  TFields NoOriginal = SizeFields(2, 1);
  NoOriginal.pop_back();
  struct {
    const char* Name;
    std::string Bytes;
  } const Cases[] = {
      {"height not a decimal number", Container(NotDecimal, Payload)},
      {"no fields", Container({}, Payload)},
      {"a required field missing", Container(NoOriginal, Payload)},
      {"a field count past the fields", GoodContainer.substr(0, 6) + "\x05"},
      {"a width of 0", Container(SizeFields(0, 1), Payload)},
      {"more pixels than a decoded image may have", Container(SizeFields(70000, 70000), Payload)},
      {"another magic", "XQGG" + GoodContainer.substr(4)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TStringStream> S = StreamOf("ab" + C.Bytes);
    S->SetPosition(2);
    EXPECT_EQ(LoadGfx(S.Get(), u"x.xqgfx", true, nullptr), nullptr);
    EXPECT_EQ(S->GetPosition(), 2);
    EXPECT_EQ(S->RefCount(), 1);
  }
  // A stream that ends inside the field count raises, with the position restored.
  TRef<TStringStream> Cut = StreamOf("XQGF\x01");
  EXPECT_THROW(LoadGfx(Cut.Get(), u"x.xqgfx", false, nullptr), EStreamReadError);
  EXPECT_EQ(Cut->GetPosition(), 0);
}

TEST(GfxLoader, ADamagedPayloadGivesGreenAtTheDeclaredSize) {
  TBmpSpec Other = BmpSpec(3, 1, 24);
  Other.Rows = std::string(12, '\x22');
  TBmpSpec Declared = BmpSpec(5, 4, 24);
  Declared.Rows = std::string(64, '\x22');
  // A whole BMP of the declared size loads.
  TRef<TBitmapStore> Valid =
      LoadGfx(StreamOf(Container(SizeFields(5, 4), Deflate(MakeBmp(Declared), -15))).Get(), u"x.xqgfx", false, nullptr);
  EXPECT_EQ(Pixel0(*Valid, 4), (TFColorA{0x22, 0x22, 0x22, 255}));
  struct {
    const char* Name;
    std::string Payload;
  } const Cases[] = {
      {"not deflate data", "\xff\xff\xff\xff"},
      {"deflate data cut short", Deflate(ClearBmp(), -15).substr(0, 10)},
      {"not a BMP inside", Deflate("hello, world", -15)},
      {"a BMP of another size than declared", Deflate(MakeBmp(Other), -15)},
      {"more data than a BMP of the declared size", Deflate(MakeBmp(Declared) + std::string(200000, '\0'), -15)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TBitmapStore> Store = LoadGfx(StreamOf(Container(SizeFields(5, 4), C.Payload)).Get(), u"x.xqgfx", false, nullptr);
    ASSERT_TRUE(Store);
    TBitmap* Level0 = Store->GetLevelBitmap(0, nullptr, nullptr);
    EXPECT_EQ(Dims(Level0->Size()), Dims(5, 4));
    EXPECT_EQ(Level0->PixelFormat(), PixelFormatA8R8G8B8);
    EXPECT_EQ(Pixel0(*Store, 4), (TFColorA{0, 255, 0, 255}));
  }
}

TEST(GfxLoader, TheFirstValueOfANameCounts) {
  TFields Fields = SizeFields(2, 1);
  Fields.insert(Fields.begin(), {"Width", "2"});
  Fields.push_back({"Width", "99"});
  Fields.push_back({"Extra", "ignored"});
  TRef<TBitmapStore> Store =
      LoadGfx(StreamOf(Container(Fields, Deflate(ClearBmp(), -15))).Get(), u"x.xqgfx", false, nullptr);
  ASSERT_TRUE(Store);
  EXPECT_EQ(Dims(Store->Params().Size), Dims(2, 1));
  EXPECT_EQ(Pixel0(*Store), (TFColorA{0x10, 0x20, 0x30, 255}));
}

TEST(GfxLoader, AWindowedSourceReportsProgressWhileDecoding) {
  TRef<TMemoryStream> File = MakeRef<TMemoryStream>();
  const std::string Bytes = "header" + Container(SizeFields(2, 1), Deflate(ClearBmp(), -15));
  File->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  TRef<TPartialStream> Window(new TPartialStream(File.Get(), 6, static_cast<int64_t>(Bytes.size()) - 6, false));
  int Chunks = 0;
  Window->SetChunkHandler([&Chunks](TPartialStream&) { ++Chunks; }, 256);
  TRef<TBitmapStore> Store = LoadGfx(Window.Get(), u"x.xqgfx", false, nullptr);
  ASSERT_TRUE(Store);
  Chunks = 0;
  EXPECT_EQ(Pixel0(*Store), (TFColorA{0x10, 0x20, 0x30, 255}));
  EXPECT_GT(Chunks, 0);
}

// A container of some 70 bytes declaring 16384 x 16384 with a two-byte payload would make a 1 GiB
// placeholder. No BMP of that size fits in what two bytes of deflate data inflate to, so the
// container is declined (logged) at no pixel cost; a small declared size with the same
// payload is merely damaged and gets its green placeholder.
TEST(GfxLoader, ADeclaredSizeThePayloadCannotHoldIsDeclined) {
  TLinesLog* Log = InstallLinesLog();
  const std::string Tiny("\x03\x00", 2);  // an empty deflate stream
  const std::string Huge = Container(SizeFields(16384, 16384), Tiny);
  TRef<TStringStream> S = StreamOf(Huge);
  EXPECT_EQ(LoadGfx(S.Get(), u"huge.xqgfx", false, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 0);
  EXPECT_TRUE(Log->Has(u"XQGFX huge.xqgfx: a size of 16384 x 16384 pixels cannot come from 2 bytes of data"));

  // The bound follows the payload: 1032 bytes out per byte in, a BMP of at least 54 bytes
  // and its run-length data covering 1/256 of a 4-bit grid.
  TRef<TBitmapStore> Small = LoadGfx(StreamOf(Container(SizeFields(1000, 1000), Tiny)).Get(), u"s.xqgfx", false, nullptr);
  ASSERT_TRUE(Small);
  EXPECT_EQ(Pixel0(*Small), (TFColorA{0, 255, 0, 255}));
  EXPECT_EQ(LoadGfx(StreamOf(Container(SizeFields(2000, 2000), Tiny)).Get(), u"s.xqgfx", false, nullptr), nullptr);
}
