// The show's music model over project folders written by tests/tools/showwriter.py: the
// disable switch, the main play list, one slide info per slide with its times and comment,
// how far a comment may run, and the repeat flag in sync mode.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/FileStream.h"
#include "foundation/Locks.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "imaging/Imaging.h"
#include "media/CompositeParams.h"
#include "media/VykMusicSource.h"
#include "show/Show.h"
#include "show/FileSource.h"
#include "show/ShowLocator.h"
#include "show/ShowTreeText.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace vykmusicsource_test {

// A JSON string literal of S (the writer's batch file holds one JSON list per line).
std::string MusicShowJson(const std::string& S) {
  std::string Out = "\"";
  for (const unsigned char C : S) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C == '\n') {
      Out += "\\n";
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out + "\"";
}

// Folder shows with the project texts Texts, written in one run of the writer and opened as
// the player opens them.
struct TMusicShows {
  TTempDir Dir;
  std::vector<TRef<TVykShowLocator>> Locators;
  explicit TMusicShows(const std::vector<std::string>& Texts) {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    std::string Batch;
    for (size_t I = 0; I < Texts.size(); ++I)
      Batch += "[" + MusicShowJson(Dir.File("show" + std::to_string(I))) +
               ", \"--folder\", \"--entry\", \"Project.vyk\", \"0\", " + MusicShowJson(Texts[I]) + "]\n";
    RunToolScript("showwriter.py", {"--batch", Dir.Write("shows.batch", Batch)});
    for (size_t I = 0; I < Texts.size(); ++I) {
      Locators.push_back(OpenProject(FromUtf8(Dir.File("show" + std::to_string(I) + "/Project.vyk"))));
      if (!Locators.back()) ADD_FAILURE() << "not opened: " << Texts[I];
    }
  }
  TVykSource* Source(size_t I) { return Locators[I]->GetSource(); }
  TRef<TVykMusicSource> Model(size_t I) { return MakeRef<TVykMusicSource>(Source(I)); }
};

// "Times" for slides ending at Ends, and a 1000 ms transition into every slide.
std::string MusicShowTimes(const std::vector<int>& Ends) {
  std::string S = "[Times]\nopt_slidescount=" + std::to_string(Ends.size()) + "\n";
  for (size_t I = 0; I < Ends.size(); ++I) S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Ends[I]) + "\n";
  return S;
}

std::string SlideSection(int N, const std::string& Body = "") {
  return "[Slide" + std::to_string(N) + "]\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=1000\nend\n" + Body;
}

std::string CommentMusic(const std::string& FileName, int Duration) {
  return "object Music:Music\n  object c:TSoundComment\n    FileName=" + FileName +
         "\n    Duration=" + std::to_string(Duration) + "\n  end\nend\n";
}

TEST(VykMusicSource, DisabledMusicBuildsNothingAndTheMusicObjectIsFoundByType) {
  TMusicShows Show({"[Main]\nobject Other:Group\nend\nobject Tunes:MUSIC\n  music_disable=1\n"
                  "  object t:TMusicTrack\n    object i:TMusicItem\n      FileName=a.mp3\n      Duration=5000\n"
                  "    end\n  end\nend\n" +
                  MusicShowTimes({5000, 9000}) + SlideSection(1, CommentMusic("c.mp3", 1000)) + SlideSection(2)});
  auto Model = Show.Model(0);
  EXPECT_EQ(Model->Enabled, 0);
  EXPECT_EQ(Model->SlideCount(), 0);
  EXPECT_EQ(Model->MainPlayList->Count, 0);
  EXPECT_EQ(Model->MainPlayList->Repeat, 0);
}

TEST(VykMusicSource, MainPlayListHoldsTheConvertedMusicAndEverySlideHasAnInfo) {
  TMusicShows Show({"[Main]\nobject Tunes:Music\n  object o:TMusicOptions\n    IsRepeat=1\n  end\n"
                  "  object t:TMusicTrack\n    object i:TMusicItem\n      FileName=a.mp3\n      Duration=7000\n"
                  "    end\n    object j:TMusicItem\n      FileName=b.mp3\n      Duration=4000\n    end\n  end\nend\n" +
                  MusicShowTimes({5000, 9000, 15000}) + SlideSection(1) +
                  SlideSection(2, "object v:Video\n  FileName=clip.mp4\n  Duration=2500\n  StartVYKTime=100\nend\n") +
                  SlideSection(3)});
  auto Model = Show.Model(0);
  EXPECT_EQ(Model->Enabled, 1);
  EXPECT_EQ(Model->NoRandom, 1);
  EXPECT_EQ(Model->SyncMode, 0);
  EXPECT_EQ(Model->LimitComments, 1);
  EXPECT_EQ(Model->Repeat, 1);
  EXPECT_EQ(Model->ShowDuration(), 15000);
  const TPlayList* List = Model->MainPlayList.Get();
  ASSERT_EQ(List->Count, 1);
  EXPECT_EQ(List->Repeat, 1);
  EXPECT_EQ(List->Duration, 11000);
  const TMusicItemInfo Entry = List->GetItem(0);
  EXPECT_EQ(Entry.Start, 0);
  EXPECT_EQ(Entry.Length, 11000);
  auto Params = MakeRef<TCompositeParams>();
  ASSERT_TRUE(Params->LoadFromText(Entry.FileName));
  ASSERT_EQ(Params->Count(), 2);
  EXPECT_EQ(Params->GetItem(1)->FileName, u"b.mp3");
  EXPECT_EQ(Params->GetItem(1)->TimeLine, 7000);

  // No slide has a "Music" object: only the video of slide 2 makes a comment.
  ASSERT_EQ(Model->SlideCount(), 3);
  const std::vector<int32_t> Next = {1, 2, 0};
  for (int32_t I = 0; I < 3; ++I) {
    const TSlideMusicInfo* Info = Model->SlideInfo(I);
    TSlideInfo Expected;
    Show.Source(0)->GetSlideTiming(I, Expected);
    EXPECT_EQ(Info->Timing.Start, Expected.Start);
    EXPECT_EQ(Info->Timing.End, Expected.End);
    EXPECT_EQ(Info->Timing.Incoming, Expected.Incoming);
    EXPECT_EQ(Info->Timing.Outgoing, Expected.Outgoing);
    EXPECT_EQ(Info->NextSlide, Next[static_cast<size_t>(I)]);
    EXPECT_EQ(Info->CommentStart, 0);
    EXPECT_EQ(Info->Comment.empty(), I != 1) << I;
  }
  EXPECT_EQ(Model->SlideInfo(1)->Timing.Incoming, 1000);
  EXPECT_EQ(Model->SlideInfo(1)->CommentLength, 2600);
  ASSERT_TRUE(Params->LoadFromText(Model->SlideInfo(1)->Comment));
  ASSERT_EQ(Params->Count(), 1);
  EXPECT_EQ(Params->GetItem(0)->FileName, u"clip.mp4");
  EXPECT_EQ(Params->GetItem(0)->TimeLine, 100);
  EXPECT_EQ(Params->GetItem(0)->Duration, 2500);
}

TEST(VykMusicSource, CommentsRunToTheirSlidesEndOrUntilTheNextComment) {
  // Slides of 10 s each; slide 2 holds a 60 s comment, slide 3 a comment without a file.
  struct TCase {
    const char* FullyPlay;
    bool CommentOnSlide4;
    double Length;  // of slide 2's comment
  } Cases[] = {
      {"0", true, 10000},   // to the end of slide 2
      {"1", true, 20000},   // to the end of slide 3, just before the next comment
      {"1", false, 40000},  // no later comment: to the end of the last slide
  };
  std::vector<std::string> Texts;
  for (const TCase& C : Cases)
    Texts.push_back(std::string("[Main]\nopt_fullyplaysound=") + C.FullyPlay + "\n" +
                    MusicShowTimes({10000, 20000, 30000, 40000, 50000}) + SlideSection(1) +
                    SlideSection(2, CommentMusic("long.mp3", 60000)) + SlideSection(3, CommentMusic("", 5000)) +
                    SlideSection(4, C.CommentOnSlide4 ? CommentMusic("next.mp3", 1000) : "") + SlideSection(5));
  TMusicShows Shows(Texts);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    auto Model = Shows.Model(I);
    ASSERT_EQ(Model->SlideCount(), 5);
    EXPECT_EQ(Model->LimitComments, C.FullyPlay[0] == '0' ? 1 : 0);
    EXPECT_EQ(Model->SlideInfo(1)->CommentLength, C.Length) << C.FullyPlay << " " << C.CommentOnSlide4;
    EXPECT_TRUE(Model->SlideInfo(0)->Comment.empty());
  }
}

TEST(VykMusicSource, SyncModeClearsTheModelsRepeatWhenTheShowIsShorterThanTheMusic) {
  struct TCase {
    const char* SyncMode;
    int ShowEnd;
    uint8_t ModelRepeat;
  } Cases[] = {
      {"1", 55000, 0},  // 55000 < 60000 + 200
      {"1", 60199, 0},
      {"1", 60200, 1},
      {"0", 55000, 1},
  };
  std::vector<std::string> Texts;
  for (const TCase& C : Cases)
    Texts.push_back(std::string("[Main]\nopt_syncmode=") + C.SyncMode +
                    "\nobject Music:Music\n  object o:TMusicOptions\n    IsRepeat=1\n  end\n"
                    "  object i:TMusicItem\n    FileName=a.mp3\n    Duration=60000\n  end\nend\n" +
                    MusicShowTimes({C.ShowEnd}) + SlideSection(1));
  TMusicShows Shows(Texts);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    auto Model = Shows.Model(I);
    EXPECT_EQ(Model->SyncMode, C.SyncMode[0] == '1' ? 1 : 0);
    EXPECT_EQ(Model->Repeat, C.ModelRepeat) << C.SyncMode << " " << C.ShowEnd;
    EXPECT_EQ(Model->MainPlayList->Repeat, 1);
    EXPECT_EQ(Model->MainPlayList->Duration, 60000);
  }
}

// The model reads the project tree on the music thread: it waits while another thread holds
// the show's project lock, and is built once the lock is free.
TEST(VykMusicSource, TheModelIsBuiltUnderTheShowsProjectLock) {
  TMusicShows Show({"[Main]\nobject Tunes:Music\n  object t:TMusicTrack\n    object i:TMusicItem\n"
                  "      FileName=a.mp3\n      Duration=5000\n    end\n  end\nend\n" +
                  MusicShowTimes({5000}) + SlideSection(1)});
  TVykSource* Source = Show.Source(0);
  std::atomic<bool> Built{false};
  TRef<TVykMusicSource> Model;
  Source->ProjectLock().Enter();
  std::thread Music([&] {
    Model = MakeRef<TVykMusicSource>(Source);
    Built = true;
  });
  SleepMs(200);
  EXPECT_FALSE(Built.load()) << "the model read the tree while another thread held the lock";
  Source->ProjectLock().Leave();
  Music.join();
  ASSERT_TRUE(Built.load());
  EXPECT_EQ(Model->MainPlayList->Count, 1);
}

// A slide whose section is missing makes the show damaged: the opener refuses it, and a model
// built over such a tree all the same gives that slide no sound instead of raising.
TEST(VykMusicSource, ASlideWithoutASectionHasNoSoundAndItsShowIsRefused) {
  const std::string Text = "[Main]\n" + MusicShowTimes({5000, 9000}) + SlideSection(1, CommentMusic("c.mp3", 1000));
  TTempDir Dir;
  RunToolScript("showwriter.py", {"--folder", Dir.File("show"), "--entry", "Project.vyk", "0", Text});
  EXPECT_FALSE(OpenProject(FromUtf8(Dir.File("show/Project.vyk"))));

  auto Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  TRef<TIniFile> Tree = ShowTreeOf(Text);
  auto Source = MakeRef<TVykSource>(Accessor.Get(), Tree.Get(), false);
  EXPECT_EQ(Source->DamageText(), u"slide 2 has no section");
  auto Model = MakeRef<TVykMusicSource>(Source.Get());
  ASSERT_EQ(Model->SlideCount(), 2);
  EXPECT_NE(Model->SlideInfo(0)->Comment, u"");
  EXPECT_EQ(Model->SlideInfo(1)->Comment, u"");
  EXPECT_EQ(Model->SlideInfo(1)->Timing.End, 9000);
}

}  // namespace vykmusicsource_test
