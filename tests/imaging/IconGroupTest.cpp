// Icon groups of resource sources and ICO files: reading their directories and choosing the
// image for a size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IconFixtures.h"
#include "ImageFixtures.h"
#include "imaging/loaders/IcoFile.h"
#include "imaging/loaders/ResIconGroup.h"
#include "imaging/loaders/XqResSource.h"
#include "support/AssertText.h"

namespace {

// Detach hands the stream's reference to the source, which owns it from then on (the true). EXPECT
// is used because ASSERT cannot return from a function that has a result.
TRef<TXqResSource> SourceOf(const std::string& Bytes) {
  TRef<TXqResSource> Source = MakeRef<TXqResSource>();
  EXPECT_TRUE(Source->Open(StreamOf(Bytes).Detach(), true));
  return Source;
}

std::pair<int32_t, int32_t> SizeOf(const TRef<TImage>& Image) {
  // A missing image counts as 0 x 0, so a test that expected one fails on the size instead of
  // reading through null.
  if (!Image) return {0, 0};
  return Dims(Image->Params().Size);
}

TEST(ResIconGroup, AcceptsOnlyIconGroupsThatEndAfterTheirLastEntry) {
  // The payload is a 6-byte header followed by the entry, so Entry.substr(6) below is the bare
  // entry without its header.
  const std::string Entry = IconGroupPayload({{16, 16, 32, 0, 1}});
  struct {
    const char* Name;
    std::string Payload;
    bool Loads;
  } Cases[] = {
      {"one entry", Entry, true},
      {"two entries", IconGroupPayload({{16, 16, 32, 0, 1}, {0, 0, 32, 0, 2}}), true},
      {"type 2 (cursors)", IconGroupPayload({{16, 16, 32, 0, 1}}, 2), false},
      {"count 0", IconGroupPayload({}), false},
      {"count 0 with an entry behind it", IconGroupPayload({}) + Entry.substr(6), false},
      {"a trailing byte", Entry + "x", false},
      {"an entry cut short", Entry.substr(0, Entry.size() - 1), false},
      {"a count above the entries", LE16(0) + LE16(1) + LE16(2) + Entry.substr(6), false},
      {"5 bytes", Entry.substr(0, 5), false},
  };
  for (const auto& C : Cases) {
    TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(SourceOf(XqResContainer({{"icogrp", "g", C.Payload}})).Detach(), true);
    EXPECT_EQ(Group->Load(u"g"), C.Loads) << C.Name;
    // A refused group must not leave entries behind, not even those read before the fault was
    // found.
    EXPECT_EQ(Group->Entries().empty(), !C.Loads) << C.Name;
  }

  // Each field has a value of its own, so two fields read in the wrong order would show. The width
  // 0 stands for 256.
  TRef<TXqResSource> Source = SourceOf(XqResContainer({{"icogrp", "g", IconGroupPayload({{0, 48, 24, 777, 9}})}}));
  // The group only borrows the source here (the false). Source is declared first and so is
  // destroyed after the group.
  TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(Source.Get(), false);
  EXPECT_FALSE(Group->Load(u""));
  EXPECT_FALSE(Group->Load(u"missing"));
  // The resource is named "g": names are matched without regard to letter case.
  ASSERT_TRUE(Group->Load(u"G"));
  const TIconDirEntry& E = Group->Entries()[0];
  EXPECT_EQ(E.PixelWidth(), 256);
  EXPECT_EQ(E.PixelHeight(), 48);
  EXPECT_EQ(E.BitCount, 24);
  EXPECT_EQ(E.BytesInRes, 777u);
  EXPECT_EQ(E.Id, 9);
  EXPECT_EQ(AssertTextOf([] { TResIconGroup(nullptr, false); }), u"TResIconGroup.Create - Source not assigned");
}

// The order of the entries matters. Asked for 32, a group of 48, 32, 16 gives 32, but one of 16,
// 32, 48 gives 16: its entry of 32 is large enough, yet not below the sides of entry 0. Only when
// all are smaller than asked does the largest win in either order.
TEST(ResIconGroup, BestEntryMeasuresLargeEntriesAgainstTheFirst) {
  struct {
    std::vector<int32_t> Sides;
    int32_t Asked;
    int32_t Taken;
  } Cases[] = {
      {{48, 32, 16}, 32, 32},
      {{48, 32, 16}, 20, 32},   // the smallest entry that is not smaller than asked
      {{48, 32, 16}, 64, 48},   // all smaller: the first, which is the largest
      {{48, 32, 16}, 8, 16},
      {{16, 32, 48}, 32, 16},   // a later entry must beat entry 0's sides to be taken
      {{16, 32, 48}, 64, 48},   // all smaller: the largest
      {{256, 48, 32, 16}, 40, 48},
      {{32}, 256, 32},
  };
  for (const auto& C : Cases) {
    TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(SourceOf(IconGroupContainer("g", C.Sides)).Detach(), true);
    // Has to succeed first, because BestEntry chooses among the entries that Load has read.
    ASSERT_TRUE(Group->Load(u"g"));
    EXPECT_EQ(SizeOf(Group->BestEntry(C.Asked, C.Asked)), Dims(C.Taken, C.Taken)) << C.Sides[0] << " first, asked " << C.Asked;
  }
}

TEST(ResIconGroup, EntriesLoadFromPngAndDibIcons) {
  // The group lists Ids 1 to 4, but the container has icons only for the first three, and the
  // third is no image.
  TRef<TXqResSource> Source = SourceOf(XqResContainer({
      {"icogrp", "g", IconGroupPayload({{0, 0, 32, 0, 1}, {24, 24, 32, 0, 2}, {16, 16, 32, 0, 3}, {8, 8, 32, 0, 4}})},
      {"icon", "_1", IconPng(256, 256)},
      {"icon", "_2", IconDib(24, 24, 0x80FF0000)},
      {"icon", "_3", "neither PNG nor DIB"},
  }));
  TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(Source.Get(), false);
  // Load reads the directory alone, so it succeeds although two of the four icons cannot be
  // loaded.
  ASSERT_TRUE(Group->Load(u"g"));
  EXPECT_EQ(SizeOf(Group->LoadEntry(0)), Dims(256, 256));
  TRef<TImage> Dib = Group->LoadEntry(1);
  ASSERT_TRUE(Dib);
  // TFColorA lists blue, green, red, alpha: 0x80FF0000 is pure red at alpha 0x80. The red staying
  // at 255 shows that the colour is not multiplied by its alpha.
  EXPECT_EQ(PixelsARGB(*Dib->GetBitmap())[0], (TFColorA{0, 0, 255, 0x80}));
  EXPECT_FALSE(Group->LoadEntry(2));   // unreadable icon data
  EXPECT_FALSE(Group->LoadEntry(3));   // no such icon
  // Four entries make 3 the last index; 4 and -1 lie outside and give null instead of an
  // assertion.
  EXPECT_FALSE(Group->LoadEntry(4));
  EXPECT_FALSE(Group->LoadEntry(-1));
  // Of the sides 256, 24, 16 and 8 only the first reaches 200.
  EXPECT_EQ(SizeOf(Group->BestEntry(200, 200)), Dims(256, 256));
}

// Puts Prefix filler bytes in front and leaves the stream positioned behind them, so the directory
// does not begin at stream position 0.
TRef<TIcoFile> IcoOf(const std::string& Bytes, int32_t Prefix = 0) {
  TRef<TStream> Stream = StreamOf(std::string(static_cast<size_t>(Prefix), 'p') + Bytes);
  Stream->SetPosition(Prefix);
  return MakeRef<TIcoFile>(Stream.Detach(), true, u"x.ico");
}

TEST(IcoFile, ReadsIconAndCursorDirectories) {
  const std::vector<TIcoImage> One = {{16, 16, IconDib(16, 16)}};
  // Header and one entry take 6 + 16 = 22 bytes, so the directory cut to 21 is one byte short. A
  // refused file shows as having no entries, not as an exception.
  struct {
    const char* Name;
    std::string Bytes;
    size_t Entries;
    bool Cursor;
  } Cases[] = {
      {"icon", IcoFile(One), 1, false},
      {"cursor", IcoFile(One, 2), 1, true},
      {"type 3", IcoFile(One, 3), 0, false},
      {"reserved not 0", "\1" + IcoFile(One).substr(1), 0, false},
      {"count 0", IcoFile({}), 0, false},
      {"directory cut short", IcoFile(One).substr(0, 21), 0, false},
      {"5 bytes", IcoFile(One).substr(0, 5), 0, false},
  };
  for (const auto& C : Cases) {
    TRef<TIcoFile> Ico = IcoOf(C.Bytes);
    EXPECT_EQ(Ico->Entries().size(), C.Entries) << C.Name;
    EXPECT_EQ(Ico->IsCursor(), C.Cursor) << C.Name;
    // Without entries there is nothing to choose from, so a request for an image has to give null.
    if (!C.Entries) { EXPECT_FALSE(Ico->GetImage(16, 16, true)) << C.Name; }
  }
  // Offsets count from where the directory starts.
  EXPECT_EQ(SizeOf(IcoOf(IcoFile(One), 5)->GetImage(16, 16, false)), Dims(16, 16));
  // An offset past the end, or to data that is no image, gives nothing.
  std::string Far = IcoFile(One);
  // The image offset of the first entry is at byte 18: 6 for the header plus 12 into the entry.
  Far.replace(18, 4, LE32(100000));
  EXPECT_FALSE(IcoOf(Far)->GetImage(16, 16, false));
  EXPECT_FALSE(IcoOf(IcoFile({{16, 16, "garbage"}}))->GetImage(16, 16, false));
  EXPECT_EQ(AssertTextOf([] { TIcoFile(nullptr, false); }), u"TIcoFile.Create - Stream not assigned");
}

// Unlike the choice in a resource group, this one does not depend on the order: 16, 32, 48 and 48,
// 32, 16 both give 32 when asked for 32.
TEST(IcoFile, TakesTheNearestEntryNotSmallerThanAsked) {
  // The mask turns 256 into 0, which is how the directory writes that side, while the DIB keeps
  // its real size.
  auto Entry = [](int32_t Side, uint16_t Bits = 32) {
    return TIcoImage{static_cast<uint8_t>(Side & 0xFF), static_cast<uint8_t>(Side & 0xFF), IconDib(Side, Side), Bits};
  };
  struct {
    std::vector<TIcoImage> Images;
    int32_t Asked;
    int32_t Taken;
  } Cases[] = {
      {{Entry(16), Entry(32), Entry(48)}, 32, 32},
      {{Entry(48), Entry(32), Entry(16)}, 32, 32},
      {{Entry(48), Entry(16)}, 20, 48},
      {{Entry(16), Entry(24)}, 48, 24},               // all smaller: the largest
      {{Entry(16), Entry(32)}, 16, 16},               // the same size is not smaller
      {{Entry(256), Entry(48)}, 64, 256},             // a width byte of 0 is 256
      {{Entry(32, 8), Entry(32, 32)}, 32, 32},
  };
  for (const auto& C : Cases) {
    TRef<TIcoFile> Ico = IcoOf(IcoFile(C.Images));
    EXPECT_EQ(SizeOf(Ico->GetImage(C.Asked, C.Asked, false)), Dims(C.Taken, C.Taken)) << "asked " << C.Asked;
  }
  // The entry read is reported: a cursor's hotspot is in its Planes and BitCount fields.
  TIcoImage Small = Entry(16), Large = Entry(48);
  // Different Planes values tell the two entries apart when the hotspot is read back.
  Small.Planes = 1;
  Large.Planes = 5;
  Large.BitCount = 7;
  TRef<TIcoFile> Cur = IcoOf(IcoFile({Small, Large}, 2));
  // 9 is no index of this file, so a call that leaves Chosen alone is noticed.
  int32_t Chosen = 9;
  ASSERT_TRUE(Cur->GetImage(32, 32, false, &Chosen));
  // 16 is smaller than 32, so the entry of 48 at index 1 is taken.
  ASSERT_EQ(Chosen, 1);
  EXPECT_EQ(Cur->Entries()[1].Planes, 5);
  EXPECT_EQ(Cur->Entries()[1].BitCount, 7);
  ASSERT_TRUE(Cur->GetImage(8, 8, false, &Chosen));
  // Both entries reach 8, and 16 is the nearer one.
  EXPECT_EQ(Chosen, 0);
  Chosen = 9;
  EXPECT_FALSE(IcoOf(IcoFile({{16, 16, "garbage"}}))->GetImage(16, 16, false, &Chosen));
  // An entry of the right size exists, but its data is no image, so the index is reported as -1
  // and not as 0.
  EXPECT_EQ(Chosen, -1);
  // Of two equal sizes the deeper one: here a 32-bit image whose pixels show it.
  TRef<TIcoFile> Depth = IcoOf(IcoFile({{32, 32, IconDib(32, 32, 0xFF0000FF), 8}, {32, 32, IconDib(32, 32, 0xFF00FF00), 32}}));
  // Both DIBs hold 32-bit pixels and only the BitCount in the directory differs, 8 for the blue
  // one and 32 for the green. Green here means that this field decided.
  EXPECT_EQ(PixelsARGB(*Depth->GetImage(32, 32, false)->GetBitmap())[0], (TFColorA{0, 255, 0, 255}));
}

TEST(IcoFile, ScalesDownThroughMipLevels) {
  TRef<TIcoFile> Ico = IcoOf(IcoFile({{0, 0, IconPng(256, 256)}}));
  ASSERT_EQ(Ico->Entries().size(), 1u);
  EXPECT_EQ(Ico->Entries()[0].PixelWidth(), 256);

  // Without scaling the image keeps its stored size, whatever was asked.
  EXPECT_EQ(SizeOf(Ico->GetImage(32, 32, false)), Dims(256, 256));
  // The side is halved from 256 as long as it still covers the larger of width and height. For 33
  // it goes 256, 128, 64 and stops, as 32 would be too small; 16 x 100 stops at 128 because of the
  // 100.
  struct {
    int32_t W, H, Side;
  } Cases[] = {{32, 32, 32}, {33, 33, 64}, {128, 128, 128}, {129, 129, 256}, {16, 100, 128}, {1, 1, 1}};
  for (const auto& C : Cases) {
    TRef<TImage> Image = Ico->GetImage(C.W, C.H, true);
    ASSERT_TRUE(Image);
    EXPECT_EQ(SizeOf(Image), Dims(C.Side, C.Side)) << C.W << " x " << C.H;
    // The bitmap itself must have the reduced size, not only the size that the image reports.
    EXPECT_EQ(Image->GetBitmap()->Width(), C.Side);
  }
  // The halved image keeps the loaded one alive after the file is gone.
  TRef<TImage> Small = Ico->GetImage(32, 32, true);
  Ico = nullptr;
  // Reads every pixel after the file was released, which needs the source image to be still alive.
  EXPECT_EQ(PixelsARGB(*Small->GetBitmap()).size(), 32u * 32u);
  // Asked for no size, it answers the image as loaded instead of halving without end.
  EXPECT_EQ(SizeOf(IcoOf(IcoFile({{0, 0, IconPng(256, 256)}}))->GetImage(0, 0, true)), Dims(256, 256));
}

}  // namespace
