/*
 * Reads small GIF fixtures frame by frame and compares pixels, header values, log lines and
 * assertion texts with known results. Most tests drive a TGifFile, whose stream position is the
 * read cursor and whose reader keeps the values of the last frame it read or skipped. Checks on
 * Control, Descriptor or Transparent therefore refer to the latest call, and moving them past
 * another Next or SkipFrame changes their meaning. A file is opened with ReadFirstFrame, and later
 * frames follow in stream order. Expected pictures are strings with one character per pixel: a
 * digit for a palette index, a dot for a transparent pixel, and a slash between rows.
 */
#include "imaging/loaders/FPReaderGif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GifFixtures.h"
#include "foundation/StringStream.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"

using namespace std::string_literals;

namespace {

// Keeps one stream and one reader together, because reading frames in sequence depends on the
// state of both. First and Next hand the reader an empty reference, so a null result means that it
// stored no bitmap.
struct TGifFile {
  TRef<TStream> Stream;
  TRef<TFPReaderGif> Reader = MakeRef<TFPReaderGif>();
  explicit TGifFile(const std::string& Name) : Stream(GifStream(Name)) {}
  explicit TGifFile(TRef<TStream> S) : Stream(std::move(S)) {}

  TRef<TDirectBitmap> First() {
    TRef<TDirectBitmap> B;
    Reader->ReadFirstFrame(Stream.Get(), B);
    return B;
  }
  TRef<TDirectBitmap> Next() {
    TRef<TDirectBitmap> B;
    Reader->ReadNextFrame(Stream.Get(), B);
    return B;
  }
};

// Compares the whole 32-bit pixel with 0, so opaque black (0xFF000000) does not pass. A bitmap
// without pixels would pass, which is why callers check a size as well.
bool AllTransparentBlack(const TBitmap& B) {
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X)
      if (PixelAt(B, X, Y) != 0) return false;
  return true;
}

}  // namespace

TEST(FPReaderGif, CheckContentsReadsTheHeaderAndKeepsThePosition) {
  // A complete case has 13 bytes: 6 of signature and 7 of screen descriptor. The fifth case has
  // only 12, so a good signature alone is not enough. The s suffix keeps the zero bytes that would
  // otherwise end the string.
  struct {
    std::string Bytes;
    bool Gif;
  } const Cases[] = {
      {"GIF89a\x04\x00\x02\x00\x00\x00\x00"s, true},  {"GIF87a\x01\x00\x01\x00\x00\x00\x00"s, true},
      {"GIF88a\x01\x00\x01\x00\x00\x00\x00"s, false}, {"gif89a\x01\x00\x01\x00\x00\x00\x00"s, false},
      {"GIF89a\x01\x00\x01\x00\x00\x00"s, false},     {"", false},
  };
  for (const auto& C : Cases) {
    // The two leading bytes put the GIF at offset 2, so a reader that looked or returned to offset
    // 0 instead of the starting position would be noticed.
    TRef<TStream> S(new TStringStream("xy" + C.Bytes));
    S->SetPosition(2);
    EXPECT_EQ(MakeRef<TFPReaderGif>()->CheckContents(S.Get()), C.Gif) << C.Bytes;
    EXPECT_EQ(S->GetPosition(), 2);
  }
}

// Each frame has its own transparency and delay; a frame without a graphic control block
// keeps the delay and disposal before it but is opaque, and the palette entry an earlier
// frame made transparent is opaque again.
TEST(FPReaderGif, FramesCarryTheirOwnTransparencyAndDelay) {
  // The third row is the frame without a graphic control block: its delay 20 and disposal 1 come
  // from the second. The fourth is 2 x 1, so the bitmap has the frame's own size and not that of
  // the frames before it.
  struct {
    int32_t Width, Height;
    bool Transparent;
    int TransparentIndex;
    uint16_t Delay;
    int Disposal;
    std::string Picture;
  } const Frames[] = {
      {4, 2, false, 0, 10, 0, "0123/4567"},
      {4, 2, true, 7, 20, 1, "..../1234"},
      {4, 2, false, 0, 20, 1, "7777/0000"},
      {2, 1, true, 3, 0, 2, ".."},
  };
  TGifFile File("anim");
  for (std::size_t I = 0; I < std::size(Frames); ++I) {
    const auto& F = Frames[I];
    TRef<TDirectBitmap> B = I == 0 ? File.First() : File.Next();
    ASSERT_TRUE(B) << I;
    EXPECT_EQ(B->Width(), F.Width) << I;
    EXPECT_EQ(B->Height(), F.Height) << I;
    EXPECT_EQ(File.Reader->Transparent(), F.Transparent) << I;
    // The index has a meaning only for a transparent frame; the 0 in the opaque rows is not
    // compared.
    if (F.Transparent) {
      EXPECT_EQ(File.Reader->TransparentIndex(), F.TransparentIndex) << I;
    }
    EXPECT_EQ(File.Reader->Control().Delay, F.Delay) << I;
    // The disposal method is in bits 2 to 4 of the packed byte, above the transparency flag in bit
    // 0: a packed value of 5 gives disposal 1 with the flag set.
    EXPECT_EQ((File.Reader->Control().Packed >> 2) & 7, F.Disposal) << I;
    EXPECT_EQ(CompareToPicture(*B, 0, F.Picture), "") << I;
    // A transparent pixel keeps its colour; only its alpha is 0.
    if (I == 1) {
      EXPECT_EQ(PixelAt(*B, 0, 0), FixtureColor(7) & 0x00FFFFFFu);
    }
  }
  EXPECT_EQ(File.Reader->Descriptor().Left, 1);
  // Asking twice makes sure that the end is stable: a call after the last frame neither starts
  // over nor fails differently.
  EXPECT_FALSE(File.Next());
  EXPECT_FALSE(File.Next());
  EXPECT_TRUE(File.Reader->Animated());
  EXPECT_TRUE(File.Reader->HasNetscapeBlock());
}

TEST(FPReaderGif, LoopCountOfTheNetscapeBlock) {
  // A file without the block reports a count of 1, and loop_65535 is expected to report 0 just as
  // loop_0 does. HasNetscapeBlock is what tells a missing block from a stored count.
  struct {
    std::string File;
    int32_t LoopCount;
    bool HasBlock;
  } const Cases[] = {
      {"loop_none", 1, false}, {"loop_0", 0, true}, {"loop_3", 3, true}, {"loop_65535", 0, true}};
  for (const auto& C : Cases) {
    TGifFile File(C.File);
    ASSERT_TRUE(File.First()) << C.File;
    EXPECT_EQ(File.Reader->LoopCount(), C.LoopCount) << C.File;
    EXPECT_EQ(File.Reader->HasNetscapeBlock(), C.HasBlock) << C.File;
    EXPECT_TRUE(File.Reader->Animated()) << C.File;
    // The look-ahead for the second image leaves the first frame's values in place.
    EXPECT_EQ(File.Reader->Control().Delay, 10) << C.File;
    // The second image must still be there to read, so the look-ahead may not use it up.
    EXPECT_EQ(CompareToPicture(*File.Next(), 0, "2"), "") << C.File;
  }
}

// Only a graphic control block with its flag set makes a colour transparent: the header's
// background colour index does not.
TEST(FPReaderGif, BackgroundColorIndexStaysOpaque) {
  // Index 5 is both the background colour and a colour of the picture, so treating the background
  // as transparent would turn the outer digits of "505" into dots.
  TGifFile Still("still87");
  TRef<TDirectBitmap> B = Still.First();
  ASSERT_TRUE(B);
  EXPECT_EQ(Still.Reader->Header().BackgroundColor, 5);
  EXPECT_FALSE(Still.Reader->Transparent());
  EXPECT_EQ(CompareToPicture(*B, 0, "505"), "");
  EXPECT_FALSE(Still.Reader->Animated());
  EXPECT_EQ(Still.Reader->LoopCount(), 1);

  TGifFile Anim("background89");
  EXPECT_EQ(CompareToPicture(*Anim.First(), 0, "505"), "");
  TRef<TDirectBitmap> Second = Anim.Next();
  // This frame does have a control block, but with its flag off; the presence of the block alone
  // must not make anything transparent.
  EXPECT_TRUE(Anim.Reader->HasControl());
  EXPECT_FALSE(Anim.Reader->Transparent());
  EXPECT_EQ(CompareToPicture(*Second, 0, "505"), "");
}

TEST(FPReaderGif, IndexPastASmallLocalTableIsTransparentBlack) {
  TGifFile File("local4");
  TRef<TDirectBitmap> B = File.First();
  ASSERT_TRUE(B);
  // The first four values are opaque colours of the local table, with alpha in the top byte. The
  // fifth pixel's index lies past the four entries and gives 0 instead of a colour from elsewhere.
  const uint32_t Expected[] = {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFF646E78, 0};
  for (int32_t X = 0; X < 5; ++X) EXPECT_EQ(PixelAt(*B, X, 0), Expected[X]) << X;
  EXPECT_EQ(File.Reader->LocalPalette()->Count(), 4);
}

// Pixel data that ends early gives a frame-sized transparent bitmap and a warning.
TEST(FPReaderGif, BrokenPixelDataGivesATransparentFrame) {
  struct {
    std::string File;
    std::u16string Warning;
  } const Cases[] = {
      {"truncated", u"GIFWarning: OutOfData! "},
      {"toofewbits", u"GIFWarning: DecodeTooFewBits! "},
  };
  // Installed before the first read so that the warnings are caught. Both cases share the log,
  // which works because their texts differ.
  TLinesLog* Log = InstallLinesLog();
  for (const auto& C : Cases) {
    TGifFile File(C.File);
    TRef<TDirectBitmap> B = File.First();
    ASSERT_TRUE(B) << C.File;
    EXPECT_EQ(B->Width(), 8);
    EXPECT_EQ(B->Height(), 8);
    EXPECT_TRUE(AllTransparentBlack(*B)) << C.File;
    EXPECT_TRUE(Log->Has(C.Warning)) << C.File;
    EXPECT_FALSE(File.Next()) << C.File;
  }
}

TEST(FPReaderGif, AssertionsOfTheReader) {
  std::string NotGif = GifFixture("single");
  NotGif[4] = '8';  // "GIF88a"
  struct {
    std::string Bytes;
    std::u16string Text;
    int32_t FrameWidth;  // the transparent frame left behind, 0: none
  } const Cases[] = {
      {GifFixture("codesize12"), u"ClearCode too large", 2},
      {NotGif, u"Unknown/Unsupported GIF image type", 0},
  };
  for (const auto& C : Cases) {
    TGifFile File(TRef<TStream>(new TStringStream(C.Bytes)));
    // B is passed directly instead of through First(), so that a frame stored before the assertion
    // was raised can still be examined.
    TRef<TDirectBitmap> B;
    EXPECT_EQ(AssertTextOf([&] { File.Reader->ReadFirstFrame(File.Stream.Get(), B); }), C.Text);
    EXPECT_EQ(B ? B->Width() : 0, C.FrameWidth);
    if (B) {
      EXPECT_TRUE(AllTransparentBlack(*B));
    }
  }
}

TEST(FPReaderGif, InterlacedRowsComeInPassOrder) {
  TGifFile File("interlaced");
  TRef<TDirectBitmap> B = File.First();
  ASSERT_TRUE(B);
  EXPECT_TRUE(File.Reader->Interlaced());
  // Column 1 of row Y holds colour Y, so a misplaced row shows up. For 10 rows the file's order is
  // 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  for (int32_t Y = 0; Y < 10; ++Y) EXPECT_EQ(PixelAt(*B, 1, Y), FixtureColor(Y)) << Y;
}

// Codes that span sub-blocks of 1, 7 and 255 bytes, tables cleared when full and a full table
// kept without clearing all decode to the same picture.
TEST(FPReaderGif, CodesAcrossSubBlocksAndFullTables) {
  for (const char* Name : {"blocks1", "blocks7", "blocks255", "fulltable"}) {
    TGifFile File(Name);
    TRef<TDirectBitmap> B = File.First();
    ASSERT_TRUE(B) << Name;
    // Counting the wrong pixels gives one failure per file instead of up to 4096.
    int32_t Wrong = 0;
    for (int32_t Y = 0; Y < 64; ++Y)
      for (int32_t X = 0; X < 64; ++X) Wrong += PixelAt(*B, X, Y) != FixtureColor(FixturePattern(X, Y));
    EXPECT_EQ(Wrong, 0) << Name;
  }
}

TEST(FPReaderGif, SkipFrameLeavesTheSkippedFramesValues) {
  TGifFile File("anim");
  ASSERT_TRUE(File.First());
  EXPECT_TRUE(File.Reader->SkipFrame(File.Stream.Get()));
  EXPECT_EQ(File.Reader->Control().Delay, 20);
  EXPECT_EQ(File.Reader->Control().TransparentColor, 7);
  // Reading goes on at the third frame. Index 7 is opaque here although the skipped frame had made
  // it transparent, so skipping must undo that just as reading does.
  EXPECT_EQ(CompareToPicture(*File.Next(), 0, "7777/0000"), "");
  EXPECT_TRUE(File.Reader->SkipFrame(File.Stream.Get()));
  EXPECT_EQ(File.Reader->Descriptor().Left, 1);
  EXPECT_EQ(File.Reader->Descriptor().Width, 2);
  EXPECT_FALSE(File.Reader->SkipFrame(File.Stream.Get()));
  EXPECT_FALSE(File.Next());

  TGifFile Cut("truncated");
  ASSERT_TRUE(Cut.First());
  // The frame starts after the 13-byte header and a global palette of 256 entries of 3 bytes, at
  // offset 781. Over the same cut data ReadFirstFrame still gives a bitmap, while SkipFrame
  // reports failure.
  Cut.Stream->SetPosition(13 + 768);  // back to the frame
  EXPECT_FALSE(Cut.Reader->SkipFrame(Cut.Stream.Get()));
}

// A caller may return to a frame's position (as a player seeking does) and read it again;
// the same reader then starts another file from its beginning.
TEST(FPReaderGif, ReadsAgainFromARememberedPositionAndAnotherFile) {
  TGifFile File("anim");
  ASSERT_TRUE(File.First());
  // Taken right after the first frame, this position is only useful if the reader's look-ahead has
  // put the stream back.
  const int64_t Second = File.Stream->GetPosition();
  ASSERT_TRUE(File.Next());
  ASSERT_TRUE(File.Next());
  File.Stream->SetPosition(Second);
  TRef<TDirectBitmap> Again = File.Next();
  ASSERT_TRUE(Again);
  EXPECT_EQ(CompareToPicture(*Again, 0, "..../1234"), "");
  // Two frames remain after the second. The next call can only find one if this one restores the
  // position, and the delay stays 20 only if counting leaves the reader's values alone: the last
  // frame's own delay is 0.
  EXPECT_EQ(File.Reader->CountFrames(File.Stream.Get(), 100), 2);
  EXPECT_EQ(File.Reader->CountFrames(File.Stream.Get(), 1), 1);
  EXPECT_EQ(File.Reader->Control().Delay, 20);

  TRef<TStream> Other = GifStream("interlaced");
  // An arbitrary position inside the file: ReadFirstFrame must go back to the start by itself. The
  // checks below also need the animation state of the previous file to be cleared.
  Other->SetPosition(40);
  TRef<TDirectBitmap> B;
  File.Reader->ReadFirstFrame(Other.Get(), B);
  ASSERT_TRUE(B);
  EXPECT_EQ(PixelAt(*B, 0, 9), FixtureColor(9));
  EXPECT_FALSE(File.Reader->Animated());
  EXPECT_EQ(File.Reader->LoopCount(), 1);
}

// Sizes read from the file are checked before anything is allocated.
TEST(FPReaderGif, FramesTooLargeAreNotRead) {
  TLinesLog* Log = InstallLinesLog();
  // 65535 x 65535 is 4294836225 pixels, more than a signed 32-bit product can hold.
  TGifFile File("hugeframe");
  EXPECT_FALSE(File.First());
  EXPECT_TRUE(Log->Has(u"GIF Warning: a frame of 65535 x 65535 pixels is too large to read"));

  TGifFile Limited("blocks255");
  // One row less than the 64 x 64 picture: 4032 pixels allowed against 4096 needed.
  Limited.Reader->MaxFramePixels = 64 * 63;
  EXPECT_FALSE(Limited.First());

  // The empty frame is replaced by a transparent bitmap 1 pixel wide and does not end the reading:
  // the 2 x 2 frame behind it still comes.
  TGifFile Empty("zeroframe");
  TRef<TDirectBitmap> B = Empty.First();
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 1);
  EXPECT_TRUE(AllTransparentBlack(*B));
  EXPECT_EQ(CompareToPicture(*Empty.Next(), 0, "12/34"), "");
}

TEST(FPReaderGif, ProgressCanStopTheRead) {
  // Records each stage before deciding whether to stop, so the stopping stage is the last one in
  // the list. With StopAt at -1 no stage matches and the read runs through.
  struct TProbe {
    std::vector<int> Stages;
    int StopAt = -1;
    void Hook(TFPCustomImageReader*, TFPImgProgressStage Stage, int32_t, bool, const TRect&, const std::u16string&,
              bool& Continue) {
      Stages.push_back(Stage);
      if (Stage == StopAt) Continue = false;
    }
  };
  for (int StopAt : {-1, 0, 1}) {
    TProbe Probe;
    Probe.StopAt = StopAt;
    TGifFile File("single");
    // The reader keeps a pointer to Probe, so Probe is declared before File and is destroyed after
    // it.
    File.Reader->OnProgress = MakeMethod<&TProbe::Hook>(&Probe);
    const bool Read = bool(File.First());
    // A stopped read gives no bitmap at all, not a partial one, and no later stage is reported.
    EXPECT_EQ(Read, StopAt == -1) << StopAt;
    const std::vector<int> Expected = StopAt == -1 ? std::vector<int>{0, 1, 2} : StopAt == 0 ? std::vector<int>{0}
                                                                                               : std::vector<int>{0, 1};
    EXPECT_EQ(Probe.Stages, Expected) << StopAt;
  }
}
