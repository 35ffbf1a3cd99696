// Conversion of music trees into composite descriptions: parallel tracks, cross-fades, pauses,
// slide links, volumes, random order and sound comments. The descriptions are checked by their
// items and envelopes, read back from the text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "foundation/Random.h"
#include "foundation/Ref.h"
#include "media/CompositeParams.h"
#include "media/MusicOptionsReader.h"
#include "foundation/TextConv.h"
#include "support/LinesLog.h"

namespace musicconvert_test {

using TKeys = std::vector<std::pair<const char16_t*, std::u16string>>;

// The keys of a fresh object do not exist yet, so the last argument of ItemByPath has them made on
// the way. Every object gets the same name "o"; the tests tell objects apart by Type and by their
// keys.
TIniObject* AddObject(TIniList* Parent, const char16_t* Type, const TKeys& Keys = {}) {
  auto* O = new TIniObject(Parent, u"o", Type);
  for (const auto& K : Keys) TIniItem::SetString(TIniList::ItemByPath(O, K.first, u'/', true), K.second);
  return O;
}

// More is taken by value so that the two keys can be appended without touching the caller's list.
// Name becomes the FileName key, by which ItemNamed later finds the converted item.
TIniObject* AddItem(TIniList* Parent, const char16_t* Name, int32_t Duration, TKeys More = {}) {
  More.push_back({u"FileName", Name});
  More.push_back({u"Duration", IntToStr(Duration)});
  return AddObject(Parent, u"TMusicItem", More);
}

// Music hangs in the section Main of Project, and Project is declared first because the
// constructor builds Music inside it. A test that needs slide times or links writes them to
// Project and hands that to the reader; the others give the reader nullptr.
struct TMusicFixture {
  TRef<TIniFile> Project{new TIniFile()};
  TIniObject* Music = nullptr;
  TMusicFixture() { Music = new TIniObject(Project->ForceSection(u"Main"), u"Music", u"Music"); }
};

// A text that does not parse is recorded as a failure but does not stop the test; the caller still
// gets an object, so the checks after it run on whatever was read.
TRef<TCompositeParams> Load(const std::u16string& Text) {
  auto P = MakeRef<TCompositeParams>();
  EXPECT_TRUE(P->LoadFromText(Text));
  return P;
}

using TPoints = std::vector<std::pair<int32_t, int32_t>>;
// Envelope J of the item as (time, volume) pairs. Times are milliseconds from the item's own
// start, not the track's, and a volume of 1000 is full. An item without fades, or a J past the
// last one, gives an empty list, so "no envelope" can be tested with empty().
TPoints Env(TCompositeItem* Item, int32_t J) {
  TPoints R;
  if (!Item->Fades || J >= Item->Fades->Count()) return R;
  TVolumeParams* E = Item->Fades->GetParams(J);
  for (int32_t I = 0; I < E->Count(); ++I) R.push_back({E->GetItem(I)->Time, E->GetItem(I)->Volume});
  return R;
}

// Gives the first item with that name, so names within one test must differ. A miss records a
// failure and returns a shared dummy instead of null, because the callers dereference the result
// at once.
TCompositeItem* ItemNamed(TCompositeParams* P, const std::u16string& Name) {
  for (int32_t I = 0; I < P->Count(); ++I)
    if (P->GetItem(I)->FileName == Name) return P->GetItem(I);
  ADD_FAILURE() << "no item";
  static TCompositeItem Dummy;
  return &Dummy;
}

// Each track keeps a clock of its own from 0: three items of 10000 end at 30000, three of 12000 at
// 36000, and the longest gives TrackLength. Counting the muted track would make it 90000 and the
// item count 7.
TEST(MusicConvert, TracksPlayInParallelAndMutedTracksAddNothing) {
  TMusicFixture F;
  TIniObject* T1 = AddObject(F.Music, u"TMusicTrack");
  for (const char16_t* N : {u"a1", u"a2", u"a3"}) AddItem(T1, N, 10000);
  TIniObject* T2 = AddObject(F.Music, u"TMusicTrack");
  for (const char16_t* N : {u"b1", u"b2", u"b3"}) AddItem(T2, N, 12000);
  TIniObject* Muted = AddObject(F.Music, u"TMusicTrack", {{u"IsMute", u"1"}});
  AddItem(Muted, u"m", 90000);
  AddObject(F.Music, u"TMusicOptions", {{u"IsRepeat", u"1"}});
  TMusicOptionsReader R(F.Project.Get());
  // The -1 is the highest index of the extras, so none are used. The last argument decides about
  // shuffling: true keeps the listed order even in a random track.
  R.Convert(F.Music, {}, -1, false);
  EXPECT_EQ(R.Repeat, 1);
  EXPECT_EQ(R.TrackLength, 36000);
  auto P = Load(R.TrackText);
  ASSERT_EQ(P->Count(), 6);
  EXPECT_EQ(ItemNamed(P.Get(), u"a1")->TimeLine, 0);
  EXPECT_EQ(ItemNamed(P.Get(), u"a3")->TimeLine, 20000);
  EXPECT_EQ(ItemNamed(P.Get(), u"b1")->TimeLine, 0);
  EXPECT_EQ(ItemNamed(P.Get(), u"b3")->TimeLine, 24000);
  // Without a cross-fade, fades or a volume of its own an item gets no envelope at all, rather
  // than a flat one at 1000.
  EXPECT_TRUE(Env(ItemNamed(P.Get(), u"a1"), 0).empty());
}

TEST(MusicConvert, CrossFadesPausesLinksAndVolumes) {
  TMusicFixture F;
  F.Project->WriteInteger(u"Times", u"opt_slidescount", 6);
  // Position N is where slide N + 1 starts, so slide 5, which carries the link, starts at 40000.
  for (int32_t I = 1; I < 6; ++I) F.Project->WriteInteger(u"Times", u"opt_synchpos" + IntToStr(I), I * 10000);
  F.Project->WriteString(u"Slide5", u"LinkedAudio", u"{L}");
  TIniObject* T = AddObject(F.Music, u"TMusicTrack");
  AddItem(T, u"first", 10000);
  // The first item ends at 10000, and 2000 of overlap brings this start back to 8000. The same
  // 2000 ms give the first item its fade-out and this one its fade-in.
  AddItem(T, u"crossed", 10000, {{u"CrossMode", u"0"}, {u"Cross", u"2000"}});             // 8000 .. 18000
  // Mode 1 leaves a gap instead of an overlap: 18000 + 1500 = 19500.
  AddItem(T, u"paused", 5000, {{u"CrossMode", u"1"}, {u"Pause", u"1500"}});               // 19500 .. 24500
  AddItem(T, u"silent", 3000, {{u"CrossMode", u"2"}, {u"Volume", u"0"}});                 // 24500 .. 27500
  AddItem(T, u"half", 4000, {{u"CrossMode", u"2"}, {u"Volume", u"50"}});                  // 27500 .. 31500
  AddItem(T, u"long", 20000, {{u"CrossMode", u"2"}, {u"FadeIn", u"300"}, {u"FadeOut", u"700"}});  // cut at 39000
  // The GUID ties the item to slide 5, and its Cross moves it ahead of the slide: 40000 - 1000 =
  // 39000. That start also cuts the long item, which would otherwise run to 51500.
  AddItem(T, u"linked", 5000, {{u"GUID", u"{L}"}, {u"Cross", u"1000"}});
  TMusicOptionsReader R(F.Project.Get());
  R.Convert(F.Music, {}, -1, true);
  auto P = Load(R.TrackText);
  ASSERT_EQ(P->Count(), 6);  // the silent item is gone
  EXPECT_EQ(Env(ItemNamed(P.Get(), u"first"), 0), (TPoints{{8000, 1000}, {10000, 0}}));
  TCompositeItem* Crossed = ItemNamed(P.Get(), u"crossed");
  EXPECT_EQ(Crossed->TimeLine, 8000);
  EXPECT_EQ(Env(Crossed, 0), (TPoints{{0, 0}, {2000, 1000}}));
  EXPECT_EQ(ItemNamed(P.Get(), u"paused")->TimeLine, 19500);
  TCompositeItem* Half = ItemNamed(P.Get(), u"half");
  EXPECT_EQ(Half->TimeLine, 27500);  // the silent item's 3000 ms stay used
  EXPECT_EQ(Env(Half, 0), (TPoints{{0, 500}, {4000, 500}}));
  TCompositeItem* Long = ItemNamed(P.Get(), u"long");
  EXPECT_EQ(Long->TimeLine, 31500);
  EXPECT_EQ(Long->Duration, 39000 - 31500);
  // The fade-out is counted back from the cut length, not from the 20000 in the file: 7500 - 700 =
  // 6800.
  EXPECT_EQ(Env(Long, 0), (TPoints{{0, 0}, {300, 1000}, {6800, 1000}, {7500, 0}}));
  TCompositeItem* Linked = ItemNamed(P.Get(), u"linked");
  EXPECT_EQ(Linked->TimeLine, 39000);
  EXPECT_EQ(R.TrackLength, 44000);
}

// The overlap is bounded by the length of the item before, not by that of the item faded in: 10000
// is accepted although the second item lasts only 6000. A longer one is reduced to 10000 and
// logged, which keeps start times from going below 0.
TEST(MusicConvert, CrossFadesReachBackNoFurtherThanTheItemBefore) {
  // A 10 s item, a 6 s item cross-faded into it, a 1 s item after: every item stays, the track
  // lasts to the end of the longest.
  struct TCase {
    const char16_t* Cross;
    int32_t SecondAt, ThirdAt, Track;
    bool Logged;
  };
  // With an overlap of 10000 the second item runs 0 .. 6000 and the third 6000 .. 7000, so the
  // first one, ending at 10000, sets the track length. The last row is the largest int32_t, where
  // careless sums of times would overflow.
  for (const TCase& C : {TCase{u"0", 10000, 16000, 17000, false}, TCase{u"10000", 0, 6000, 10000, false},
                         TCase{u"12000", 0, 6000, 10000, true}, TCase{u"17000", 0, 6000, 10000, true},
                         TCase{u"2147483647", 0, 6000, 10000, true}}) {
    SCOPED_TRACE(ToUtf8(C.Cross));
    // A new log for each row, so that a message from an earlier row cannot satisfy the check of a
    // later one.
    TLinesLog* Log = InstallLinesLog();
    TMusicFixture F;
    TIniObject* T = AddObject(F.Music, u"TMusicTrack");
    AddItem(T, u"first", 10000);
    AddItem(T, u"second", 6000, {{u"CrossMode", u"0"}, {u"Cross", C.Cross}});
    AddItem(T, u"third", 1000, {{u"CrossMode", u"2"}});
    TMusicOptionsReader R(F.Project.Get());
    R.Convert(F.Music, {}, -1, false);
    auto P = Load(R.TrackText);
    ASSERT_EQ(P->Count(), 3);
    EXPECT_EQ(ItemNamed(P.Get(), u"first")->Duration, 10000);
    EXPECT_EQ(ItemNamed(P.Get(), u"second")->TimeLine, C.SecondAt);
    EXPECT_EQ(ItemNamed(P.Get(), u"second")->Duration, 6000);
    EXPECT_EQ(ItemNamed(P.Get(), u"third")->TimeLine, C.ThirdAt);
    EXPECT_EQ(R.TrackLength, C.Track);
    EXPECT_EQ(Log->Has(u"is longer than the item before"), C.Logged);
    if (C.SecondAt == 0) {
      // The first item fades out over all of its length, never from before its start.
      EXPECT_EQ(Env(ItemNamed(P.Get(), u"first"), 0), (TPoints{{0, 1000}, {10000, 0}}));
    }
    SetLog(nullptr);
  }
}

// Linked items are fixed points: what comes before them is shortened, and what follows counts on
// from their end. Here both a plain start at 0 and a cross-faded start have to respect the cut.
TEST(MusicConvert, CrossFadedItemsCutShortByALinkedItemEndAtItsStart) {
  TMusicFixture F;
  F.Project->WriteInteger(u"Times", u"opt_slidescount", 3);
  F.Project->WriteInteger(u"Times", u"opt_synchpos1", 12000);
  F.Project->WriteInteger(u"Times", u"opt_synchpos2", 20000);
  // Slide 2 starts at the first position, 12000, and slide 3 at the second, 20000.
  F.Project->WriteString(u"Slide2", u"LinkedAudio", u"{B}");
  F.Project->WriteString(u"Slide3", u"LinkedAudio", u"{D}");
  TIniObject* T = AddObject(F.Music, u"TMusicTrack");
  // A cross-fade into the first item has nothing to overlap: it starts at 0 and is cut at 12 s.
  AddItem(T, u"a", 15000, {{u"CrossMode", u"0"}, {u"Cross", u"4000"}});
  AddItem(T, u"b", 5000, {{u"GUID", u"{B}"}});  // 12000 .. 17000
  // Cross-faded into b from 14000, cut where d starts.
  AddItem(T, u"c", 9000, {{u"CrossMode", u"0"}, {u"Cross", u"3000"}});
  AddItem(T, u"d", 1000, {{u"GUID", u"{D}"}});
  TLinesLog* Log = InstallLinesLog();
  TMusicOptionsReader R(F.Project.Get());
  R.Convert(F.Music, {}, -1, false);
  auto P = Load(R.TrackText);
  ASSERT_EQ(P->Count(), 4);
  EXPECT_EQ(ItemNamed(P.Get(), u"a")->TimeLine, 0);
  EXPECT_EQ(ItemNamed(P.Get(), u"a")->Duration, 12000);
  EXPECT_EQ(ItemNamed(P.Get(), u"b")->TimeLine, 12000);
  EXPECT_EQ(ItemNamed(P.Get(), u"c")->TimeLine, 14000);
  // Starting at 17000 - 3000 = 14000, c would last until 23000; d at 20000 leaves it 6000.
  EXPECT_EQ(ItemNamed(P.Get(), u"c")->Duration, 6000);
  EXPECT_EQ(ItemNamed(P.Get(), u"d")->TimeLine, 20000);
  EXPECT_EQ(R.TrackLength, 21000);
  EXPECT_TRUE(Log->Has(u"4000 ms into a is longer than the item before; 0 ms used"));
  SetLog(nullptr);
}

TEST(MusicConvert, RandomTracksKeepTheirOrderForTheReadersLife) {
  // A fixed seed makes the shuffle repeatable. Without it the check that the order differs from
  // the listed one could fail by chance.
  RandomSeed(7);
  TMusicFixture F;
  TIniObject* T = AddObject(F.Music, u"TMusicTrack", {{u"IsRandom", u"1"}});
  std::vector<std::u16string> Names;
  for (int32_t I = 0; I < 12; ++I) {
    Names.push_back(u"i" + IntToStr(I));
    AddItem(T, Names.back().c_str(), 1000);
  }
  // Sorts by start time, because the order of items in the text need not be the order of play. All
  // items last 1000 ms one after another, so no two starts are equal and names never decide.
  auto OrderOf = [](const std::u16string& Text) {
    auto P = Load(Text);
    std::vector<std::pair<int32_t, std::u16string>> R;
    for (int32_t I = 0; I < P->Count(); ++I) R.push_back({P->GetItem(I)->TimeLine, P->GetItem(I)->FileName});
    std::sort(R.begin(), R.end());
    std::vector<std::u16string> N;
    for (auto& X : R) N.push_back(X.second);
    return N;
  };
  TMusicOptionsReader R(F.Project.Get());
  R.Convert(F.Music, {}, -1, false);
  const auto First = OrderOf(R.TrackText);
  EXPECT_NE(First, Names);
  // The same reader must repeat its first shuffle, so a second conversion does not rearrange what
  // was already given out.
  R.Convert(F.Music, {}, -1, false);
  EXPECT_EQ(OrderOf(R.TrackText), First);
  R.Convert(F.Music, {}, -1, true);
  EXPECT_EQ(OrderOf(R.TrackText), Names);
}

TEST(MusicConvert, VolumeLinesAreShiftedByTheItemsStartTime) {
  // Points at 2 s and 4 s of the file (44100 samples per second, volumes in 1/65536); the item
  // plays the file from 1 s, so they fall at 1 s and 3 s of the item; the line ends at the
  // item's end with the volume it has there.
  TMusicFixture F;
  const std::u16string Line = u"88200:65536,176400:32768,441000:0";
  AddItem(F.Music, u"song", 8000, {{u"StartTime", u"1000"}, {u"VolumeParams", Line}});
  AddObject(F.Music, u"TSoundComment",
            {{u"FileName", u"c.mp3"}, {u"Duration", u"2000"}, {u"StartTime", u"1000"}, {u"VolumeParams", Line}});
  TMusicOptionsReader R(nullptr);
  R.Convert(F.Music, {}, -1, true);
  auto P = Load(R.TrackText);
  ASSERT_EQ(P->Count(), 1);
  EXPECT_EQ(P->GetItem(0)->BeginTime, 1000);
  // The third point lies at 10 s of the file, 9 s of the item, beyond its end at 8000. The line is
  // therefore cut there with the value between its neighbours: 500 at 3000 falls to 0 at 9000,
  // which leaves 83 at 8000.
  EXPECT_EQ(Env(P->GetItem(0), 0), (TPoints{{1000, 1000}, {3000, 500}, {8000, 83}}));
  auto C = Load(R.CommentText);
  ASSERT_EQ(C->Count(), 1);
  // The comment lasts only 2000 ms, so its cut falls halfway between 1000 at 1000 and 500 at 3000,
  // which is 750.
  EXPECT_EQ(Env(C->GetItem(0), 0), (TPoints{{1000, 1000}, {2000, 750}}));
}

TEST(MusicConvert, CommentsAreLimitedAndLastToTheLatestEndOfTheirParts) {
  TMusicFixture F;
  AddObject(F.Music, u"TSoundComment", {{u"FileName", u"c.mp3"}, {u"Duration", u"8000"}, {u"Pause", u"1000"}});
  TMusicOptionsReader R(nullptr);
  R.CommentLimit = 5000;
  R.Convert(F.Music, {}, -1, true);
  // The pause counts towards the length: 1000 + 8000 = 9000, reduced to the limit. Comments have a
  // length of their own and leave TrackLength at 0.
  EXPECT_EQ(R.CommentLength, 5000);
  EXPECT_EQ(R.TrackLength, 0);

  TMusicFixture G;
  AddObject(G.Music, u"TSoundComment", {{u"FileName", u"c.mp3"}, {u"Duration", u"1000"}});
  TExtraMusicItemArray Extras(2);
  // Starts at 500 and lasts 6000, so it ends at 6500, well after the comment's 1000. The factor
  // 0.5 becomes a flat envelope at 500.
  Extras[0] = {u"v.mp4", 500, 0, 6000, 0.5f};
  Extras[1] = {u"w.mp4", 0, 0, 99999, 1.0f};  // beyond ExtrasHigh
  TMusicOptionsReader S(nullptr);
  // The 0 is the last index used, not a count, so only Extras[0] takes part.
  S.Convert(G.Music, Extras, 0, true);
  EXPECT_EQ(S.CommentLength, 6500);
  auto P = Load(S.CommentText);
  ASSERT_EQ(P->Count(), 2);
  EXPECT_EQ(P->GetItem(1)->FileName, u"v.mp4");
  EXPECT_EQ(Env(P->GetItem(1), 0), (TPoints{{0, 500}, {6000, 500}}));

  // A name of "ERROR" in any case counts as empty: the comment has no file.
  TMusicFixture E;
  AddObject(E.Music, u"TSoundComment", {{u"FileName", u"Error"}, {u"Duration", u"1000"}});
  TMusicOptionsReader X(nullptr);
  X.Convert(E.Music, {}, -1, true);
  // The duration still counts although there is no file to play.
  EXPECT_EQ(X.CommentLength, 1000);
  EXPECT_EQ(X.CommentText.find(u"Error"), std::u16string::npos);

  // A damaged negative duration gives no length rather than a negative one.
  TMusicFixture N;
  AddObject(N.Music, u"TSoundComment", {{u"FileName", u"c.mp3"}, {u"Duration", u"-5000"}});
  TMusicOptionsReader Y(nullptr);
  Y.Convert(N.Music, {}, -1, true);
  EXPECT_EQ(Y.CommentLength, 0);
}

}  // namespace musicconvert_test
