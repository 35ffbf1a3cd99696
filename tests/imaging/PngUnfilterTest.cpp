// The PNG decoder's fast paths against its plain ones: the vectorised row unfilters against
// the byte-by-byte routines, and images decoded by the loader straight into their bitmap
// against the same images decoded into the decoder's buffer and converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/PartialStream.h"
#include "imaging/BlockBitmap.h"
#include "imaging/loaders/PngUnfilter.h"
#include "imaging/loaders/SysPngLoader.h"
#include "imaging/loaders/SysPngUtils.h"

namespace png_unfilter_test {  // own scope: other files of the unity batch use the same helper names

std::vector<uint8_t> RandomBytes(std::mt19937& Random, int32_t N) {
  std::vector<uint8_t> V(static_cast<std::size_t>(N));
  for (uint8_t& B : V) B = static_cast<uint8_t>(Random());
  return V;
}

TEST(PngUnfilter, FastRoutinesEqualThePlainOnes) {
  std::mt19937 Random(36);
  for (int32_t Bpp : {1, 2, 3, 4, 6, 8}) {
    const TPngUnfilter Fast = PngUnfilterFor(Bpp);
    const TPngUnfilter Plain = PngScalarUnfilterFor(Bpp);
    // Rows of one pixel, shorter than a vector, of a vector and a bit, and long ones.
    for (int32_t Pixels : {1, 2, 3, 5, 7, 16, 17, 33, 100, 1001}) {
      const int32_t Len = Pixels * Bpp;
      for (uint8_t Filter = 0; Filter <= 5; ++Filter) {
        for (bool FirstRow : {true, false}) {
          SCOPED_TRACE(testing::Message() << "bpp " << Bpp << ", " << Pixels << " pixels, filter " << int(Filter)
                                          << (FirstRow ? ", first row" : ""));
          // Extremes as well as noise, so that sums wrap and Paeth's ties come up.
          std::vector<uint8_t> Row = RandomBytes(Random, Len);
          std::vector<uint8_t> Prev = FirstRow ? std::vector<uint8_t>(Len) : RandomBytes(Random, Len);
          for (int32_t I = 0; I < Len; I += 7) Row[I] = I % 2 ? 255 : 0;
          for (int32_t I = 3; I < Len && !FirstRow; I += 11) Prev[I] = Prev[I - 3];
          std::vector<uint8_t> Want = Row;
          Plain(Filter, Want.data(), Prev.data(), Len);
          Fast(Filter, Row.data(), Prev.data(), Len);
          ASSERT_EQ(Row, Want);
        }
      }
    }
  }
}

// Level 0 of Bytes through the loader, which decodes images into the bitmap itself; and the
// same file decoded into the decoder's buffer, converted by PngToBitmap.
struct TBothWays {
  TRef<TBitmapStore> Store;
  TSysBitmap* Direct = nullptr;
  TRef<TSysBitmap> Converted;
};

TBothWays DecodeBothWays(const std::string& Bytes) {
  TBothWays R;
  R.Store = LoadPng(StreamOf(Bytes).Get(), u"both.png", false, nullptr);
  if (!R.Store) return R;
  R.Direct = dynamic_cast<TSysBitmap*>(R.Store->GetLevelBitmap(0, nullptr, nullptr));
  TPNGObject Png;
  Png.LoadFromStream(StreamOf(Bytes).Get());
  R.Converted = CreateSysBitmap(Png.Width(), Png.Height(), PngPixelFormat(Png));
  if (!PngToBitmap(Png, R.Converted.Get())) R.Converted = nullptr;
  return R;
}

void ExpectSamePixels(const TBothWays& R) {
  ASSERT_TRUE(R.Direct);
  ASSERT_TRUE(R.Converted);
  ASSERT_EQ(R.Direct->PixelFormat(), R.Converted->PixelFormat());
  ASSERT_EQ(R.Direct->Width(), R.Converted->Width());
  ASSERT_EQ(R.Direct->Height(), R.Converted->Height());
  const std::size_t RowBytes = static_cast<std::size_t>(R.Direct->Width()) * R.Direct->GetBytesPerPixel();
  for (int32_t Y = 0; Y < R.Direct->Height(); ++Y)
    ASSERT_EQ(std::vector<uint8_t>(R.Direct->ScanLine(Y), R.Direct->ScanLine(Y) + RowBytes),
              std::vector<uint8_t>(R.Converted->ScanLine(Y), R.Converted->ScanLine(Y) + RowBytes))
        << "row " << Y;
}

TEST(PngUnfilter, DecodingIntoTheBitmapEqualsConvertingTheBuffer) {
  struct TKind {
    int32_t ColorType, Depth;
  };
  const TKind Kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {4, 8},
                         {4, 16}, {6, 8}, {6, 16}, {3, 1}, {3, 2}, {3, 4}, {3, 8}};
  uint32_t Seed = 1;
  for (const TKind& K : Kinds) {
    for (int32_t Interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "colour type " << K.ColorType << ", depth " << K.Depth
                                      << (Interlace ? ", interlaced" : ""));
      // Palette images use every index their depth allows but the last (fewer than 2 bits:
      // all), and carry their palette before the data.
      const int32_t Entries = K.ColorType == 3 ? std::max(2, (1 << K.Depth) - 1) : 0;
      const TPngImage Image = RandomPngImage(37, 21, K.Depth, K.ColorType, Interlace, ++Seed, Entries);
      std::string Palette;
      for (int32_t I = 0; I < Entries * 3; ++I) Palette += static_cast<char>(I * 37 + 11);
      const std::string Plte = K.ColorType == 3 ? PngChunk("PLTE", Palette) : std::string();
      // Plain; with a gamma; with a key colour (grey and RGB) or palette transparency; and cut
      // inside the image data, where the rows not reached stay zero (index 0).
      std::vector<std::string> Files = {SimplePng(Image, {Plte}),
                                        SimplePng(Image, {PngChunk("gAMA", std::string("\0\0\xAF\xC8", 4)), Plte})};
      if (K.ColorType == 3) Files.push_back(SimplePng(Image, {Plte, PngChunk("tRNS", std::string("\x80\0\xFF", 3))}));
      if (K.ColorType == 0 || K.ColorType == 2) {
        std::string Key;
        for (int32_t C = 0; C < (K.ColorType == 0 ? 1 : 3); ++C) {
          const uint16_t S = Image.Sample(3, 2, C);
          Key += static_cast<char>(S >> 8);
          Key += static_cast<char>(S);
        }
        Files.push_back(SimplePng(Image, {PngChunk("tRNS", Key)}));
      }
      const std::string Rows = PngFilteredRows(Image);
      Files.push_back(PngFile({IhdrChunk(37, 21, K.Depth, K.ColorType, Interlace), Plte,
                               PngChunk("IDAT", Deflate(Rows.substr(0, Rows.size() * 2 / 3))), PngChunk("IEND", "")}));
      for (const std::string& File : Files) ExpectSamePixels(DecodeBothWays(File));
    }
  }
}

TEST(PngUnfilter, CutImageDataLeavesTheRowsNotReachedZero) {
  const TPngImage Image = RandomPngImage(40, 10, 8, 2, 0, 5);
  const std::string Rows = PngFilteredRows(Image);
  const std::string Cut = PngFile({IhdrChunk(40, 10, 8, 2, 0), PngChunk("IDAT", Deflate(Rows.substr(0, 4 * (40 * 3 + 1)))),
                                   PngChunk("IEND", "")});
  const TBothWays R = DecodeBothWays(Cut);
  ASSERT_TRUE(R.Direct);
  for (int32_t Y = 0; Y < 10; ++Y) {
    const uint8_t* Row = R.Direct->ScanLine(Y);
    bool AllZero = true;
    for (int32_t X = 0; X < 40 * 3; ++X) AllZero = AllZero && Row[X] == 0;
    EXPECT_EQ(AllZero, Y >= 4) << "row " << Y;
  }
}

// Bitmaps of several MiB lie on memory mapped for them alone (huge pages): decoded there, RGB
// and RGBA, interlaced or not, whole or cut inside the image data, the pixels are those of
// the decoder's buffer and the rows not reached stay zero.
TEST(PngUnfilter, LargeImagesOnPagesOfTheirOwnDecodeAsTheBuffer) {
  constexpr int32_t Width = 1400, Height = 1000;  // 4.2 and 5.6 MB of rows
  for (const int32_t ColorType : {6, 2}) {
    for (const int32_t Interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "colour type " << ColorType << (Interlace ? ", interlaced" : ""));
      const TPngImage Image = RandomPngImage(Width, Height, 8, ColorType, Interlace, 77 + ColorType);
      ExpectSamePixels(DecodeBothWays(SimplePng(Image)));
      if (Interlace) continue;
      const std::string Rows = PngFilteredRows(Image);
      const int32_t Reached = Height * 3 / 5;
      const std::size_t RowBytes = static_cast<std::size_t>(Width) * (ColorType == 6 ? 4 : 3) + 1;
      const TBothWays Cut = DecodeBothWays(PngFile({IhdrChunk(Width, Height, 8, ColorType, 0),
                                                    PngChunk("IDAT", Deflate(Rows.substr(0, Reached * RowBytes))),
                                                    PngChunk("IEND", "")}));
      ExpectSamePixels(Cut);
      ASSERT_TRUE(Cut.Direct);
      for (int32_t Y = Reached - 2; Y < Height; Y += 97) {
        bool Zero = true;
        const uint8_t* Row = Cut.Direct->ScanLine(Y);
        for (int32_t X = 0; X < Width * Cut.Direct->GetBytesPerPixel(); ++X) Zero = Zero && Row[X] == 0;
        EXPECT_EQ(Zero, Y >= Reached) << "row " << Y;
      }
    }
  }
}

// Bytes through the loader, read from a window of a larger stream (the image data then comes
// in pieces, not in place); nil when the loader refuses the file.
TRef<TBitmapStore> LoadThroughWindow(const std::string& Bytes) {
  const TRef<TStringStream> Source = StreamOf("lead" + Bytes);
  const TRef<TPartialStream> Window = MakeRef<TPartialStream>(Source.Get(), 4, static_cast<int64_t>(Bytes.size()), false);
  return LoadPng(Window.Get(), u"window.png", false, nullptr);
}

bool RowIsZero(const TSysBitmap& Bitmap, int32_t Y) {
  const uint8_t* Row = Bitmap.ScanLine(Y);
  return std::all_of(Row, Row + Bitmap.Width() * Bitmap.GetBytesPerPixel(), [](uint8_t B) { return B == 0; });
}

// A stream of known size holds the whole image data, which is then inflated in one call
// unless it is damaged or unusual (or spread over chunks and not small): whichever way, the
// pixels are those of the decoder reading the data as it streams, and the rows the data does
// not reach stay zero. Noise hardly compresses; flat panels compress to little.
TEST(PngUnfilter, ImageDataHeldWholeDecodesAsStreamedWhateverItsState) {
  for (const bool Panels : {false, true})
  for (const int32_t ColorType : {2, 6, 0, 3}) {
    const int32_t W = ColorType == 6 ? 37 : 40, H = Panels ? 60 : 12;
    TPngImage Image = RandomPngImage(W, H, 8, ColorType, 0, 11 + ColorType, ColorType == 3 ? 200 : 256);
    if (Panels)
      for (std::size_t I = 0; I < Image.Samples.size(); ++I)
        Image.Samples[I] = static_cast<uint16_t>((I / Image.Channels() % W / 8 * 37 + I / Image.Channels() / W / 5 * 11 + I % Image.Channels() * 50 + 1) % 200);
    const std::string Rows = PngFilteredRows(Image);
    const std::size_t RowBytes = Rows.size() / H;
    const std::string Data = Deflate(Rows);
    std::string Palette;
    for (int32_t I = 0; I < 600; ++I) Palette += static_cast<char>(I * 13 + 5);
    const std::string Head = PngFile({IhdrChunk(W, H, 8, ColorType, 0), ColorType == 3 ? PngChunk("PLTE", Palette) : ""});
    const auto File = [&](const std::vector<std::string>& DataChunks) {
      std::string F = Head;
      for (const std::string& D : DataChunks) F += PngChunk("IDAT", D);
      return F + PngChunk("IEND", "");
    };
    std::vector<std::string> Pieces;
    for (std::size_t At = 0; At < Data.size(); At += 7) Pieces.push_back(Data.substr(At, 7));
    std::string BadAdler = Data;
    BadAdler.back() = static_cast<char>(BadAdler.back() ^ 0x5A);
    const std::string Whole = File({Data});
    struct TCase {
      const char* Name;
      std::string Bytes;
      bool LastRowReached;
    };
    const TCase Cases[] = {
        {"one chunk", Whole, true},
        {"many small chunks", File(Pieces), true},
        {"empty chunks around the data", File({"", Data, ""}), true},
        {"Adler-32 wrong", File({BadAdler}), true},
        {"a 1 KiB window", File({Deflate(Rows, 10)}), true},
        {"more data than rows", File({Deflate(Rows + std::string(RowBytes, '\x01'))}), true},
        {"deflate data cut", File({Data.substr(0, Data.size() / 2)}), false},
        {"deflate data ending early", File({Deflate(Rows.substr(0, RowBytes * 5))}), false},
        {"file cut inside the data", Whole.substr(0, Head.size() + 8 + Data.size() / 2), false},
        {"file cut before the CRC", Whole.substr(0, Head.size() + 8 + Data.size()), true},
    };
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << (Panels ? "panels" : "noise") << ", colour type " << ColorType << ", " << C.Name);
      // The streaming decoder may refuse a file: then the loader refuses it too.
      bool Streamed = true;
      try {
        TPNGObject Png;
        Png.LoadFromStream(StreamOf(C.Bytes).Get());
      } catch (...) {
        Streamed = false;
      }
      const TRef<TBitmapStore> Windowed = LoadThroughWindow(C.Bytes);
      if (!Streamed) {
        EXPECT_FALSE(LoadPng(StreamOf(C.Bytes).Get(), u"refused.png", false, nullptr));
        EXPECT_FALSE(Windowed);
        continue;
      }
      const TBothWays R = DecodeBothWays(C.Bytes);
      ExpectSamePixels(R);
      ASSERT_TRUE(Windowed);
      auto* Level0 = dynamic_cast<TSysBitmap*>(Windowed->GetLevelBitmap(0, nullptr, nullptr));
      ASSERT_TRUE(Level0);
      for (int32_t Y = 0; Y < H; ++Y)
        ASSERT_EQ(0, std::memcmp(Level0->ScanLine(Y), R.Direct->ScanLine(Y), static_cast<std::size_t>(W) * R.Direct->GetBytesPerPixel()))
            << "row " << Y;
      // (A palette image's rows not reached hold index 0, a colour.)
      if (ColorType == 3) continue;
      EXPECT_FALSE(RowIsZero(*R.Direct, 0));
      EXPECT_EQ(RowIsZero(*R.Direct, H - 1), !C.LastRowReached);
    }
  }
}

// A palette image of Width x Height indices of Depth bits (random below Entries), each row
// unfiltered, the bits of a packed row past its last pixel set; a palette of Entries
// colours; BadAt (if not negative): the pixel, counted over the whole image, whose index is
// Entries, past the palette.
std::string PaletteFile(int32_t Width, int32_t Height, int32_t Depth, int32_t Entries, int32_t BadAt, std::mt19937& Random) {
  const int32_t RowBytes = (Width * Depth + 7) / 8;
  std::string Rows;
  for (int32_t Y = 0; Y < Height; ++Y) {
    std::string Row(static_cast<std::size_t>(RowBytes), '\0');
    for (int32_t X = 0; X < Width; ++X) {
      const uint32_t Index = Y * Width + X == BadAt ? static_cast<uint32_t>(Entries) : Random() % Entries;
      const int32_t Bit = X * Depth;
      Row[Bit / 8] = static_cast<char>(Row[Bit / 8] | (Index << (8 - Depth - Bit % 8)));
    }
    if (const int32_t Used = Width * Depth % 8) Row.back() = static_cast<char>(Row.back() | (0xFF >> Used));
    Rows += '\0' + Row;
  }
  std::string Palette;
  for (int32_t I = 0; I < Entries * 3; ++I) Palette += static_cast<char>(Random());
  return PngFile({IhdrChunk(Width, Height, Depth, 3, 0), PngChunk("PLTE", Palette), PngChunk("IDAT", Deflate(Rows)),
                  PngChunk("IEND", "")});
}

// Palette rows turned into colours in place (byte indices in groups of sixteen, packed ones a
// byte at a time) against the conversion of the decoder's buffer, pixel by pixel: every depth,
// widths around the group sizes, palettes of every entry or of fewer (the indices are then
// checked before any row changes: one past the palette, first or last, leaves the level
// empty and the decoded image to the store), packed rows with bits set past their last pixel.
TEST(PngUnfilter, PaletteRowsExpandedInPlaceEqualTheConvertedBuffer) {
  std::mt19937 Random(36);
  for (const int32_t Depth : {1, 2, 4, 8}) {
    for (const int32_t Width : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 47, 64}) {
      for (const bool Full : {true, false}) {
        SCOPED_TRACE(testing::Message() << "depth " << Depth << ", width " << Width << (Full ? "" : ", short palette"));
        const int32_t Entries = Full ? 1 << Depth : std::max(1, (1 << Depth) - 1);
        ExpectSamePixels(DecodeBothWays(PaletteFile(Width, 3, Depth, Entries, -1, Random)));
        if (Full) continue;
        for (const int32_t BadAt : {0, 3 * Width - 1}) {
          const TRef<TBitmapStore> Store =
              LoadPng(StreamOf(PaletteFile(Width, 3, Depth, Entries, BadAt, Random)).Get(), u"bad.png", false, nullptr);
          ASSERT_TRUE(Store);
          auto* Level0 = dynamic_cast<TSysBitmap*>(Store->GetLevelBitmap(0, nullptr, nullptr));
          ASSERT_TRUE(Level0);
          for (int32_t Y = 0; Y < 3; ++Y) EXPECT_TRUE(RowIsZero(*Level0, Y)) << "bad index at " << BadAt << ", row " << Y;
          EXPECT_TRUE(static_cast<TPngBitmapStore*>(Store.Get())->Png());
        }
      }
    }
  }
}

// Whether the decoder, given a target as the loader gives it (a block bitmap, palette rows
// turned into pixels by PngPaletteRowExpander), wrote a palette image's pixels at once.
bool DecoderExpandedThePalette(const std::string& Bytes) {
  TPNGObject Png;
  TRef<TSysBitmap> Bitmap;
  Png.SetPixelTarget([&Bitmap](const TPNGObject& Image, TPngTargetRows& Rows) {
    auto* Block = new TBlockBitmap(Image.Width(), Image.Height(), PngPixelFormat(Image), Rows.WantBlockBytes);
    Bitmap = TRef<TSysBitmap>(Block);
    Rows.Top = Block->ScanLine(0);
    Rows.Pitch = Block->Pitch();
    Rows.BytesPerPixel = Block->GetBytesPerPixel();
    Rows.BlockBytes = Block->BlockBytes();
    Rows.ExpandPalette = PngPaletteRowExpander(Image);
    return true;
  });
  Png.LoadFromStream(StreamOf(Bytes).Get());
  return Png.PaletteExpanded();
}

// A palette image whose data is read whole gets its pixels from the decoder at once, unless a
// palette or transparency chunk follows the data or an index is past the palette: then its
// indices are stored and turned into colours afterwards. Whichever way, the pixels are those
// of the converted buffer, with the file's last palette and transparency.
TEST(PngUnfilter, PaletteImagesReadWholeTakeTheirColoursAtOnceWhenFinal) {
  for (const int32_t Depth : {8, 2}) {
    const int32_t W = 77, H = 120, Entries = Depth == 8 ? 200 : 3;
    TPngImage Image = RandomPngImage(W, H, Depth, 3, 0, 9, Entries);
    for (std::size_t I = 0; I < Image.Samples.size(); ++I)
      Image.Samples[I] = static_cast<uint16_t>((I % W / 8 + I / W / 5) % Entries);
    TPngImage Bad = Image;
    Bad.Samples[30 * W + 11] = static_cast<uint16_t>(Entries);
    std::string Palette, Other;
    for (int32_t I = 0; I < Entries * 3; ++I) {
      Palette += static_cast<char>(I * 29 + 3);
      Other += static_cast<char>(I * 53 + 7);
    }
    const std::string Ihdr = IhdrChunk(W, H, Depth, 3, 0), Plte = PngChunk("PLTE", Palette), Iend = PngChunk("IEND", "");
    const std::string Idat = PngChunk("IDAT", PngImageData(Image));
    const std::string Trns = PngChunk("tRNS", std::string("\x80\0\xFF", 3));
    const std::string Gamma = PngChunk("gAMA", std::string("\0\0\xAF\xC8", 4));
    struct TCase {
      const char* Name;
      std::string Bytes;
      bool AtOnce;
    };
    const TCase Cases[] = {
        {"nothing after the data", PngFile({Ihdr, Plte, Idat, Iend}), true},
        {"transparency before the data", PngFile({Ihdr, Plte, Trns, Idat, Iend}), true},
        {"text and gamma after the data", PngFile({Ihdr, Plte, Idat, PngChunk("tEXt", std::string("a\0b", 3)), Gamma, Iend}), true},
        {"transparency after the data", PngFile({Ihdr, Plte, Idat, Trns, Iend}), false},
        {"another palette after the data", PngFile({Ihdr, Plte, Idat, PngChunk("PLTE", Other), Iend}), false},
        {"an index past the palette", PngFile({Ihdr, Plte, PngChunk("IDAT", PngImageData(Bad)), Iend}), false},
    };
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << "depth " << Depth << ", " << C.Name);
      EXPECT_EQ(DecoderExpandedThePalette(C.Bytes), C.AtOnce);
      const TRef<TBitmapStore> Windowed = LoadThroughWindow(C.Bytes);
      ASSERT_TRUE(Windowed);
      auto* Level0 = dynamic_cast<TSysBitmap*>(Windowed->GetLevelBitmap(0, nullptr, nullptr));
      ASSERT_TRUE(Level0);
      if (&C == &Cases[5]) {
        // The conversion fails: an empty level, the decoded image left to the store.
        const TRef<TBitmapStore> Store = LoadPng(StreamOf(C.Bytes).Get(), u"bad.png", false, nullptr);
        ASSERT_TRUE(Store);
        auto* Direct = dynamic_cast<TSysBitmap*>(Store->GetLevelBitmap(0, nullptr, nullptr));
        ASSERT_TRUE(Direct);
        for (int32_t Y = 0; Y < H; ++Y) ASSERT_TRUE(RowIsZero(*Direct, Y) && RowIsZero(*Level0, Y)) << "row " << Y;
        EXPECT_TRUE(static_cast<TPngBitmapStore*>(Store.Get())->Png());
        continue;
      }
      const TBothWays R = DecodeBothWays(C.Bytes);
      ExpectSamePixels(R);
      for (int32_t Y = 0; Y < H; ++Y)
        ASSERT_EQ(0, std::memcmp(Level0->ScanLine(Y), R.Direct->ScanLine(Y), static_cast<std::size_t>(W) * 4)) << "row " << Y;
    }
  }
}

}  // namespace png_unfilter_test
