// The PNG decoder and loader: every legal colour type and bit depth, interlaced or not,
// against the rules of the conversion; gamma, transparency, the decoder's errors with their
// texts, its leniencies, and the limits on what a file can make it allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/PartialStream.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/SysPngLoader.h"
#include "imaging/loaders/SysPngUtils.h"

namespace png_decoder_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// Builds small PNG files in memory and checks what the decoder and loader make of them. Pixel
// tests take a fixture image or hand-made samples through SimplePng or PngFile to LoadLevel0,
// which runs the loader and hands back a store with its level 0 bitmap; the expected colours are
// worked out from the samples, the palette or literals. Error tests go through DecodeError,
// straight to TPNGObject, because the loader answers a damaged file with nil and would hide the
// exception. Expected TFColorA values list blue first, then green, red and alpha, while PNG
// samples and palettes run red, green, blue.
std::string BE32(uint32_t V) {
  return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8), static_cast<char>(V)};
}

// A palette of N entries with distinct colours.
std::string PaletteData(int32_t N, uint32_t Seed) {
  // Seeded, so a failing run can be repeated with the same palette. N of 0 gives an empty string,
  // which is what the colour types without a palette ask for.
  std::mt19937 Random(Seed);
  std::string D;
  for (int32_t I = 0; I < N * 3; ++I) D += static_cast<char>(Random());
  return D;
}

// Level 0 of the PNG in Bytes, loaded as "t.png", in "A8R8G8B8".
struct TLoaded {
  TRef<TBitmapStore> Store;
  // Obtained from Store and kept beside it; stays null when loading gave no store. Pixel uses it
  // unchecked, so a test that may get no store has to check Store first.
  TBitmap* Bitmap = nullptr;
  // Reads a run of one pixel at level 0 through GetPixels32, so a test sees the same four channels
  // whether the bitmap is R8G8B8 or A8R8G8B8.
  TFColorA Pixel(int32_t X, int32_t Y) const {
    std::vector<TFColorA> Row(1);
    Bitmap->GetPixels32(Row, 0, X, Y, 1);
    return Row[0];
  }
};
TLoaded LoadLevel0(const std::string& Bytes) {
  TLoaded L;
  TRef<TStream> S = StreamOf(Bytes);
  // A refused file comes back as a null store, not as an exception, which is why the next line
  // tests for it before asking for a level.
  L.Store = LoadPng(S.Get(), u"t.png", false, nullptr);
  if (L.Store) L.Bitmap = L.Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  return L;
}

// Class name and message of what decoding Bytes raises; empty when nothing is raised.
std::pair<std::string, std::string> DecodeError(const std::string& Bytes) {
  TPNGObject Png;
  TRef<TStream> S = StreamOf(Bytes);
  // Just the Exception family is turned into a result; anything else thrown passes through and
  // fails the running test. The class name is returned beside the text because several cases check
  // the class alone.
  try {
    Png.LoadFromStream(S.Get());
  } catch (const Exception& E) {
    return {ToUtf8(E.ClassName()), E.what()};
  }
  return {};
}

// The grey level a sample of Depth bits shows as.
uint8_t GreyLevel(uint16_t V, int32_t Depth) {
  // Scales the largest sample to 255: at depth 4 a sample of 5 gives 5 * 255 / 15 = 85, and at
  // depth 1 a 1 gives 255. The divisors 1, 3 and 15 all divide 255, so nothing is lost. A 16-bit
  // sample is cut to its high byte, not rounded: 0x12FF gives 0x12.
  if (Depth < 8) return static_cast<uint8_t>(V * 255 / ((1 << Depth) - 1));
  return static_cast<uint8_t>(Depth == 16 ? V >> 8 : V);
}

}  // namespace

TEST(PngDecoder, EveryColorTypeAndDepthInterlacedOrNot) {
  // The fifteen pairs the PNG standard allows; run plain and interlaced they make thirty images.
  struct {
    int32_t ColorType, Depth;
  } const Combos[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {3, 1}, {3, 2}, {3, 4},
                      {3, 8}, {2, 8}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  uint32_t Seed = 1;
  for (const auto& C : Combos) {
    for (int32_t Interlace : {0, 1}) {
      SCOPED_TRACE("colour type " + std::to_string(C.ColorType) + ", depth " + std::to_string(C.Depth) +
                   ", interlace " + std::to_string(Interlace));
      // Raised before use, so all thirty images get different samples. The palette is drawn from
      // the same seed as its image.
      ++Seed;
      // 13 x 11 leaves every Adam7 pass a partial last column and row.
      const int32_t PaletteSize = C.ColorType == 3 ? 1 << C.Depth : 0;
      // At depths below 8 the rows also end inside a byte: 13 pixels of 1 bit fill one byte and 5
      // bits of the next, leaving 3 bits the decoder must not take for pixels. With 1 << Depth
      // palette entries no index can fall outside the palette.
      const TPngImage Image = RandomPngImage(13, 11, C.Depth, C.ColorType, Interlace, Seed, PaletteSize);
      const std::string Palette = PaletteData(PaletteSize, Seed);
      const TLoaded L = LoadLevel0(SimplePng(Image, C.ColorType == 3 ? std::vector{PngChunk("PLTE", Palette)}
                                                                     : std::vector<std::string>{}));
      ASSERT_TRUE(L.Store);
      // A palette image counts as having alpha even without a tRNS chunk, so it is expected in the
      // four-byte format with alpha 255.
      const bool Alpha = C.ColorType == 3 || C.ColorType == 4 || C.ColorType == 6;
      EXPECT_EQ(L.Store->Params().PixelFormat, Alpha ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
      ASSERT_EQ(Dims(L.Bitmap->Size()), Dims(13, 11));
      // Samples of 16 bits are expected as their high byte, the same cut GreyLevel makes.
      const int32_t Shift = C.Depth == 16 ? 8 : 0;
      for (int32_t Y = 0; Y < 11; ++Y) {
        for (int32_t X = 0; X < 13; ++X) {
          TFColorA Want{};
          switch (C.ColorType) {
            case 0: {
              const uint8_t G = GreyLevel(Image.Sample(X, Y, 0), C.Depth);
              Want = {G, G, G, 255};
              break;
            }
            case 3: {
              // Three bytes per entry, so index 2 starts at byte 6. The cast is needed because
              // plain char may be signed, and a byte such as 0xA0 would then come out negative.
              const auto* P = reinterpret_cast<const uint8_t*>(Palette.data()) + Image.Sample(X, Y, 0) * 3;
              Want = {P[2], P[1], P[0], 255};
              break;
            }
            case 4: {
              const uint8_t G = GreyLevel(Image.Sample(X, Y, 0), C.Depth);
              Want = {G, G, G, static_cast<uint8_t>(Image.Sample(X, Y, 1) >> Shift)};
              break;
            }
            default:
              // Colour types 2 and 6 share this branch. Sample channel 2 is blue and goes first;
              // channel 3 exists just for type 6, so type 2 takes a constant 255 instead of
              // reading it.
              Want = {static_cast<uint8_t>(Image.Sample(X, Y, 2) >> Shift),
                      static_cast<uint8_t>(Image.Sample(X, Y, 1) >> Shift),
                      static_cast<uint8_t>(Image.Sample(X, Y, 0) >> Shift),
                      static_cast<uint8_t>(C.ColorType == 6 ? Image.Sample(X, Y, 3) >> Shift : 255)};
          }
          // An assertion rather than an expectation: the test ends at the first wrong pixel
          // instead of reporting up to 143 of them for one image.
          ASSERT_EQ(L.Pixel(X, Y), Want) << "pixel " << X << "," << Y;
        }
      }
    }
  }
}

TEST(PngDecoder, GammaActsOnceOnColourAndPaletteAndNeverOnGrey) {
  // gAMA holds the gamma times 100000, so this is a gamma of 1. The exponent applied is 1 / (gamma
  // * 2.2).
  const std::string Gamma1 = PngChunk("gAMA", BE32(100000));  // exponent 1/2.2: 128 -> 186
  TPngImage Rgb{1, 1, 8, 2, 0, {128, 64, 255}};
  TLoaded L = LoadLevel0(SimplePng(Rgb, {Gamma1}));
  ASSERT_TRUE(L.Store);
  // Rounds to the nearest level, as the decoder must: 64 becomes 136 and 255 stays 255. The
  // literal 186 checked next guards this helper itself.
  const auto G = [](int V) { return static_cast<uint8_t>(std::lround(std::pow(V / 255.0, 1 / 2.2) * 255)); };
  EXPECT_EQ(G(128), 186);
  EXPECT_EQ(L.Pixel(0, 0), (TFColorA{G(255), G(64), 186, 255}));
  // Without gAMA the samples stay; a gAMA of 1/2.2 is the identity.
  EXPECT_EQ(LoadLevel0(SimplePng(Rgb)).Pixel(0, 0), (TFColorA{255, 64, 128, 255}));
  // 0.45455 * 2.2 is 1 to within rounding, so the exponent leaves all 8-bit levels where they
  // were.
  EXPECT_EQ(LoadLevel0(SimplePng(Rgb, {PngChunk("gAMA", BE32(45455))})).Pixel(0, 0), (TFColorA{255, 64, 128, 255}));
  // A palette entry is corrected once, when the palette is read.
  TPngImage Indexed{1, 1, 8, 3, 0, {0}};
  // A second correction on the way to the bitmap would turn 186 into 221, so the exact value shows
  // that it happens once. The gAMA chunk stands before PLTE because the entries are corrected as
  // they are read.
  L = LoadLevel0(SimplePng(Indexed, {Gamma1, PngChunk("PLTE", std::string("\x80\x80\x80", 3))}));
  EXPECT_EQ(L.Pixel(0, 0), (TFColorA{186, 186, 186, 255}));
  // Grey levels are not corrected.
  TPngImage Grey{1, 1, 8, 0, 0, {128}};
  EXPECT_EQ(LoadLevel0(SimplePng(Grey, {Gamma1})).Pixel(0, 0), (TFColorA{128, 128, 128, 255}));
}

TEST(PngDecoder, TransparencyChunks) {
  // Grey and RGB: the key colour becomes transparent, compared at the full sample depth.
  struct {
    const char* Name;
    TPngImage Image;
    // Two bytes per channel, high byte first, whatever the image's depth: 00 0A 00 14 00 1E is the
    // colour 10, 20, 30. Keys with zero bytes need an explicit length, or the string would end at
    // the first one. In the 16-bit cases both pixels shrink to the same 8-bit colour, so a
    // comparison made after the reduction would wrongly clear both.
    std::string Key;
    std::vector<uint8_t> Alpha;
  } const KeyCases[] = {
      {"rgb 8", {3, 1, 8, 2, 0, {10, 20, 30, 10, 20, 31, 0, 0, 0}}, std::string("\0\x0a\0\x14\0\x1e", 6), {0, 255, 255}},
      {"rgb 16: same high bytes, another low byte",
       {2, 1, 16, 2, 0, {0x1234, 0x5678, 0x9ABC, 0x1235, 0x5678, 0x9ABC}},
       "\x12\x34\x56\x78\x9a\xbc",
       {0, 255}},
      {"grey 4", {3, 1, 4, 0, 0, {5, 6, 5}}, std::string("\0\x05", 2), {0, 255, 0}},
      {"grey 16", {2, 1, 16, 0, 1, {0x0102, 0x0103}}, "\x01\x02", {0, 255}},
  };
  for (const auto& C : KeyCases) {
    SCOPED_TRACE(C.Name);
    const TLoaded L = LoadLevel0(SimplePng(C.Image, {PngChunk("tRNS", C.Key)}));
    ASSERT_TRUE(L.Store);
    // The same grey and RGB images without tRNS are loaded as R8G8B8; the chunk alone moves them
    // to the format with alpha.
    EXPECT_EQ(L.Store->Params().PixelFormat, PixelFormatA8R8G8B8);
    for (int32_t X = 0; X < C.Image.Width; ++X) EXPECT_EQ(L.Pixel(X, 0).A, C.Alpha[X]) << "pixel " << X;
  }
  // The colour of a keyed pixel stays.
  EXPECT_EQ(LoadLevel0(SimplePng(KeyCases[0].Image, {PngChunk("tRNS", KeyCases[0].Key)})).Pixel(0, 0),
            (TFColorA{30, 20, 10, 0}));

  // Palette: each entry's tRNS value is its alpha; the highest index with 0 is transparent
  // black; entries past the chunk are opaque.
  const std::string Plte = PngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0", 12));
  struct {
    std::string Trns;
    // In the second case indices 1 and 2 both have alpha 0. Index 2, the higher, loses its colour
    // and becomes 0, 0, 0, 0; index 1 keeps 0x60, 0x50, 0x40 under its zero alpha. Index 3 lies
    // past the three tRNS bytes and stays opaque.
    std::vector<TFColorA> Pixels;
  } const PaletteCases[] = {
      {std::string("\xff\x80", 2),
       {{0x30, 0x20, 0x10, 255}, {0x60, 0x50, 0x40, 128}, {0x90, 0x80, 0x70, 255}, {0xc0, 0xb0, 0xa0, 255}}},
      {std::string("\xff\0\0", 3),
       {{0x30, 0x20, 0x10, 255}, {0x60, 0x50, 0x40, 0}, {0, 0, 0, 0}, {0xc0, 0xb0, 0xa0, 255}}},
  };
  // Four 2-bit indices fill exactly one byte, and one row shows the whole palette in order.
  const TPngImage Indices{4, 1, 2, 3, 0, {0, 1, 2, 3}};
  for (const auto& C : PaletteCases) {
    const TLoaded L = LoadLevel0(SimplePng(Indices, {Plte, PngChunk("tRNS", C.Trns)}));
    ASSERT_TRUE(L.Store);
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(L.Pixel(X, 0), C.Pixels[X]) << "index " << X;
  }
}

TEST(PngDecoder, ErrorsCarryTheirClassAndText) {
  const TPngImage Image = RandomPngImage(4, 4, 8, 2, 0, 7);
  // A chunk string starts with 4 length bytes and 4 type bytes, so the header's 13 data bytes
  // begin at offset 8. The cases below reuse substr(8, 10), which is width, height, depth and
  // colour type, and append their own compression, filter and interlace bytes; substr(8, 12) keeps
  // all but the interlace byte.
  const std::string Ihdr = IhdrChunk(4, 4, 8, 2);
  const std::string Idat = PngChunk("IDAT", PngImageData(Image));
  const std::string Iend = PngChunk("IEND", "");
  const std::string Good = PngFile({Ihdr, Idat, Iend});
  // Eight signature bytes and the 25 bytes of IHDR put the IDAT chunk at 33. Cutting 2 bytes
  // further on leaves half of its length field; cutting 20 further on leaves its length, its type
  // and 12 bytes of data.
  const std::size_t IdatAt = 8 + Ihdr.size();
  const std::string Q = "\"Portable Network Graphics\"";
  struct {
    const char* Name;
    std::string Bytes;
    std::string Class;
    // Left empty where the class alone is checked, as for the file cut inside the image data.
    std::string Text;
  } const Cases[] = {
      {"signature", "\x89PNG\r\n\x1a\x0b" + Good.substr(8), "EPNGInvalidFileHeader",
       "The file being readed is not a valid " + Q +
           " image because it contains an invalid header. This file may be corruped, try obtaining it again."},
      {"first chunk not IHDR", PngFile({PngChunk("gAMA", BE32(45455)), Ihdr, Idat, Iend}), "EPNGIHDRNotFirst",
       "This " + Q + " image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)"},
      {"no IDAT", PngFile({Ihdr, Iend}), "EPNGNoImageData", "This " + Q + " image contains no data."},
      {"width 65536", PngFile({IhdrChunk(65536, 1, 8, 0), Idat, Iend}), "EPNGSizeExceeds",
       "This " + Q +
           " image is not supported because either it's width or height exceeds the maximum size, which is 65535 "
           "pixels length."},
      {"more pixels than a decoded image may have", PngFile({IhdrChunk(65535, 65535, 1, 0), Idat, Iend}),
       "EPNGSizeExceeds", ""},
      {"unknown critical chunk", PngFile({Ihdr, PngChunk("XYZW", "abc"), Idat, Iend}), "EPNGUnknownCriticalChunk",
       "This " + Q + " image contains an unknown critical part which could not be decoded."},
      {"cut inside a chunk length", Good.substr(0, IdatAt + 2), "EPngUnexpectedEnd",
       "This " + Q + " image is invalid because the decoder found an unexpected end of the file."},
      {"cut inside the image data", Good.substr(0, IdatAt + 20), "EStreamReadError", ""},
      {"bad deflate data", PngFile({Ihdr, PngChunk("IDAT", "\x78\x9c\xff\xff\xff\xff"), Iend}), "EPNGZLIBError",
       "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error"},
      {"image data broken off by another chunk",
       PngFile({Ihdr, PngChunk("IDAT", PngImageData(Image).substr(0, 10)), PngChunk("tEXt", "a\0b"), Iend}),
       "EPNGMissingMultipleIDAT", "This " + Q + " image is invalid because it has missing image parts."},
      {"header too short", PngFile({PngChunk("IHDR", std::string(12, '\1')), Idat, Iend}), "EPngInvalidIHDR",
       "The " + Q + " image could not be loaded because one of its main piece of data (ihdr) might be corrupted"},
      {"depth the colour type does not have", PngFile({IhdrChunk(4, 4, 4, 2), Idat, Iend}), "EPngInvalidIHDR", ""},
      {"compression method 1", PngFile({PngChunk("IHDR", Ihdr.substr(8, 10) + std::string("\1\0\0", 3)), Idat, Iend}),
       "EPNGUnknownCompression",
       "This " + Q + " image is encoded with an unknown compression scheme which could not be decoded."},
      {"interlace method 2", PngFile({PngChunk("IHDR", Ihdr.substr(8, 12) + "\2"), Idat, Iend}),
       "EPNGUnknownInterlace", "This " + Q + " image uses an unknown interlace scheme which could not be decoded."},
      {"palette of 4 bytes", PngFile({Ihdr, PngChunk("PLTE", "abcd"), Idat, Iend}), "EPNGInvalidPalette",
       "The " + Q + " image contains an invalid palette."},
      {"tRNS of 257 bytes", PngFile({Ihdr, PngChunk("tRNS", std::string(257, 'x')), Idat, Iend}),
       "EPNGInvalidPalette", ""},
      // 20000 x 10000 pixels of 3 bytes cannot come out of a few hundred bytes.
      {"image data that cannot fill the image", PngFile({IhdrChunk(20000, 10000, 8, 2), Idat, Iend}),
       "EPngUnexpectedEnd", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [Class, Text] = DecodeError(C.Bytes);
    EXPECT_EQ(Class, C.Class);
    if (!C.Text.empty()) {
      EXPECT_EQ(Text, C.Text);
    }
  }
  // These two classes do not come up in the table, so their default texts are read from objects
  // made here.
  EXPECT_EQ(ToUtf8(EPngError().Message()), "There is no such palette entry.");
  EXPECT_EQ(ToUtf8(EPNGHeaderNotPresent().Message()),
            "This operation is not valid because the current image contains no valid header.");
  // An object that has loaded nothing has no header to return, and asking for it raises.
  EXPECT_THROW(TPNGObject().Header(), EPNGHeaderNotPresent);
  // The unaltered file decodes, so the failures above come from the change each case makes to it.
  EXPECT_EQ(DecodeError(Good), (std::pair<std::string, std::string>{}));
}

TEST(PngDecoder, Leniencies) {
  const TPngImage Image = RandomPngImage(9, 7, 8, 6, 0, 11);
  const std::string Data = PngImageData(Image);
  const std::string Ihdr = IhdrChunk(9, 7, 8, 6);
  const std::string Iend = PngChunk("IEND", "");
  // Compares red and alpha only, directly, since the samples are 8 bits deep. A refused file gives
  // false instead of a crash, so the loop below can name the case.
  auto SameAsImage = [&](const std::string& Bytes) {
    const TLoaded L = LoadLevel0(Bytes);
    if (!L.Store) return false;
    for (int32_t Y = 0; Y < 7; ++Y)
      for (int32_t X = 0; X < 9; ++X)
        if (L.Pixel(X, Y).A != Image.Sample(X, Y, 3) || L.Pixel(X, Y).R != Image.Sample(X, Y, 0)) return false;
    return true;
  };
  struct {
    const char* Name;
    std::string Bytes;
  } const Cases[] = {
      {"wrong CRCs", PngFile({PngChunk("IHDR", Ihdr.substr(8, 13), true), PngChunk("IDAT", Data, true), Iend})},
      {"image data over several chunks, one of them empty",
       PngFile({Ihdr, PngChunk("IDAT", Data.substr(0, 5)), PngChunk("IDAT", ""), PngChunk("IDAT", Data.substr(5, 1)),
                PngChunk("IDAT", Data.substr(6)), Iend})},
      {"a second run of IDAT chunks",
       PngFile({Ihdr, PngChunk("IDAT", Data), PngChunk("tEXt", "k\0v"), PngChunk("IDAT", "garbage"), Iend})},
      {"ancillary and skipped chunks", PngFile({Ihdr, PngChunk("cHRM", std::string(32, '\0')), PngChunk("abCD", "x"),
                                                PngChunk("IDAT", Data), Iend})},
  };
  // The second run of IDAT is passed over because the first already held the complete data. Data
  // that is incomplete when another chunk interrupts it raises EPNGMissingMultipleIDAT instead, as
  // the error test shows.
  for (const auto& C : Cases) EXPECT_TRUE(SameAsImage(C.Bytes)) << C.Name;

  // cHRM is not kept; an unknown ancillary chunk is, as a plain chunk.
  TPNGObject Png;
  Png.LoadFromStream(StreamOf(Cases[3].Bytes).Get());
  // The file has five chunks; without cHRM four remain, which moves abCD up to index 1, right
  // after IHDR.
  EXPECT_EQ(Png.ChunkCount(), 4);
  EXPECT_EQ(Png.Chunk(1)->Name(), "abCD");
  // An index one past the end answers null and does not raise.
  EXPECT_EQ(Png.Chunk(4), nullptr);

  // A 1 x 1 interlaced image decodes from the first pass alone.
  const TPngImage One{1, 1, 8, 2, 1, {1, 2, 3}};
  // For a single pixel, passes 2 to 7 have no columns or no rows, and a decoder must skip them
  // without expecting filter bytes.
  EXPECT_EQ(LoadLevel0(SimplePng(One)).Pixel(0, 0), (TFColorA{3, 2, 1, 255}));

  // Image data that ends early leaves the rows it did not reach zero.
  const std::string Half = Deflate(PngFilteredRows(Image).substr(0, 3 * (9 * 4 + 1)));
  // A complete deflate stream that is merely short: 3 rows of 1 filter byte and 36 sample bytes,
  // 111 of the 259 bytes the image needs. Row 2 is therefore the last one reached.
  const TLoaded L = LoadLevel0(PngFile({Ihdr, PngChunk("IDAT", Half), Iend}));
  ASSERT_TRUE(L.Store);
  EXPECT_EQ(L.Pixel(4, 2).A, Image.Sample(4, 2, 3));
  for (int32_t Y = 3; Y < 7; ++Y) EXPECT_EQ(L.Pixel(5, Y), (TFColorA{0, 0, 0, 0}));

  // 65535 pixels wide is allowed.
  const TPngImage Wide = RandomPngImage(65535, 1, 1, 0, 0, 3);
  // The largest width accepted; 65536 is refused in the error test. One bit per pixel keeps the
  // row at 8192 bytes.
  EXPECT_EQ(DecodeError(SimplePng(Wide)), (std::pair<std::string, std::string>{}));
}

TEST(PngDecoder, TextChunks) {
  // zTXt keeps its keyword but is never inflated, however much its text would make.
  const std::string Bomb = Deflate(std::string(8 << 20, 'a'));
  TPNGObject Png;
  Png.LoadFromStream(StreamOf(SimplePng(TPngImage{1, 1, 8, 0, 0, {0}},
                                        {PngChunk("zTXt", std::string("Comment\0\0", 9) + Bomb),
                                         PngChunk("tEXt", std::string("Title\0Night", 11)),
                                         PngChunk("tIME", std::string("\x07\xe8\x02\x1d\x0c\x22\x38", 7))}))
                         .Get());
  const auto* Z = Png.FindChunk<TChunkzTXt>();
  ASSERT_TRUE(Z);
  EXPECT_EQ(Z->Keyword, "Comment");
  EXPECT_EQ(Z->Text, "");
  const auto* T = Png.FindChunk<TChunktEXt>();  // the first of the class or a class derived from it
  // The zTXt chunk comes first in the file and its class derives from the tEXt one, so a search
  // for the base class stops there and does not reach the plain tEXt chunk behind it.
  EXPECT_EQ(T, Z);
  const auto* Time = Png.FindChunk<TChunktIME>();
  ASSERT_TRUE(Time);
  // The year is two bytes, high byte first: 0x07E8 is 2024. The seconds are the last of the seven
  // bytes.
  EXPECT_EQ(Time->Year, 2024);
  EXPECT_EQ(Time->Second, 0x38);

  // tEXt: keyword up to the first zero byte, the rest text; 2 bytes or fewer are not read.
  struct {
    const char* Name;
    std::string Data;
    // Both stay empty for the two-byte chunk, yet the chunk object must still exist, as the
    // assertion in the loop requires.
    std::string Keyword, Text;
  } const Texts[] = {
      {"keyword and text", std::string("Title\0Night", 11), "Title", "Night"},
      {"a zero inside the text", std::string("k\0a\0b", 5), "k", std::string("a\0b", 3)},
      {"no zero byte: all keyword", "Author", "Author", ""},
      {"an empty text", std::string("key\0", 4), "key", ""},
      {"two bytes", std::string("a\0", 2), "", ""},
  };
  for (const auto& C : Texts) {
    SCOPED_TRACE(C.Name);
    // A fresh object for each case, so FindChunk cannot meet the text chunk of an earlier one.
    TPNGObject Text;
    Text.LoadFromStream(StreamOf(SimplePng(TPngImage{1, 1, 8, 0, 0, {0}}, {PngChunk("tEXt", C.Data)})).Get());
    const auto* T = Text.FindChunk<TChunktEXt>();
    ASSERT_TRUE(T);
    EXPECT_EQ(T->Keyword, C.Keyword);
    EXPECT_EQ(T->Text, C.Text);
  }
}

TEST(PngLoader, PaletteImagesTakeTheLastPaletteAndTransparencyOfTheFile) {
  // The indices go into the bitmap as the data is read; their colours are the ones known
  // when the file ends, as when the image buffer is converted afterwards.
  const TPngImage Indices{3, 1, 8, 3, 0, {0, 1, 2}};
  const std::string Ihdr = IhdrChunk(3, 1, 8, 3);
  const std::string Idat = PngChunk("IDAT", Deflate(PngFilteredRows(Indices)));
  const std::string Iend = PngChunk("IEND", "");
  const std::string Plte = PngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));
  struct {
    const char* Name;
    std::string Bytes;
    // In the second case the two tRNS bytes give entry 0 alpha 0x80 and make entry 1, the highest
    // with 0, transparent black; entry 2 has no byte and stays opaque. The third case has PLTE
    // after IDAT, against the order of the PNG standard, and must still get its colours.
    TFColorA Want[3];
  } const Cases[] = {
      {"palette before the data", PngFile({Ihdr, Plte, Idat, Iend}),
       {{0x30, 0x20, 0x10, 255}, {0x60, 0x50, 0x40, 255}, {0x90, 0x80, 0x70, 255}}},
      {"transparency after the data", PngFile({Ihdr, Plte, Idat, PngChunk("tRNS", std::string("\x80\x00", 2)), Iend}),
       {{0x30, 0x20, 0x10, 0x80}, {0, 0, 0, 0}, {0x90, 0x80, 0x70, 255}}},
      {"palette only after the data", PngFile({Ihdr, Idat, Plte, Iend}),
       {{0x30, 0x20, 0x10, 255}, {0x60, 0x50, 0x40, 255}, {0x90, 0x80, 0x70, 255}}},
  };
  for (const auto& C : Cases) {
    const TLoaded L = LoadLevel0(C.Bytes);
    ASSERT_TRUE(L.Store) << C.Name;
    for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(L.Pixel(X, 0), C.Want[X]) << C.Name << ", pixel " << X;
  }
}

TEST(PngLoader, ConversionFailuresGiveAnEmptyLevel) {
  // A palette image without a palette fails its conversion (the decoded image is dropped);
  // one with an index past its palette raises in it (the decoded image stays).
  const TPngImage Indices{2, 1, 8, 3, 0, {0, 5}};
  struct {
    std::string Bytes;
    // Whether the store still holds the decoded image after level 0 was asked for.
    bool Kept;
  } const Cases[] = {{SimplePng(Indices), false},
                     {SimplePng(Indices, {PngChunk("PLTE", std::string("\1\2\3\4\5\6", 6))}), true}};
  for (const auto& C : Cases) {
    const TLoaded L = LoadLevel0(C.Bytes);
    ASSERT_TRUE(L.Store);
    EXPECT_EQ(Dims(L.Bitmap->Size()), Dims(2, 1));
    // Pixel 0 has index 0, which is valid in the second file, and still comes out zero: a failed
    // conversion leaves the whole level empty, not just the bad pixel. The bitmap keeps the
    // image's size.
    EXPECT_EQ(L.Pixel(0, 0), (TFColorA{0, 0, 0, 0}));
    EXPECT_EQ(static_cast<TPngBitmapStore*>(L.Store.Get())->Png() != nullptr, C.Kept);
  }
}

TEST(PngLoader, LoadsThroughTheRegistryAndRestoresThePositionOnFailure) {
  const TPngImage Image = RandomPngImage(5, 4, 8, 6, 1, 21);
  const std::string Png = SimplePng(Image);
  // Under a ".bmp" name too.
  for (const char16_t* Name : {u"a.png", u"shot.bmp", u"noext"}) {
    // The format is recognised from the bytes, so a misleading extension or none must not matter.
    TRef<TImage> Loaded = LoadImageFromBytes(TByteString::FromString(Png), Name);
    ASSERT_TRUE(Loaded) << ToUtf8(Name);
    EXPECT_EQ(Dims(Loaded->Params().Size), Dims(5, 4));
  }
  // A damaged file: nil, the stream where it was and still the caller's.
  TRef<TStringStream> S = StreamOf("prefix" + Png.substr(0, 40));
  // Starting behind the prefix tells a restored position from a plain rewind to 0.
  S->SetPosition(6);
  EXPECT_EQ(LoadPng(S.Get(), u"x.png", true, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 6);
  // One reference, the test's own, shows the failed load kept none.
  EXPECT_EQ(S->RefCount(), 1);
  // A width of 0 loads nothing.
  EXPECT_EQ(LoadPng(StreamOf(PngFile({IhdrChunk(0, 3, 8, 0), PngChunk("IDAT", Deflate("")), PngChunk("IEND", "")}))
                        .Get(),
                    u"x.png", false, nullptr),
            nullptr);

  // Level 1 asked first: level 0 is decoded, then halved.
  TRef<TStream> S2 = StreamOf(Png);
  TRef<TBitmapStore> Store = LoadPng(S2.Get(), u"x.png", false, nullptr);
  ASSERT_TRUE(Store);
  TBitmap* Level1 = Store->GetLevelBitmap(1, nullptr, nullptr);
  // Halving rounds up: 5 x 4 becomes 3 x 2.
  EXPECT_EQ(Dims(Level1->Size()), Dims(3, 2));
  // After a successful conversion the store has let go of the decoded image, unlike the case of an
  // index past the palette.
  EXPECT_EQ(static_cast<TPngBitmapStore*>(Store.Get())->Png(), nullptr);
}

TEST(PngLoader, EmbeddedColourProfiles) {
  const TPngImage Image{1, 1, 8, 0, 0, {0}};
  const std::string Profile = "profile bytes " + std::string(300, 'p');
  // Lays out the chunk as name, zero byte, method byte, compressed data. The zero is added as a
  // string of length 1 because a literal would lose it.
  auto Iccp = [](const std::string& Name, char Method, const std::string& Compressed) {
    return PngChunk("iCCP", Name + std::string(1, '\0') + std::string(1, Method) + Compressed);
  };
  struct {
    const char* Name;
    std::vector<std::string> Chunks;
    // The inflated bytes expected; empty stands for no usable profile. The oversized case is one
    // byte over 16 MiB.
    std::string Want;
  } const Cases[] = {
      {"one profile", {Iccp("Mine", 0, Deflate(Profile))}, Profile},
      {"the first of two", {Iccp("A", 0, Deflate(Profile)), Iccp("B", 0, Deflate("other"))}, Profile},
      {"compression method 1", {Iccp("A", 1, Deflate(Profile))}, ""},
      {"damaged data", {Iccp("A", 0, "\x78\x9c\xff")}, ""},
      {"more than 16 MiB inflated", {Iccp("Big", 0, Deflate(std::string((16 << 20) + 1, 'x')))}, ""},
      {"no profile", {}, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Bytes = SimplePng(Image, C.Chunks);
    const std::vector<uint8_t> Got = ReadPngICCBytes(StreamOf(Bytes).Get());
    EXPECT_EQ(std::string(Got.begin(), Got.end()), C.Want);
    TRef<TStream> S = StreamOf(Bytes);
    TRef<TBitmapStore> Store = LoadPng(S.Get(), u"p.png", false, nullptr);
    // A damaged, oversized or unknown profile costs the image its profile but not its pixels: the
    // store is still expected.
    ASSERT_TRUE(Store);
    EXPECT_EQ(Store->ColorProfile() != nullptr, !C.Want.empty());
    if (Store->ColorProfile()) {
      // The profile is named after the file, not after the name stored in the chunk.
      EXPECT_EQ(Store->ColorProfile()->Name(), u"p.png");
    }
  }
  // A profile after the image data counts too, and the loader leaves the stream after the file.
  const std::string Late = PngFile({IhdrChunk(1, 1, 8, 0), PngChunk("IDAT", PngImageData(Image)),
                                    Iccp("Late", 0, Deflate(Profile)), PngChunk("IEND", "")});
  const std::vector<uint8_t> Got = ReadPngICCBytes(StreamOf(Late).Get());
  EXPECT_EQ(std::string(Got.begin(), Got.end()), Profile);
  TRef<TStream> S = StreamOf(Late + "tail");
  TRef<TBitmapStore> Store = LoadPng(S.Get(), u"p.png", false, nullptr);
  ASSERT_TRUE(Store);
  EXPECT_TRUE(Store->ColorProfile());
  // The position stops right after IEND, before the four bytes of tail, so a caller can go on
  // reading what follows the image.
  EXPECT_EQ(S->GetPosition(), static_cast<int64_t>(Late.size()));
}
}  // namespace png_decoder_test
