// One opened show read on three threads at once, as the player does: the slide loader builds
// transitions and a music thread reads the music sections under the project's lock, while the
// GUI thread reads end actions and programs to run from the slide table, which is made before
// any other thread sees the source and never changes. Run in the ThreadSanitizer build, the
// test shows that every reader of the tree holds the one lock.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/TextConv.h"
#include "show/ShowLocator.h"
#include "support/TempDir.h"

namespace projectlock_test {

// A folder show of Slides slides: slides alternate between a drawn transition and a named
// one, carry end actions, programs to run and linked sounds, and "Music" lists its tracks.
std::string ThreadedShow(int Slides) {
  std::string S =
      "[Main]\nopt_manualshow=0\nobject TheEffect:AnEffect\n  time=700\n"
      "  object a:push\n    checked=1\n    stdidx=9\n    direction=1\n  end\n"
      "  object g:gates\n    checked=1\n    stdidx=6\n    direction=11110000\n  end\nend\n";
  S += "[Times]\nopt_slidescount=" + std::to_string(Slides) + "\n";
  for (int I = 1; I <= Slides; ++I) S += "opt_synchpos" + std::to_string(I) + "=" + std::to_string(I * 3000) + "\n";
  for (int I = 1; I <= Slides; ++I) {
    S += "[Slide" + std::to_string(I) + "]\nPers_EndAction=" + (I % 3 == 0 ? "pause" : "timer") + "\n";
    S += "Pers_RunApp=" + std::string(I % 4 == 0 ? "1" : "0") + "\nRunAppFN=run" + std::to_string(I) + ".sh\n";
    S += "LinkedAudio={guid-" + std::to_string(I) + "}\n";
    S += "object TheEffect:AnEffect\n  ref=" + std::string(I % 2 ? "default" : "dissolve") + "\n  time=900\nend\n";
  }
  S += "[Music]\nCount=" + std::to_string(Slides) + "\n";
  for (int I = 0; I < Slides; ++I) S += "Track" + std::to_string(I) + "=song" + std::to_string(I) + ".mp3\n";
  return S;
}

TEST(ProjectLock, ThreeThreadsReadOneShow) {
  constexpr int Slides = 60;
  TTempDir Dir;
  const std::string Path = Dir.Write("Project.vyk", ThreadedShow(Slides));
  TRef<TVykShowLocator> Locator = OpenProject(FromUtf8(Path));
  ASSERT_TRUE(Locator);
  TVykSource* Source = Locator->GetSource();
  ASSERT_TRUE(Source);
  // The source shares the locator's lock, so readers that only know one of them agree.
  EXPECT_EQ(&Source->ProjectLock(), &Locator->ProjectLock());

  int Transitions = 0, Pauses = 0, Programs = 0, Tracks = 0, Linked = 0, Lines = 0;
  std::thread Loader([&] {
    for (int Round = 0; Round < 4; ++Round)
      for (int I = 0; I < Slides; ++I) {
        double Time = 0, Smooth = 0;
        if (Source->GetTransition(I, Time, Smooth)) ++Transitions;
      }
  });
  std::thread Gui([&] {
    for (int Round = 0; Round < 4; ++Round)
      for (int I = 0; I < Slides; ++I) {
        double Loop = 0;
        std::u16string Program;
        if (Source->GetEndAction(I, Loop)) ++Pauses;
        if (Source->GetRunApp(I, Program)) ++Programs;
      }
  });
  std::thread Music([&] {
    for (int Round = 0; Round < 4; ++Round) {
      TEnterGuard<TCriticalSection> Hold(Locator->ProjectLock());
      TIniFile* Project = Locator->Project();
      const int32_t Count = Project->ReadInteger(u"Music", u"Count", 0);
      for (int32_t I = 0; I < Count; ++I)
        if (!Project->ReadString(u"Music", u"Track" + FromUtf8(std::to_string(I)), u"").empty()) ++Tracks;
      // The music model reads each slide's linked sounds and walks its lines for videos.
      for (int32_t I = 1; I <= Slides; ++I) {
        const TIniSection* Slide = Project->FindSection(u"Slide" + FromUtf8(std::to_string(I)));
        if (!TIniList::ReadItemString(Slide, u"LinkedAudio", u"").empty()) ++Linked;
        for (const TIniItem* Line : Slide->Items()) Lines += Line ? 1 : 0;
      }
    }
  });
  Loader.join();
  Gui.join();
  Music.join();
  EXPECT_EQ(Transitions, 4 * Slides);
  EXPECT_EQ(Pauses, 4 * (Slides / 3));
  EXPECT_EQ(Programs, 4 * (Slides / 4));
  EXPECT_EQ(Tracks, 4 * Slides);
  EXPECT_EQ(Linked, 4 * Slides);
  EXPECT_GE(Lines, 4 * 5 * Slides);
}

}  // namespace projectlock_test
