// The resource container ".xqres": opening, the index's key scheme, record bounds, listing,
// and OpenResSource's choice of reader.
#include "imaging/loaders/XqResSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/gen/XqResWriter.h"
#include "support/AssertText.h"
#include "support/TempDir.h"

namespace {

// The container is the 6-byte magic, then for the record a 4-byte length and the payload, then the
// index text and its 4-byte length. A single record therefore starts at offset 6 and its payload
// at offset 10.
std::string Named(const std::string& Section, const std::string& Key, const std::string& Payload) {
  return XqResContainer({{Section, Key, Payload}});
}

// The source is returned even when Open fails, with Ok carrying the result, so that a test can
// still examine and close a failed one.
TRef<TXqResSource> Opened(const std::string& Bytes, bool& Ok) {
  TRef<TXqResSource> Source = MakeRef<TXqResSource>();
  Ok = Source->Open(StreamOf(Bytes).Detach(), true);
  return Source;
}

// A resource that can't be loaded and one of length zero both come back as an empty string, so
// this helper can't tell them apart.
std::string DataOf(TXqResSource& Source, const TResType& Type, const std::u16string& Name) {
  std::vector<uint8_t> Bytes;
  Source.LoadResourceData(Bytes, Type, Name);
  return {Bytes.begin(), Bytes.end()};
}

// Replaces the last 4 bytes (the index length) by N.
std::string WithIndexLength(std::string Bytes, int32_t N) { return Bytes.substr(0, Bytes.size() - 4) + LE32(N); }

TEST(XqResSource, OpensOnlyContainersWithMagicAndAnIndexThatFits) {
  const std::string Good = Named("icon", "_1", "abc");
  // Taken off are the magic (6), the closing index length (4) and the record: its 4-byte length
  // plus the 3 bytes of "abc", which makes 7.
  const int32_t IndexLength = static_cast<int32_t>(Good.size()) - 6 - 4 - 7;  // the index after the one record
  // Magic and index length take 10 bytes, so an index may have at most S - 10 in a file of S
  // bytes. The 13-byte case is refused although its empty index would fit, which puts the smallest
  // container at 14 bytes. An index of exactly S - 10 overlaps the record and still opens, because
  // opening doesn't compare the two.
  struct {
    const char* Name;
    std::string Bytes;
    bool Opens;
  } Cases[] = {
      {"a good container", Good, true},
      {"13 bytes", Good.substr(0, 6) + std::string(3, '\0') + LE32(0), false},
      {"14 bytes, an empty index", "XQRES0" + std::string(4, '\0') + LE32(0), true},
      {"14 bytes, a one-byte index", "XQRES0" + std::string(3, '\0') + "x" + LE32(1), true},
      {"wrong magic", "XQRES1" + Good.substr(6), false},
      {"index of S - 10 bytes", WithIndexLength(Good, static_cast<int32_t>(Good.size()) - 10), true},
      {"index longer than S - 10", WithIndexLength(Good, static_cast<int32_t>(Good.size()) - 9), false},
      {"negative index length", WithIndexLength(Good, -1), false},
      {"index length of the real index", WithIndexLength(Good, IndexLength), true},
  };
  for (const auto& C : Cases) {
    bool Ok = false;
    TRef<TXqResSource> Source = Opened(C.Bytes, Ok);
    EXPECT_EQ(Ok, C.Opens) << C.Name;
    // A failed container keeps its stream until closed, and gives no data.
    EXPECT_TRUE(Source->Stream()) << C.Name;
    if (!C.Opens) { EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"1"), "") << C.Name; }
    Source->Close();
    EXPECT_FALSE(Source->Stream());
  }
}

TEST(XqResSource, NamesStartingWithADigitOrUnderscoreAreKeyedWithOneMore) {
  bool Ok = false;
  TRef<TXqResSource> Source = Opened(XqResContainer({{"icon", "_16", "sixteen"},
                                                     {"icon", "__x", "underscore"},
                                                     {"icon", "plain", "as is"},
                                                     {"icogrp", "16", "a group keyed without _"},
                                                     {"WAVE", "_7", "named type"}}),
                                     Ok);
  ASSERT_TRUE(Ok);
  EXPECT_EQ(XqResKey(u"16"), u"_16");
  EXPECT_EQ(XqResKey(u"_x"), u"__x");
  EXPECT_EQ(XqResKey(u"x_1"), u"x_1");
  // Loading turns the name into its key first, so 16 is sought as _16.
  EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"16"), "sixteen");
  EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"_x"), "underscore");
  EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"PLAIN"), "as is");  // keys ignore letter case
  EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"x"), "");
  EXPECT_EQ(DataOf(*Source, ResTypeIconGroup, u"16"), "");  // looked up under _16
  EXPECT_EQ(DataOf(*Source, TResType{TResType::Named, u"wave"}, u"7"), "named type");

  TRef<TResList> List = Source->ListResources(ResTypeIcon, 1);
  // Listing takes one leading underscore off again, so _16 is given as 16 and __x as _x, the names
  // under which they load.
  EXPECT_EQ(List->Names(), (std::vector<std::u16string>{u"16", u"_x", u"plain"}));
  // Here listing and loading part: the bare key 16 has no underscore to lose and is listed, yet
  // loading 16 asks for _16 and finds nothing.
  EXPECT_EQ(Source->ListResources(ResTypeIconGroup, 0)->Names(), (std::vector<std::u16string>{u"16"}));
  EXPECT_EQ(Source->GetResourceName(ResTypeIcon, 1), u"_x");
  // The section holds three icons, so 3 is the first index past the end; it gives an empty name,
  // as a negative one does.
  EXPECT_EQ(Source->GetResourceName(ResTypeIcon, 3), u"");
  EXPECT_EQ(Source->GetResourceName(ResTypeIcon, -1), u"");
  // A type without a section lists nothing (and gets an empty section).
  EXPECT_EQ(Source->ListResources(TResType{TResType::Named, u"none"}, 5)->Count(), 0);
  EXPECT_TRUE(Source->Index()->FindSection(u"none"));

  TRef<TStream> Stream = Source->LoadResourceStream(ResTypeIcon, u"16");
  ASSERT_TRUE(Stream);
  EXPECT_EQ(Stream->GetPosition(), 0);
  // The stream covers the 7 bytes of "sixteen" alone, without the length field before them.
  EXPECT_EQ(Stream->GetSize(), 7);
  EXPECT_FALSE(Source->LoadResourceStream(ResTypeIcon, u"missing"));

  // An empty name is a caller's mistake and asserts, unlike an unknown name, which merely gives no
  // data.
  EXPECT_EQ(AssertTextOf([&] { DataOf(*Source, ResTypeIcon, u""); }), u"TXqResSource.LoadResourceData - Empty Resource Name");
}

// A record is bounded by the end of the file, not by the start of the index. Its payload starts at
// offset 10, so a length L is accepted while 10 + L < S: S - 11 still reads, and S - 10, ending
// exactly at the end, gives nothing. A length of 9 picks up the "[" that opens the index.
TEST(XqResSource, RecordsMustEndBeforeTheEndOfTheFile) {
  // One record at offset 6 whose length field is patched; the file is 6 + 4 + 8 + index + 4.
  const std::string Base = Named("icon", "_1", "12345678");
  const int32_t S = static_cast<int32_t>(Base.size());
  // Only the 4 length bytes at offset 6 are replaced, so the file size and the index stay the
  // same. The cast writes -4 as its two's complement bits.
  auto WithLength = [&](int32_t L) { return Base.substr(0, 6) + LE32(static_cast<uint32_t>(L)) + Base.substr(10); };
  struct {
    const char* Name;
    int32_t Length;
    std::string Data;
  } Cases[] = {
      {"its own length", 8, "12345678"},
      {"into the index", 9, "12345678["},
      {"to the last byte before the end", S - 6 - 4 - 1, Base.substr(10, static_cast<size_t>(S - 11))},
      {"to the end of the file", S - 6 - 4, ""},
      {"past the end", S, ""},
      {"negative", -4, ""},
      {"empty", 0, ""},
  };
  for (const auto& C : Cases) {
    bool Ok = false;
    TRef<TXqResSource> Source = Opened(WithLength(C.Length), Ok);
    // A bad record length doesn't stop the container from opening; it shows only when the record
    // is loaded.
    ASSERT_TRUE(Ok) << C.Name;
    EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"1"), C.Data) << C.Name;
  }

  // Offsets the index gives: none, zero, or so far that no length fits.
  for (const char* Offset : {"0", "-6", "abc", "99999"}) {
    const std::string Index = std::string("[icon]\r\n_1=") + Offset + "\r\n";
    bool Ok = false;
    // The record itself is sound and lies at offset 6, so an empty result can come only from the
    // offset in the index.
    TRef<TXqResSource> Source = Opened("XQRES0" + LE32(3) + "abc" + Index + LE32(static_cast<uint32_t>(Index.size())), Ok);
    ASSERT_TRUE(Ok);
    EXPECT_EQ(DataOf(*Source, ResTypeIcon, u"1"), "") << Offset;
  }
}

// A reader for other files that records what it was asked.
std::vector<std::u16string> HookCalls;
// Returning null makes OpenResSource fail for these paths, while HookCalls still proves that the
// reader was asked.
TRef<TResSource> RecordingHook(const std::u16string& Path) {
  HookCalls.push_back(Path);
  return nullptr;
}

TEST(XqResSource, OpenResSourceTakesContainersByExtensionAndPassesOtherFilesOn) {
  InitializeFileStreams();
  TTempDir Dir;
  const std::u16string Good = FromUtf8(Dir.Write("icons.XQRES", Named("icon", "_1", "x")));
  // These 16 bytes have the right magic and pass the 14-byte minimum, but the last four, "hort",
  // read as an index length far beyond the file.
  const std::u16string Damaged = FromUtf8(Dir.Write("bad.xqres", "XQRES0 too short"));
  // The content is a good container, so its refusal shows that the extension decides.
  const std::u16string Other = FromUtf8(Dir.Write("module.dll", Named("icon", "_1", "x")));

  TRef<TResSource> Source = OpenResSource(Good);
  ASSERT_TRUE(dynamic_cast<TXqResSource*>(Source.Get()));
  EXPECT_EQ(Source->FileName(), Good);
  EXPECT_EQ(Source->GetResourceName(ResTypeIcon, 0), u"1");

  // Without a reader of other files, nothing else opens.
  EXPECT_FALSE(OpenResSource(Other));
  EXPECT_FALSE(OpenResSource(Damaged));

  // The hook is global, so the former one is put back at the end for the tests that follow.
  const TOpenResSourceFunc Saved = ModuleResSourceHook;
  ModuleResSourceHook = RecordingHook;
  HookCalls.clear();
  EXPECT_FALSE(OpenResSource(Other));
  EXPECT_FALSE(OpenResSource(Damaged));
  EXPECT_FALSE(OpenResSource(FromUtf8(Dir.File("missing.xqres"))));
  EXPECT_TRUE(OpenResSource(Good));
  ModuleResSourceHook = Saved;
  // Good is missing from the list because a container that opens never reaches the hook; a damaged
  // or absent one does.
  EXPECT_EQ(HookCalls, (std::vector<std::u16string>{Other, Damaged, FromUtf8(Dir.File("missing.xqres"))}));
}

}  // namespace
