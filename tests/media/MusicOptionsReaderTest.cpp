// The music options reader's view of a project: slide start positions that never go back, the
// GUID runs that link music items to slides, and a damaged slide count.
#include <gtest/gtest.h>

#include "foundation/ByteString.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "media/MusicOptionsReader.h"

namespace musicoptionsreader_test {

int32_t SlideOfGuid(const TMusicOptionsReader& R, const char16_t* Key) {
  return R.GuidSlides.GetValue(TByteString::FromUnicode(Key), -1);
}

TEST(MusicOptionsReader, ParseGuidListStoresEachBracedKeyAndStopsAtTheFirstOtherCharacter) {
  TIntHashList Map;
  Map.Init();
  EXPECT_EQ(ParseGuidList(Map, 3, u"{a}{b}x{c}"), 7);
  EXPECT_EQ(Map.GetValue(TByteString::FromUnicode(u"{a}"), -1), 3);
  EXPECT_EQ(Map.GetValue(TByteString::FromUnicode(u"{b}"), -1), 3);
  EXPECT_EQ(Map.GetValue(TByteString::FromUnicode(u"{c}"), -1), -1);
  EXPECT_EQ(ParseGuidList(Map, 4, u"{b}{open"), 0);  // an unclosed group runs to the end
  EXPECT_EQ(Map.GetValue(TByteString::FromUnicode(u"{b}"), -1), 4);
  EXPECT_EQ(Map.GetValue(TByteString::FromUnicode(u"{open"), -1), 4);
  EXPECT_EQ(ParseGuidList(Map, 5, u""), 0);
}

TEST(MusicOptionsReader, ProjectGivesMonotoneSlidePositionsAndLinksWithLaterSlidesWinning) {
  TRef<TIniFile> P(new TIniFile());
  P->WriteInteger(u"Times", u"opt_slidescount", 4);
  P->WriteInteger(u"Times", u"opt_synchpos1", 5000);
  P->WriteInteger(u"Times", u"opt_synchpos2", 3000);  // goes back: kept at 5000
  P->WriteInteger(u"Times", u"opt_synchpos3", 12000);
  P->WriteString(u"Slide1", u"LinkedAudio", u"{g1}{g2}");
  P->WriteString(u"Slide3", u"LinkedAudio", u"{g2}");
  P->WriteString(u"Slide5", u"LinkedAudio", u"{beyond}");  // past the slide count: not read
  TMusicOptionsReader R(P.Get());
  EXPECT_EQ(R.SlideCount, 4);
  EXPECT_EQ(R.SyncPos, (std::vector<int32_t>{0, 5000, 5000, 12000}));
  EXPECT_EQ(SlideOfGuid(R, u"{g1}"), 0);
  EXPECT_EQ(SlideOfGuid(R, u"{g2}"), 2);
  EXPECT_EQ(SlideOfGuid(R, u"{beyond}"), -1);
}

TEST(MusicOptionsReader, ReaderWithoutProjectHasNoPositionsAndNoLinks) {
  TMusicOptionsReader R(nullptr);
  EXPECT_TRUE(R.SyncPos.empty());
  EXPECT_EQ(R.SlideCount, 0);
  EXPECT_EQ(R.GuidSlides.Used, 0);
}

TEST(MusicOptionsReader, DamagedSlideCountsAreHarmless) {
  // A count of two billion would allocate gigabytes and walk as many sections: it is capped.
  TRef<TIniFile> Huge(new TIniFile());
  Huge->WriteInteger(u"Times", u"opt_slidescount", 2000000000);
  Huge->WriteString(u"Slide2", u"LinkedAudio", u"{x}");
  TMusicOptionsReader R(Huge.Get());
  EXPECT_EQ(R.SlideCount, TMusicOptionsReader::MaxSlideCount);
  EXPECT_EQ(R.SyncPos.size(), static_cast<size_t>(TMusicOptionsReader::MaxSlideCount));
  EXPECT_EQ(SlideOfGuid(R, u"{x}"), 1);
  TIniObject* Music = new TIniObject(Huge->ForceSection(u"Main"), u"Music", u"Music");
  TIniObject* Item = new TIniObject(Music, u"i", u"TMusicItem");
  Item->WriteItemString(u"FileName", u"a.mp3");
  Item->WriteItemString(u"Duration", u"3000");
  Item->WriteItemString(u"GUID", u"{x}");
  R.Convert(Music, {}, -1, true);
  EXPECT_EQ(R.TrackLength, 3000);  // slide 2 starts at 0: nothing before it

  TRef<TIniFile> Negative(new TIniFile());
  Negative->WriteInteger(u"Times", u"opt_slidescount", -1);
  Negative->WriteString(u"Slide1", u"LinkedAudio", u"{y}");
  TMusicOptionsReader N(Negative.Get());
  EXPECT_EQ(N.SyncPos, (std::vector<int32_t>{0}));
  EXPECT_EQ(N.GuidSlides.Used, 0);
}

TEST(MusicOptionsReader, MissingTimesSectionIsCreated) {
  TRef<TIniFile> P(new TIniFile());
  TMusicOptionsReader R(P.Get());
  EXPECT_NE(P->FindSection(u"Times"), nullptr);
  EXPECT_EQ(R.SyncPos, (std::vector<int32_t>{0}));
}

}  // namespace musicoptionsreader_test
