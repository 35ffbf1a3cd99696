// The BMP file and icon DIB decoders and the ".bmp" loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/BmpDecoder.h"
#include "imaging/loaders/SysBitmapLoader.h"

namespace {

TRef<TDirectBitmap> Decode(const std::string& Bytes, bool AlphaZeroMeansOpaque = true) {
  return DecodeBmp(StreamOf(Bytes).Get(), AlphaZeroMeansOpaque);
}


std::string Bytes(std::initializer_list<int> Values) {
  std::string S;
  for (int V : Values) S += static_cast<char>(V);
  return S;
}

constexpr TFColorA Black{0, 0, 0, 255};

}  // namespace

TEST(BmpDecoder, RowOrderAndPalettes) {
  // 2 x 2, 24 bits: stored rows of 6 bytes and 2 of padding, the bottom row first.
  TBmpSpec Spec = BmpSpec(2, 2, 24);
  Spec.Rows = Bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  TRef<TDirectBitmap> B = Decode(MakeBmp(Spec));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  const std::vector<TFColorA> BottomUp{{7, 8, 9, 255}, {10, 11, 12, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}};
  EXPECT_EQ(PixelsARGB(*B), BottomUp);
  Spec.Height = -2;
  const std::vector<TFColorA> TopDown{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Spec))), TopDown);

  // 1 bit with one palette entry: index 1 is black. Rows are 4 bytes, most significant bit first.
  TBmpSpec Mono = BmpSpec(3, 1, 1);
  Mono.ClrUsed = 1;
  Mono.Palette = {0x00112233};
  Mono.Rows = Bytes({0xA0, 0, 0, 0});
  B = Decode(MakeBmp(Mono));
  ASSERT_TRUE(B);
  EXPECT_EQ(PixelsARGB(*B), (std::vector<TFColorA>{Black, {0x33, 0x22, 0x11, 255}, Black}));

  // 4 and 8 bits.
  TBmpSpec Four = BmpSpec(3, 1, 4);
  Four.Palette = std::vector<uint32_t>(16, 0);
  Four.Palette[2] = 0x00A0B0C0;
  Four.Palette[15] = 0x00010203;
  Four.Rows = Bytes({0x2F, 0x20, 0, 0});
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Four))),
            (std::vector<TFColorA>{{0xC0, 0xB0, 0xA0, 255}, {3, 2, 1, 255}, {0xC0, 0xB0, 0xA0, 255}}));
  TBmpSpec Eight = BmpSpec(2, 1, 8);
  Eight.ClrUsed = 2;
  Eight.Palette = {0x00FF0000, 0x0000FF00};
  Eight.Rows = Bytes({1, 200, 0, 0});  // index 200 lies past the entries given: all zero
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Eight))), (std::vector<TFColorA>{{0, 255, 0, 255}, Black}));
  // A row of indices cut short fails.
  Eight.Rows = Bytes({1});
  std::string Cut = MakeBmp(Eight);
  Cut.replace(2, 4, LE32(static_cast<uint32_t>(Cut.size())));
  EXPECT_FALSE(Decode(Cut));
}

TEST(BmpDecoder, SixteenAndThirtyTwoBits) {
  // 16 bits: the green mask chooses the format.
  struct {
    uint32_t Compression;
    std::vector<uint32_t> Masks;
    TPixelFormat* Want;
  } const Sixteen[] = {
      {0, {}, PixelFormatB5G5R5X1},
      {3, {0xF800, 0x07E0, 0x001F}, PixelFormatB5G6R5},
      {3, {0x7C00, 0x03E0, 0x001F}, PixelFormatB5G5R5X1},
      {3, {0x0F00, 0x00F0, 0x000F}, nullptr},
      {1, {}, nullptr},
  };
  for (const auto& C : Sixteen) {
    TBmpSpec Spec = BmpSpec(2, 1, 16, C.Compression);
    Spec.Masks = C.Masks;
    Spec.Rows = Bytes({0x34, 0x12, 0x78, 0x56});
    TRef<TDirectBitmap> B = Decode(MakeBmp(Spec));
    EXPECT_EQ(B ? B->PixelFormat() : nullptr, C.Want) << C.Compression;
    if (B) {
      EXPECT_EQ(B->Rows16()[0], (std::vector<uint16_t>{0x1234, 0x5678}));
    }
  }

  // 32 bits with all alpha 0: opaque unless the caller keeps it.
  TBmpSpec Spec = BmpSpec(2, 1, 32);
  Spec.Rows = Bytes({1, 2, 3, 0, 4, 5, 6, 0});
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Spec), true)), (std::vector<TFColorA>{{1, 2, 3, 255}, {4, 5, 6, 255}}));
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Spec), false)), (std::vector<TFColorA>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
  Spec.Rows[3] = 9;
  EXPECT_EQ(PixelsARGB(*Decode(MakeBmp(Spec), true)), (std::vector<TFColorA>{{1, 2, 3, 9}, {4, 5, 6, 0}}));

  // 32-bit bit fields are read through their masks, wherever the header keeps them.
  struct {
    const char* Name;
    uint32_t HeaderSize;
    std::vector<uint32_t> Masks;
    std::string Pixel;
    TFColorA Want;  // alpha 0 means: declined
  } const Fields[] = {
      {"blue, green, red, alpha", 40, {0xFF0000, 0xFF00, 0xFF}, Bytes({1, 2, 3, 4}), {1, 2, 3, 4}},
      {"red in the low byte", 40, {0xFF, 0xFF00, 0xFF0000}, Bytes({1, 2, 3, 4}), {3, 2, 1, 255}},
      {"masks inside a version 5 header, alpha low", 124, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
       Bytes({4, 3, 2, 1}), {3, 2, 1, 4}},
      {"masks inside a version 3 header", 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Bytes({1, 2, 3, 4}),
       {1, 2, 3, 4}},
      {"10 bits a channel", 40, {0x3FF00000, 0xFFC00, 0x3FF}, LE32(0x3FF << 20 | 0x200 << 10 | 0x0FF),
       {0x3F, 0x80, 0xFF, 255}},
      {"a mask in two runs", 40, {0xF0F000, 0xF00, 0xFF}, Bytes({1, 2, 3, 4}), {}},
      {"overlapping masks", 40, {0xFF0000, 0xFFFF00, 0xFF}, Bytes({1, 2, 3, 4}), {}},
      {"no red", 40, {0, 0xFF00, 0xFF}, Bytes({1, 2, 3, 4}), {}},
  };
  for (const auto& C : Fields) {
    SCOPED_TRACE(C.Name);
    TBmpSpec F = BmpSpec(1, 1, 32, 3);
    F.HeaderSize = C.HeaderSize;
    F.Masks = C.Masks;
    F.Rows = C.Pixel;
    TRef<TDirectBitmap> B = Decode(MakeBmp(F));
    if (C.Want.A == 0) {
      EXPECT_FALSE(B);
      continue;
    }
    ASSERT_TRUE(B);
    EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
    EXPECT_EQ(PixelsARGB(*B)[0], C.Want);
  }
}

TEST(BmpDecoder, RunLengthData) {
  // 5 x 3 RLE8 with palette index i = colour (i, i, i): rows stored bottom first.
  TBmpSpec Spec = BmpSpec(5, 3, 8, 1);
  for (uint32_t I = 0; I < 256; ++I) Spec.Palette.push_back(I * 0x010101);
  struct {
    const char* Name;
    std::string Data;
    std::vector<int> Want;  // grey levels, top row first; empty: fails
  } const Cases[] = {
      {"runs, absolute run, end of line, end of bitmap",
       Bytes({3, 7, 2, 8, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}), {0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 7, 7, 7, 8, 8}},
      // Grid rows are 8 bytes: a run of 10 reaches 2 pixels into the next row.
      {"a run into the next row and a delta", Bytes({10, 5, 0, 2, 1, 1, 1, 9, 0, 1}),
       {0, 0, 0, 9, 0, 5, 5, 0, 0, 0, 5, 5, 5, 5, 5}},
      {"end of line on the last row ends it", Bytes({0, 0, 0, 0, 5, 4, 0, 0}), {4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a run past the last row", Bytes({0, 0, 0, 0, 0, 2, 0, 0, 9, 4}), {}},
      {"data that ends inside a code", Bytes({3, 7, 0}), {}},
      {"an absolute run cut short", Bytes({0, 4, 1, 2}), {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Spec.Rows = C.Data;
    TRef<TDirectBitmap> B = Decode(MakeBmp(Spec));
    if (C.Want.empty()) {
      EXPECT_FALSE(B);
      continue;
    }
    ASSERT_TRUE(B);
    std::vector<int> Got;
    for (const TFColorA& P : PixelsARGB(*B)) Got.push_back(P.G);
    EXPECT_EQ(Got, C.Want);
  }
  // RLE4: a run alternates the two nibbles; an absolute run packs them two a byte.
  TBmpSpec Four = BmpSpec(6, 1, 4, 2);
  for (uint32_t I = 0; I < 16; ++I) Four.Palette.push_back(I * 0x111111);
  Four.Rows = Bytes({3, 0x12, 0, 3, 0x45, 0x60, 0, 1});
  std::vector<int> Got;
  for (const TFColorA& P : PixelsARGB(*Decode(MakeBmp(Four)))) Got.push_back(P.R);
  EXPECT_EQ(Got, (std::vector<int>{0x11, 0x22, 0x11, 0x44, 0x55, 0x66}));
  // The run-length kind must match the bit count.
  Four.BitCount = 8;
  Four.Palette.resize(256);
  EXPECT_FALSE(Decode(MakeBmp(Four)));
}

TEST(BmpDecoder, IconImagesTakeAlphaFromTheirMask) {
  // 16 x 32 stored (16 colour rows, 16 mask rows), 4 bits: every pixel index 1.
  TBmpSpec Spec = BmpSpec(16, 32, 4);
  Spec.Palette = std::vector<uint32_t>(16, 0);
  Spec.Palette[1] = 0x00405060;  // its reserved byte 0 does not reach the result
  std::string Rows;
  for (int32_t Y = 0; Y < 16; ++Y) Rows += std::string(8, '\x11');
  // Mask rows bottom first, 4 bytes each: the bottom row is all masked, the top row's first pixel.
  for (int32_t Y = 0; Y < 16; ++Y) Rows += Y == 0 ? Bytes({0xFF, 0xFF, 0, 0}) : Y == 15 ? Bytes({0x80, 0, 0, 0}) : std::string(4, '\0');
  const std::string Dib = MakeDibHeader(Spec) + Rows;
  TRef<TDirectBitmap> B = DecodeIconDib(StreamOf(Dib).Get());
  ASSERT_TRUE(B);
  EXPECT_EQ(Dims(B->Size()), Dims(16, 16));
  EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
  const std::vector<TFColorA> P = PixelsARGB(*B);
  EXPECT_EQ(P[0], (TFColorA{0x60, 0x50, 0x40, 0}));
  EXPECT_EQ(P[1], (TFColorA{0x60, 0x50, 0x40, 255}));
  EXPECT_EQ(P[15 * 16 + 3].A, 0);
  EXPECT_EQ(P[8 * 16 + 3].A, 255);

  // 32 bits with alpha of its own ignores the mask.
  TBmpSpec Color = BmpSpec(1, 2, 32);
  const std::string Alpha = MakeDibHeader(Color) + Bytes({1, 2, 3, 77}) + Bytes({0x80, 0, 0, 0});
  EXPECT_EQ(PixelsARGB(*DecodeIconDib(StreamOf(Alpha).Get()))[0], (TFColorA{1, 2, 3, 77}));
  const std::string NoAlpha = MakeDibHeader(Color) + Bytes({1, 2, 3, 0}) + Bytes({0x80, 0, 0, 0});
  EXPECT_EQ(PixelsARGB(*DecodeIconDib(StreamOf(NoAlpha).Get()))[0], (TFColorA{1, 2, 3, 0}));
  // A stored height of 1 leaves no colour row.
  Color.Height = 1;
  EXPECT_FALSE(DecodeIconDib(StreamOf(MakeDibHeader(Color) + std::string(8, '\0')).Get()));
}

TEST(BmpDecoder, IconImagesOfOtherDepthsAreConvertedAndMasked) {
  // Stored height 2: one colour row, then one mask row (4 bytes).
  struct {
    const char* Name;
    TBmpSpec Spec;
    std::string Rows;
    std::vector<TFColorA> Want;
  } Cases[] = {
      {"24 bits, the second pixel masked", BmpSpec(2, 2, 24), Bytes({1, 2, 3, 4, 5, 6, 0, 0, 0x40, 0, 0, 0}),
       {{1, 2, 3, 255}, {4, 5, 6, 0}}},
      {"24 bits, the mask cut off by the end of the data: opaque", BmpSpec(1, 2, 24), Bytes({7, 8, 9, 0}),
       {{7, 8, 9, 255}}},
      {"16 bits, 5-5-5", BmpSpec(1, 2, 16), Bytes({0, 0, 0, 0, 0x80, 0, 0, 0}), {{0, 0, 0, 0}}},
      // Bit fields without an alpha mask carry no alpha: the mask gives it.
      {"32-bit bit fields, red in the low byte", BmpSpec(1, 2, 32, 3), Bytes({1, 2, 3, 0x77, 0x80, 0, 0, 0}),
       {{3, 2, 1, 0}}},
  };
  Cases[3].Spec.Masks = {0xFF, 0xFF00, 0xFF0000};
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TDirectBitmap> B = DecodeIconDib(StreamOf(MakeDibHeader(C.Spec) + C.Rows).Get());
    ASSERT_TRUE(B);
    EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
    EXPECT_EQ(PixelsARGB(*B), C.Want);
  }
}

TEST(BmpDecoder, MalformedFilesAndDeclaredSizes) {
  TBmpSpec Good = BmpSpec(4, 2, 24);
  Good.Rows = std::string(24, '\x40');
  struct {
    const char* Name;
    std::string Bytes;
  } const Declined[] = {
      {"20 bytes with the magic", "BM" + std::string(18, '\0')},
      {"another magic", "BA" + MakeBmp(Good).substr(2)},
      {"shorter than its declared file size", MakeBmp(Good).substr(0, 60)},
      {"no colour planes", [&] { std::string S = MakeBmp(Good); S[26] = 0; return S; }()},
      {"zero width", [&] { std::string S = MakeBmp(Good); S.replace(18, 4, LE32(0)); return S; }()},
      // Sizes the data could not nearly cover are declined before anything is allocated.
      {"30000 x 30000 pixels in 60 bytes",
       [&] { std::string S = MakeBmp(Good).substr(0, 60); S.replace(2, 4, LE32(60)); S.replace(18, 8, LE32(30000) + LE32(30000)); return S; }()},
      {"more pixels than a decoded image may have",
       [&] { std::string S = MakeBmp(Good); S.replace(18, 8, LE32(70000) + LE32(70000)); return S; }()},
      {"16000 x 16000 run-length pixels in four bytes",
       [] { TBmpSpec R = BmpSpec(16000, 16000, 8, 1); R.Palette.resize(256); R.Rows = Bytes({0, 0, 0, 1}); return MakeBmp(R); }()},
  };
  for (const auto& C : Declined) {
    SCOPED_TRACE(C.Name);
    TRef<TDirectBitmap> B;
    EXPECT_NO_THROW(B = Decode(C.Bytes));
    EXPECT_FALSE(B);
  }
  // Rows missing at the end of the file stay zero.
  std::string Half = MakeBmp(Good);
  Half.resize(Half.size() - 12);
  Half.replace(2, 4, LE32(static_cast<uint32_t>(Half.size())));
  TRef<TDirectBitmap> B = Decode(Half);
  ASSERT_TRUE(B);
  EXPECT_EQ(PixelsARGB(*B)[0], Black);                     // the top row was stored last
  EXPECT_EQ(PixelsARGB(*B)[4], (TFColorA{64, 64, 64, 255}));
  // A palette cut off by the end of the stream raises the stream's read error.
  TBmpSpec Cut = BmpSpec(2, 1, 8);
  Cut.Palette = {1, 2};
  std::string Short = MakeBmp(Cut);
  Short.replace(2, 4, LE32(0));
  EXPECT_THROW(Decode(Short), EStreamReadError);
}

TEST(BmpLoader, StoresAndFailures) {
  TBmpSpec Spec = BmpSpec(3, 2, 24);
  Spec.Rows = std::string(24, '\x11');
  const std::string Bmp = MakeBmp(Spec);
  for (const char16_t* Name : {u"a.bmp", u"b.DIB", u""}) {
    TRef<TImage> Image = LoadImageFromBytes(TByteString::FromString(Bmp), Name);
    ASSERT_TRUE(Image) << ToUtf8(Name);
    EXPECT_EQ(Dims(Image->Params().Size), Dims(3, 2));
    EXPECT_EQ(Image->Params().PixelFormat, PixelFormatR8G8B8);
  }
  // Declining or raising inside: nil, the position restored, the stream not released.
  TBmpSpec Cut = BmpSpec(2, 1, 8);
  Cut.Palette = {1, 2};
  std::string Short = MakeBmp(Cut);
  Short.replace(2, 4, LE32(0));
  for (const std::string& Bytes : {"xyBM" + std::string(30, '\0'), "xy" + Short}) {
    TRef<TStringStream> S = StreamOf(Bytes);
    S->SetPosition(2);
    EXPECT_EQ(LoadBmp(S.Get(), u"x.bmp", true, nullptr), nullptr);
    EXPECT_EQ(S->GetPosition(), 2);
    EXPECT_EQ(S->RefCount(), 1);
  }
}
