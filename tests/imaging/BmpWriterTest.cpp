// The BMP writer: header fields, row padding, and round trips through the BMP decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "RandomBitmap.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Unaligned.h"
#include "imaging/BmpWriter.h"
#include "imaging/loaders/BmpDecoder.h"
#include "support/TempDir.h"

namespace {

// A failed write is recorded without stopping the test, so the caller still gets whatever bytes
// reached the stream.
std::string Written(TBitmap* Bitmap) {
  TRef<TStringStream> S = MakeRef<TStringStream>();
  EXPECT_TRUE(WriteBitmapBMP(Bitmap, S.Get()));
  return S->DataString();
}


}  // namespace

TEST(BmpWriter, HeadersAndRoundTrips) {
  struct {
    TPixelFormat* Format;
    int32_t Width;
    uint32_t Offset, Compression, RowBytes;
    TPixelFormat* Decoded;
  } const Cases[] = {
      {PixelFormatR8G8B8, 3, 54, 0, 12, PixelFormatR8G8B8},       // 9 bytes and 3 of padding
      {PixelFormatA8R8G8B8, 3, 54, 0, 12, PixelFormatA8R8G8B8},   // alpha kept, no padding
      {PixelFormatB5G5R5X1, 3, 54, 0, 8, PixelFormatB5G5R5X1},
      {PixelFormatB5G6R5, 3, 66, 3, 8, PixelFormatB5G6R5},        // with its bit-field masks
      {PixelFormatB8G8R8, 2, 54, 0, 8, PixelFormatR8G8B8},        // red first: written blue first
      {PixelFormatA8B8G8R8, 2, 54, 0, 8, PixelFormatA8R8G8B8},
  };
  // Raised before each use, so the cases draw from seeds 6 to 11 and a failure can be repeated.
  uint32_t Seed = 5;
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Format->Name.View()));
    TRef<TSysBitmap> Bitmap = RandomBitmap(C.Width, 5, C.Format, ++Seed);
    const std::string File = Written(Bitmap.Get());
    const auto* B = reinterpret_cast<const uint8_t*>(File.data());
    // This has to be fatal: the checks below read B at fixed offsets up to the last row. For the
    // first case the size is 54 + 5 * 12 = 114.
    ASSERT_EQ(File.size(), C.Offset + 5 * C.RowBytes);
    EXPECT_EQ(File.substr(0, 2), "BM");
    EXPECT_EQ(PeekUInt32(B, 2), File.size());
    EXPECT_EQ(PeekUInt32(B, 10), C.Offset);
    EXPECT_EQ(PeekUInt32(B, 14), 40u);
    EXPECT_EQ(PeekInt32(B, 18), C.Width);
    // A positive height tells the decoder that the bottom row is stored first.
    EXPECT_EQ(PeekInt32(B, 22), 5);
    EXPECT_EQ(PeekWord(B, 28), C.Format->BitsPerPixel);
    EXPECT_EQ(PeekUInt32(B, 30), C.Compression);
    EXPECT_EQ(PeekUInt32(B, 34), 5 * C.RowBytes);
    // The masks follow the 14-byte file header and the 40-byte info header, so they fill bytes 54
    // to 65 and push the pixels to 66.
    if (C.Compression == 3) {
      EXPECT_EQ(PeekUInt32(B, 54), 0xF800u);
      EXPECT_EQ(PeekUInt32(B, 58), 0x07E0u);
      EXPECT_EQ(PeekUInt32(B, 62), 0x001Fu);
    }
    // Padding bytes are zero.
    const uint32_t Used = static_cast<uint32_t>(C.Width * C.Format->BytesPerPixel);
    // Three 24-bit pixels use 9 bytes, so bytes 9 to 11 of each row are checked; with 32 bits Used
    // equals RowBytes and the inner loop does nothing.
    for (uint32_t Row = 0; Row < 5; ++Row)
      for (uint32_t I = Used; I < C.RowBytes; ++I) EXPECT_EQ(B[C.Offset + Row * C.RowBytes + I], 0);

    // Passing false keeps alpha as stored, even where it is 0 in every pixel.
    TRef<TDirectBitmap> Back = DecodeBmp(StreamOf(File).Get(), false);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->PixelFormat(), C.Decoded);
    // Comparing as ARGB colours lets the red-first bitmaps match although they come back in
    // another format.
    EXPECT_EQ(PixelsARGB(*Back), PixelsARGB(*Bitmap));
  }
}

TEST(BmpWriter, WhatItDoesNotWrite) {
  TRef<TStringStream> S = MakeRef<TStringStream>();
  TRef<TSysBitmap> Grey = RandomBitmap(2, 2, PixelFormatY8, 1);
  EXPECT_FALSE(WriteBitmapBMP(Grey.Get(), S.Get()));
  EXPECT_FALSE(WriteBitmapBMP(nullptr, S.Get()));
  EXPECT_FALSE(WriteBitmapBMP(RandomBitmap(2, 2, PixelFormatR8G8B8, 1).Get(), nullptr));
  // The refused calls must fail before the first header byte is written.
  EXPECT_EQ(S->GetSize(), 0);
  // Height 0: the headers alone.
  TSysBitmap Empty({3, 0}, PixelFormatR8G8B8, {}, 0);
  // Written also expects success here, so an empty bitmap counts as written, not refused.
  EXPECT_EQ(Written(&Empty).size(), 54u);
}

TEST(BmpWriter, SavesToAFile) {
  InitializeFileStreams();
  TTempDir Dir;
  const std::u16string Name = FromUtf8(Dir.Write("frame.bmp", "old content that is longer than the new file..."));
  TRef<TSysBitmap> Bitmap = RandomBitmap(4, 3, PixelFormatR8G8B8, 9);
  EXPECT_TRUE(SaveBitmapToBMP(Bitmap.Get(), Name));
  const std::string File = TTempDir::Read(Dir.File("frame.bmp"));
  EXPECT_EQ(File, Written(Bitmap.Get()));
  // A path that can't be opened raises, whereas an unsupported bitmap makes the stream writer
  // return false.
  EXPECT_ANY_THROW(SaveBitmapToBMP(Bitmap.Get(), FromUtf8(Dir.File("no/such/folder.bmp"))));
}
