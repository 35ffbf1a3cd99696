// The show source: options, screen-saver overrides, the slide timeline with its loops, the
// slide at a time (against the plain search from -1), end actions, run-app, slide ids, and
// the transitions it hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/RefObject.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/ShowTreeText.h"
#include "show/VykSource.h"
#include "show/VykUtils.h"

namespace vyksource_test {

// A show whose slides end at Ends, with Main lines MainLines and transitions of TimeMs.
std::string TimelineShow(const std::vector<int>& Ends, const std::string& MainLines = "", int TimeMs = 1500,
                         int Count = -1, const std::string& SlideLines = "") {
  // A negative Count writes the number of Ends as the slide count. A Count above that declares
  // slides that get neither an end nor a section, which the damaged-show cases rely on. The effect
  // in Main carries TimeMs, the time a slide effect without its own falls back to.
  std::string S = "[Main]\n" + MainLines + "object TheEffect:AnEffect\n  time=" + std::to_string(TimeMs) +
                  "\nend\n[Times]\nopt_slidescount=" + std::to_string(Count >= 0 ? Count : int(Ends.size())) + "\n";
  for (size_t I = 0; I < Ends.size(); ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Ends[I]) + "\n";
  // The check is a text search: SlideLines that bring their own TheEffect suppress the dissolve,
  // so no slide section holds that object twice.
  const std::string Effect = SlideLines.find("TheEffect") == std::string::npos
                                 ? "object TheEffect:AnEffect\n  ref=dissolve\n  time=" + std::to_string(TimeMs) + "\nend\n"
                                 : "";
  for (size_t I = 0; I < Ends.size(); ++I) S += "[Slide" + std::to_string(I + 1) + "]\n" + SlideLines + Effect;
  return S;
}

// A source over the tree of Text (owning it) with an accessor of plain disk files.
struct TSourceUnderTest {
  TRef<TFileAccessor> Accessor;
  TRef<TVykSource> Source;
  explicit TSourceUnderTest(const std::string& Text) {
    Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    TRef<TIniFile> Ini = ShowTreeOf(Text);
    // Detach gives up the test's reference and the true makes the source the owner of the tree, so
    // nothing here may release it as well.
    Source = MakeRef<TVykSource>(Accessor.Get(), Ini.Detach(), true);
  }
};

// The message of the assertion Call raises, "" when it raises none.
template <class F>
std::u16string AssertionOf(F Call) {
  // Only EAssertionFailed becomes text; another exception passes through and fails the test. Since
  // "" stands for no assertion, callers compare with the full message.
  try {
    Call();
  } catch (const EAssertionFailed& E) {
    return E.AssertText();
  }
  return u"";
}

// The plain search: the first index from -1 upward whose start <= T <= end (bounded here).
int32_t LinearSlideAtTime(const TVykSource& S, double T) {
  // Both ends count as inside and the search goes upward, so a time on a border belongs to the
  // earlier slide: with ends 5000 and 9000, T = 5000 gives 0, not 1. For the same reason a slide
  // of length 0 is never returned, because the one before it ends at the same time.
  for (int32_t I = -1; I < 1000000; ++I) {
    TSlideInfo Info;
    S.GetSlideTiming(I, Info);
    if (Info.Start <= T && T <= Info.End) return I;
  }
  // This is no slide index, so a search that finds nothing shows up as a mismatch.
  return -999;
}

// The comparison is exact on purpose: the expected times are whole milliseconds, which a double
// holds without rounding.
void ExpectTimes(const TSlideInfo& Info, double Start, double End, double In, double Out) {
  EXPECT_EQ(Info.Start, Start);
  EXPECT_EQ(Info.End, End);
  EXPECT_EQ(Info.Incoming, In);
  EXPECT_EQ(Info.Outgoing, Out);
}

// Holds a program name for one scope. The destructor also runs when an ASSERT leaves the test
// early, so the name does not reach later tests. It resets to empty, not to the previous name, so
// two of these must not be nested.
struct TProgramName {
  explicit TProgramName(const std::u16string& Name) { SetSourceProgramName(Name); }
  ~TProgramName() { SetSourceProgramName(u""); }
};

TEST(VykSource, TimelineRepeatingAndStopping) {
  TSourceUnderTest Repeat(TimelineShow({5000, 9000}));
  ASSERT_EQ(Repeat.Source->SlideCount(), 2);
  EXPECT_EQ(Repeat.Source->EndMode(), emRepeat);
  EXPECT_EQ(Repeat.Source->ShowDuration(), 9000);
  ExpectTimes(Repeat.Source->Slides()[0], 0, 5000, 1500, 1500);
  ExpectTimes(Repeat.Source->Slides()[1], 5000, 9000, 1500, 1500);
  // The own time leaves out the incoming transition: 9000 - 5000 - 1500 = 2500. The slide stays
  // visible while the next one comes in, until 9000 + 1500 = 10500, and its own transition is over
  // at 5000 + 1500 = 6500.
  EXPECT_EQ(SlideOwnTime(Repeat.Source->Slides()[1]), 2500);
  EXPECT_EQ(SlideInfoVisibleEnd(Repeat.Source->Slides()[1]), 10500);
  EXPECT_EQ(SlideInfoTransInEnd(Repeat.Source->Slides()[1]), 6500);

  // Nothing follows the last slide of a stopping show, so its outgoing time is 0, and so is the
  // transition into index 2, where a repeating show would start again.
  TSourceUnderTest Stop(TimelineShow({5000, 9000}, "opt_repeat=stop\n"));
  ExpectTimes(Stop.Source->Slides()[1], 5000, 9000, 1500, 0);
  EXPECT_EQ(Stop.Source->TransitionTime(2), 0);

  // A slide of 500 ms cannot hold an incoming transition of 1500 ms, so Incoming is cut to the
  // slide's length. Outgoing runs after the slide's end and keeps its 1500.
  TSourceUnderTest Short(TimelineShow({5000, 5500}));
  ExpectTimes(Short.Source->Slides()[1], 5000, 5500, 500, 1500);
}

TEST(VykSource, SlideTimingAcrossLoopsAndBeforeTheShow) {
  TSourceUnderTest S(TimelineShow({5000, 9000}));
  TSlideInfo Info;
  // Index 5 in a show of two slides is slide 1 after two whole loops: 2 * 9000 is added to 5000
  // and 9000, giving 23000 and 27000. The returned 2 is that number of loops.
  EXPECT_EQ(S.Source->GetSlideTiming(5, Info), 2);
  ExpectTimes(Info, 23000, 27000, 1500, 1500);
  // Index -1 is the time before the show. It ends at 0 and its outgoing time is the transition
  // into slide 0; an index below it has no transition on either side.
  EXPECT_EQ(S.Source->GetSlideTiming(-1, Info), -1);
  ExpectTimes(Info, -1073741823, 0, 0, 1500);
  EXPECT_EQ(S.Source->GetSlideTiming(-2, Info), -1);
  ExpectTimes(Info, -2147483647, -1073741823, 0, 0);
}

TEST(VykSource, SlideAtTime) {
  TSourceUnderTest S(TimelineShow({5000, 9000}));
  // Times before the start of index -1 still give -1. A loop's last instant belongs to the loop
  // that ends: 10000 * 9000 is slide 19999, and one millisecond later slide 20000 begins.
  const struct {
    double T;
    int32_t Slide;
  } Cases[] = {{0, -1},       {-5, -1},      {-1073741823, -1}, {-1073741824, -1}, {0.5, 0}, {5000, 0},
               {5000.5, 1},   {9000, 1},     {9000.5, 2},       {18000, 3},        {18001, 4},
               {10000.0 * 9000 + 1, 20000}, {10000.0 * 9000 + 6000, 20001}, {10000.0 * 9000, 19999}};
  for (const auto& C : Cases) EXPECT_EQ(S.Source->SlideAtTime(C.T), C.Slide) << C.T;
  // NaN fails every comparison and 1e300 has no int32 slide index, so both need a defined answer:
  // -1, and the largest index instead of an overflow.
  EXPECT_EQ(S.Source->SlideAtTime(std::nan("")), -1);
  EXPECT_EQ(S.Source->SlideAtTime(1e300), 2147483647);

  // Against the plain search, on shows with slides of length 0 and odd lengths.
  for (const std::vector<int>& Ends : {std::vector<int>{5000, 9000}, std::vector<int>{0, 0, 10, 10, 10, 333},
                                       std::vector<int>{7}, std::vector<int>{1000, 1000, 2999}}) {
    TSourceUnderTest R(TimelineShow(Ends));
    const double D = R.Source->ShowDuration();
    for (double Loop : {0.0, 1.0, 3.0, 57.0})
      for (int32_t K = -3; K <= Ends.back() + 3; ++K) {
        // Half-millisecond steps fall on the borders as well as between them, and the negative K
        // look just before a loop starts, where the previous loop's last slide still holds. For
        // the show {7}, Loop 3 and K 1 give T = 21.5, which is slide 3.
        const double T = Loop * D + K * 0.5;
        EXPECT_EQ(R.Source->SlideAtTime(T), LinearSlideAtTime(*R.Source, T)) << T;
      }
  }
}

TEST(VykSource, ShowsWithoutSlidesOrDuration) {
  for (const int Count : {0, -2}) {
    TSourceUnderTest S(TimelineShow({}, "", 1500, Count));
    EXPECT_EQ(S.Source->SlideCount(), 0);
    TSlideInfo Info;
    EXPECT_EQ(S.Source->GetSlideTiming(-1, Info), -1);
    ExpectTimes(Info, -1073741823, 0, 0, 0);
    // An index from 0 up cannot be mapped to a slide when there is none, so these calls raise,
    // while SlideAtTime below answers -1 for each time.
    EXPECT_EQ(AssertionOf([&] { S.Source->GetSlideTiming(0, Info); }),
              u"TVykSource.GetSlideTiming: the show has no slides");
    EXPECT_EQ(AssertionOf([&] { S.Source->TransitionTime(0); }), u"TVykSource.TransitionTime: the show has no slides");
    for (double T : {-1e9, 0.0, 1.0, 1e12}) EXPECT_EQ(S.Source->SlideAtTime(T), -1);
  }
  // Slides exist here but the duration is 0, so a time cannot be divided into loops. Up to time 0
  // the answer is -1, and after it the slide count.
  TSourceUnderTest Zero(TimelineShow({0, 0}));
  EXPECT_EQ(Zero.Source->SlideAtTime(0), -1);
  EXPECT_EQ(Zero.Source->SlideAtTime(0.001), 2);
  EXPECT_EQ(Zero.Source->SlideAtTime(1e9), 2);
}

TEST(VykSource, AnAbsurdSlideCountKeepsTheFirstSlides) {
  TSourceUnderTest S("[Main]\n[Times]\nopt_slidescount=2000000000\n");
  EXPECT_EQ(S.Source->SlideCount(), MaxSourceSlides);
  EXPECT_EQ(S.Source->Slides().size(), size_t{MaxSourceSlides});
  // No end is written in this show, so each is held at 0 and the duration is 0. A time after 0
  // then gives the slide count, as for the show Zero above.
  EXPECT_EQ(S.Source->SlideAtTime(25), MaxSourceSlides);
}

// Times that do not fit together, or a slide without a section, make the show damaged: the
// reason is kept, nothing raises, and the table stays ordered (each bad end held at the one
// before it), so whoever reads it meanwhile sees no slide end before it starts.
TEST(VykSource, InconsistentTimesMakeADamagedShowWithAnOrderedTable) {
  // Written by hand because TimelineShow adds a section for each end it is given.
  const std::string NoSecondSection =
      "[Main]\n[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=9000\n[Slide1]\n";
  // Equal neighbouring ends are no damage, only a slide of length 0. A held end does not spoil
  // later ones: 5000, 4000, 7000 becomes 5000, 5000, 7000. When several ends are missing, the
  // reason names the first of them.
  const struct {
    const char* Name;
    std::string Text;
    std::u16string Damage;
    std::vector<double> Ends;
  } Cases[] = {
      {"sound", TimelineShow({5000, 5000, 6000}), u"", {5000, 5000, 6000}},
      {"decreasing ends", TimelineShow({5000, 4000, 7000}),
       u"slide 2 ends at 4000 ms, before the end of slide 1 at 5000 ms", {5000, 5000, 7000}},
      {"negative first end", TimelineShow({-1, 3000}), u"slide 1 ends at -1 ms, before the show starts", {0, 3000}},
      {"count past the ends written", TimelineShow({5000, 9000}, "", 1500, 4),
       u"slide 3 of 4 has no end (\"opt_synchpos3\" is missing)", {5000, 9000, 9000, 9000}},
      {"no ends at all", TimelineShow({}, "", 1500, 2), u"slide 1 of 2 has no end (\"opt_synchpos1\" is missing)",
       {0, 0}},
      {"missing slide section", NoSecondSection, u"slide 2 has no section", {5000, 9000}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::u16string Raised = u"x";
    std::vector<double> Ends;
    std::u16string Damage;
    Raised = AssertionOf([&] {
      // The source is made inside the lambda so that an assertion raised while building it is
      // caught too. It is gone when the lambda returns, so the damage text and ends are copied
      // out.
      TSourceUnderTest S(C.Text);
      Damage = S.Source->DamageText();
      for (const TSlideInfo& Info : S.Source->Slides()) {
        EXPECT_LE(Info.Start, Info.End);
        EXPECT_LE(Info.Incoming, Info.End - Info.Start);
        Ends.push_back(Info.End);
      }
      EXPECT_EQ(S.Source->ShowDuration(), C.Ends.back());
    });
    EXPECT_EQ(Raised, u"");
    EXPECT_EQ(Damage, C.Damage);
    EXPECT_EQ(Ends, C.Ends);
  }
}

TEST(VykSource, Options) {
  // The end mode is read in any case and an unknown word falls back to repeating. For the pause
  // option 2 counts as on just like a missing value, while 0 turns it off.
  const struct {
    const char* Main;
    uint8_t EndMode;
    bool Pause;
  } Cases[] = {{"", emRepeat, true},
               {"opt_repeat=Close\n", emClose, true},
               {"opt_repeat=STOP\n", emStop, true},
               {"opt_repeat=xyz\n", emRepeat, true},
               {"opt_pausewheninactive=2\n", emRepeat, true},
               {"opt_pausewheninactive=0\n", emRepeat, false}};
  for (const auto& C : Cases) {
    TSourceUnderTest S(TimelineShow({1000}, C.Main));
    EXPECT_EQ(S.Source->EndMode(), C.EndMode) << C.Main;
    EXPECT_EQ(S.Source->PauseWhenInactive(), C.Pause) << C.Main;
  }
  TSourceUnderTest S(TimelineShow({1000}, "opt_scr_hidercolor=1122867\nopt_scr_unsharpamount=0.75\n"
                                          "opt_motion_blur_frames=3\nopt_motion_blur_fade=40\nopt_scr_height=720\n"));
  // 1122867 is 0x112233, and its highest byte becomes the first field of the colour.
  EXPECT_EQ(S.Source->HiderColor(), (TFColor{0x11, 0x22, 0x33}));
  EXPECT_EQ(S.Source->UnsharpAmount(), 0.75f);
  EXPECT_EQ(S.Source->MotionBlurFrames(), 3);
  EXPECT_EQ(S.Source->MotionBlurFade(), 40);
  EXPECT_EQ(S.Source->DefaultTransitionTime(), 1500);
  // The missing width is not written into the tree; the effect manager supplies 1920 itself, while
  // the height comes from the option.
  EXPECT_EQ(ShowTreeValue(S.Source->MainSection(), u"opt_scr_width"), u"");
  EXPECT_EQ(S.Source->EffectManager()->GetWidth(), 1920);
  EXPECT_EQ(S.Source->EffectManager()->GetHeight(), 720);
}

TEST(VykSource, ScreenSaverOverrides) {
  // Each value is the opposite of what a screen saver needs, so the checks below can tell an
  // override from a value that was merely kept.
  const std::string Main = "opt_repeat=stop\nopt_fcp=1\nopt_hidecursor=0\nopt_scr_full=0\n";
  {
    TProgramName Name(u"/opt/player/SHOW.SCR");
    TSourceUnderTest S(TimelineShow({1000}, Main));
    EXPECT_TRUE(S.Source->ScreenSaver());
    EXPECT_EQ(S.Source->EndMode(), emRepeat);
    // The overrides are checked in the Main section itself, so code that reads the tree directly
    // sees them too.
    for (const auto& [Key, Value] : {std::pair{u"opt_repeat", u"repeat"}, {u"opt_ssaver", u"1"}, {u"opt_fcp", u"0"},
                                     {u"opt_hidecursor", u"1"}, {u"opt_scr_full", u"1"}})
      EXPECT_EQ(ShowTreeValue(S.Source->MainSection(), Key), Value);
  }
  // The extension of the file name decides: a file called scr without a dot, or a directory ending
  // in .scr, does not count.
  for (const char16_t* Other : {u"/opt/player/show.exe", u"/opt/player/scr", u"/opt/player.scr/show"}) {
    TProgramName Name(Other);
    TSourceUnderTest S(TimelineShow({1000}, Main));
    EXPECT_FALSE(S.Source->ScreenSaver());
    EXPECT_EQ(S.Source->EndMode(), emStop);
    EXPECT_EQ(ShowTreeValue(S.Source->MainSection(), u"opt_ssaver"), u"0");
    EXPECT_EQ(ShowTreeValue(S.Source->MainSection(), u"opt_fcp"), u"1");
  }
}

TEST(VykSource, EndActionsAndRunApp) {
  // The slide's own action comes before opt_manualshow: timer keeps a manual show running on,
  // while a missing or unknown action leaves the choice to the option. Loop is the slide's length
  // without its transition, 4000 - 1500 = 2500, and 0 for the other cases.
  const struct {
    const char* Main;
    const char* Slide;
    bool Stops;
    double Loop;
  } Cases[] = {{"", "Pers_EndAction=loop\n", true, 2500},  {"", "Pers_EndAction=PAUSE\n", true, 0},
               {"", "Pers_EndAction=timer\n", false, 0},   {"", "", false, 0},
               {"opt_manualshow=1\n", "", true, 0},        {"opt_manualshow=1\n", "Pers_EndAction=other\n", true, 0},
               {"opt_manualshow=1\n", "Pers_EndAction=timer\n", false, 0}};
  for (const auto& C : Cases) {
    TSourceUnderTest S(TimelineShow({4000}, C.Main, 1500, -1, C.Slide));
    // A start value that no case expects proves that Loop is written even when the call returns
    // false.
    double Loop = -1;
    EXPECT_EQ(S.Source->GetEndAction(0, Loop), C.Stops) << C.Main << C.Slide;
    EXPECT_EQ(Loop, C.Loop) << C.Main << C.Slide;
  }
  // Both the switch and a file name are needed. Otherwise the call returns false and empties File,
  // which is why it starts as "x".
  const struct {
    const char* Slide;
    bool Runs;
    const char16_t* File;
  } Apps[] = {{"Pers_RunApp=1\nRunAppFN=notes.txt\n", true, u"notes.txt"},
              {"Pers_RunApp=1\n", false, u""},
              {"Pers_RunApp=0\nRunAppFN=notes.txt\n", false, u""},
              {"RunAppFN=notes.txt\n", false, u""}};
  for (const auto& A : Apps) {
    TSourceUnderTest S(TimelineShow({4000}, "", 1500, -1, A.Slide));
    std::u16string File = u"x";
    EXPECT_EQ(S.Source->GetRunApp(0, File), A.Runs) << A.Slide;
    EXPECT_EQ(File, A.File) << A.Slide;
  }
}

TEST(VykSource, SlideIds) {
  // An explicit slideid wins over the picture name. A name loses its directory, with either kind
  // of slash, and only its last extension. Among image objects the lowest ImageIndex wins, not the
  // first in the text: 2 comes before 5.
  const struct {
    const char* Slide;
    const char16_t* Id;
  } Cases[] = {
      {"slideid=intro\nPicture=C:\\Pics\\Beach.JPG\n", u"intro"},
      {"Picture=C:\\Pics\\Beach.JPG\n", u"Beach"},
      {"Picture=pics/archive.tar.gz\n", u"archive.tar"},
      {"object Root:Root\n  object A:Image\n    ImageName=D:\\x\\second.png\n    ImageIndex=5\n  end\n"
       "  object B:Image\n    ImageName=first.jpg\n    ImageIndex=2\n  end\nend\n",
       u"first"},
      {"", u""},
  };
  for (const auto& C : Cases) {
    TSourceUnderTest S(TimelineShow({4000}, "", 1500, -1, C.Slide));
    EXPECT_EQ(S.Source->Slides()[0].Id, C.Id) << C.Slide;
  }
  TSourceUnderTest Missing("[Main]\n[Times]\nopt_slidescount=1\nopt_synchpos1=10\n");
  EXPECT_EQ(Missing.Source->Slides()[0].Id, u"");
}

TEST(VykSource, TransitionsComeFromItsPool) {
  TSourceUnderTest S(TimelineShow({4000, 8000}, "", 1500, -1, "object TheEffect:AnEffect\n  ref=push\n  direction=01\nend\n"));
  double Time = 0, Smooth = 0;
  // Index 3 lies past the two slides and wraps to slide 1. Its effect names no time, so the 1500
  // comes from the effect in Main.
  TRef<TVykEffect> E = S.Source->GetTransition(3, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Kind, vtkPush);
  EXPECT_EQ(Time, 1500);
  S.Source->SetSynchronised(true);
  S.Source->SetSeed(77);
  EXPECT_TRUE(S.Source->Pool().Synchronised());
  EXPECT_EQ(S.Source->Pool().Seed(), 77);

  // A synchronised source drawing from its random pool gives the same answer for a slide again.
  std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1200\n"
      "  object g:gates\n    checked=1\n    stdidx=6\n    direction=11111111\n  end\n"
      "  object s:shapes\n    checked=1\n    stdidx=5\n    action=11\n    direction=111\n  end\n"
      "end\n[Times]\nopt_slidescount=3\nopt_synchpos1=4000\nopt_synchpos2=8000\nopt_synchpos3=12000\n";
  for (int I = 1; I <= 3; ++I) Text += "[Slide" + std::to_string(I) + "]\nobject TheEffect:AnEffect\nref=default\nend\n";
  TSourceUnderTest R(Text);
  // The seed is set before the first draw, and each slide is asked twice in a row, so a draw that
  // moved on with every call could give a different kind or options.
  R.Source->SetSynchronised(true);
  R.Source->SetSeed(5);
  for (int32_t I = 0; I < 3; ++I) {
    double T1 = 0, T2 = 0, S1 = 0, S2 = 0;
    TRef<TVykEffect> A = R.Source->GetTransition(I, T1, S1);
    TRef<TVykEffect> B = R.Source->GetTransition(I, T2, S2);
    ASSERT_TRUE(A && B);
    EXPECT_EQ(A->Kind, B->Kind);
    EXPECT_EQ(A->Options, B->Options);
    EXPECT_EQ(T1, 1200);
    EXPECT_EQ(T2, 1200);
  }
}

TEST(VykSource, BuildingSourcesAgainLeavesNoNodesBehind) {
  // Neither "Main" nor the slides hold a "TheEffect", so every build adds those nodes (and a
  // slide's root container) to its document; they must go with it.
  const std::string Text = "[Main]\n[Times]\nopt_slidescount=3\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
                           "opt_synchpos3=3000\n[Slide1]\n[Slide2]\n[Slide3]\n";
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  auto BuildOnce = [&] {
    TRef<TIniFile> Ini = ShowTreeOf(Text);
    // With false the tree stays with Ini. S is declared after it and so is destroyed first, while
    // the tree still exists.
    TRef<TVykSource> S = MakeRef<TVykSource>(Accessor.Get(), Ini.Get(), false);
    double Time = 0, Smooth = 0;
    S->GetTransition(1, Time, Smooth);
    ObjectFindRootContainer(Ini->FindSection(u"Slide1"));
  };
  // One build runs before the count is taken, so objects that are made once and then kept are
  // already in it. After that a single node left behind by any build changes the total.
  BuildOnce();
  const int Live = LiveObjectCount();
  for (int I = 0; I < 20000; ++I) BuildOnce();
  EXPECT_EQ(LiveObjectCount(), Live);
}

TEST(VykSource, OwnershipOfProjectAndAccessor) {
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  TRef<TIniFile> Ini = ShowTreeOf(TimelineShow({1000}));
  {
    TRef<TVykSource> S = MakeRef<TVykSource>(Accessor.Get(), Ini.Get(), false);
    RefAddRef(Accessor.Get());  // the reference the source takes over
    S->SetOwnsAccessor(true);
  }
  // Because the source was made with false, the tree must outlive it and still answer lookups.
  EXPECT_EQ(Ini->FindSection(u"Main") != nullptr, true);
  EXPECT_EQ(AssertionOf([] { MakeRef<TVykSource>(nullptr, nullptr, false); }),
            u"TVykSource.Create: no accessor or no project");
}

}  // namespace vyksource_test
