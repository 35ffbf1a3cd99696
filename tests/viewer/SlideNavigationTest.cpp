// Where "next" and "previous" go on a show's timeline: into transitions or past them, one
// slide further back near a slide's full view, into later loops of a repeating show (past 2^31
// ms too), the end of one that stops, and a show of length 0 (every slide end 0), whose walk
// must end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Ref.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/ShowTreeText.h"
#include "show/VykSource.h"
#include "viewer/SlideNavigation.h"

namespace slidenav_test {

// A source over a show whose slides end at Ends, each entered by a dissolve of TransitionMs,
// with "opt_repeat" Repeat.
struct TNavShow {
  TRef<TFileAccessor> Accessor;
  TRef<TVykSource> Source;
  TNavShow(const std::vector<int>& Ends, int TransitionMs, const std::string& Repeat) {
    std::string S = "[Main]\nopt_repeat=" + Repeat + "\n[Times]\nopt_slidescount=" + std::to_string(Ends.size()) + "\n";
    for (size_t I = 0; I < Ends.size(); ++I)
      S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Ends[I]) + "\n";
    for (size_t I = 0; I < Ends.size(); ++I)
      S += "[Slide" + std::to_string(I + 1) + "]\nobject TheEffect:AnEffect\nref=dissolve\ntime=" +
           std::to_string(TransitionMs) + "\nend\n";
    Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Source = MakeRef<TVykSource>(Accessor.Get(), ShowTreeOf(S).Detach(), true);
  }
};

// Shows are read through the file layer.
class SlideNavigation : public testing::Test {
 protected:
  void SetUp() override { InitializeFileStreams(); }
};

struct TNextCase {
  const char* Name;
  std::vector<int> Ends;
  int TransitionMs;
  const char* Repeat;
  int64_t Position;
  bool Paused;
  int64_t Expected;
};

TEST_F(SlideNavigation, NextSlideTime) {
  const std::vector<int> Three{4000, 8000, 12000};
  const TNextCase Cases[] = {
      {"paused: past the next slide's transition", Three, 1000, "stop", 2000, true, 5000},
      {"playing: at the start of the transition", Three, 1000, "stop", 2000, false, 4000},
      {"before the show", Three, 1000, "stop", 0, false, 4000},
      {"from the boundary (it belongs to the earlier slide)", Three, 1000, "stop", 4000, false, 8000},
      {"no transition: 1 ms into the slide", Three, 0, "stop", 2000, true, 4001},
      {"last slide of a show that stops: its end, paused", Three, 1000, "stop", 9000, true, 12000},
      {"last slide of a show that stops: its end, playing", Three, 1000, "close", 9000, false, 12000},
      {"repeating: into the next loop, playing", Three, 1000, "repeat", 9000, false, 12000},
      {"repeating: into the next loop, paused", Three, 1000, "repeat", 9000, true, 13000},
      {"repeating: a later loop", Three, 1000, "repeat", 12000 * 5 + 2000, true, 12000 * 5 + 5000},
      {"repeating near the largest 32-bit time goes on past it", Three, 1000, "repeat", 2147480000, true, 2147485000},
      {"repeating, 25 days in", Three, 1000, "repeat", 12000 * int64_t{200000} + 2000, true, 12000 * int64_t{200000} + 5000},
      {"repeating, 50 days in", Three, 1000, "repeat", 12000 * int64_t{400000} + 9000, false, 12000 * int64_t{400001}},
  };
  for (const TNextCase& C : Cases) {
    TNavShow Show(C.Ends, C.TransitionMs, C.Repeat);
    EXPECT_EQ(NextSlideTimeOf(*Show.Source, C.Position, C.Paused), C.Expected) << C.Name;
  }
}

// Every slide end 0 (a damaged project): no loop of a repeating show starts later, so a walk
// until some start passes the position would never end; one pass over the slides ends it.
TEST_F(SlideNavigation, NextSlideTimeEndsInAShowOfLengthZero) {
  for (const char* Repeat : {"repeat", "stop"}) {
    TNavShow Show({0, 0, 0}, 1000, Repeat);
    for (int64_t Position : {int64_t{0}, int64_t{1}, int64_t{5000}, int64_t{2147483647}, int64_t{1} << 33}) {
      const int64_t T = NextSlideTimeOf(*Show.Source, Position, true);
      EXPECT_GE(T, 0) << Repeat << " at " << Position;
      EXPECT_LE(T, 1) << Repeat << " at " << Position;
    }
  }
}

struct TPrevCase {
  const char* Name;
  int64_t Position;
  int64_t Expected;
};

TEST_F(SlideNavigation, PrevSlideTime) {
  // Slide 3 (8000 .. 8800) is shorter than its 1000 ms transition: fully shown at 8800.
  TNavShow Show({4000, 8000, 8800, 12000}, 1000, "stop");
  const TPrevCase Cases[] = {
      {"inside slide 2 goes to the start", 4500, 0},
      {"inside slide 1 goes to the start", 2000, 0},
      {"at the start", 0, 0},
      {"inside slide 3: slide 2 fully shown", 8600, 5000},
      {"on slide 2's end boundary: slide 2 fully shown", 8000, 5000},
      {"inside slide 4, 200 ms after slide 3's full view: one further back", 9000, 5000},
      {"on slide 3's end boundary, 0 ms after its full view: one further back", 8800, 5000},
      {"late in slide 4: slide 3 fully shown", 11000, 8800},
      {"499 ms after slide 3's full view: one further back", 9299, 5000},
      {"500 ms after slide 3's full view: slide 3 fully shown", 9300, 8800},
  };
  for (const TPrevCase& C : Cases) EXPECT_EQ(PrevSlideTimeOf(*Show.Source, C.Position), C.Expected) << C.Name;
  // A repeating show's time counts on through its loops, past 2^31 ms after 24.8 days.
  TNavShow Repeating({4000, 8000, 12000}, 1000, "repeat");
  const int64_t Loop = 12000 * int64_t{200000};
  const TPrevCase Later[] = {
      {"25 days in, inside a loop's first slide: the last slide of the loop before", Loop + 2000, Loop - 3000},
      {"25 days in, late in a loop's second slide: its first slide", Loop + 7000, Loop + 1000},
  };
  for (const TPrevCase& C : Later) EXPECT_EQ(PrevSlideTimeOf(*Repeating.Source, C.Position), C.Expected) << C.Name;
}

TEST_F(SlideNavigation, ShowsWithoutSlidesStayPut) {
  TNavShow Show({}, 1000, "repeat");
  EXPECT_EQ(NextSlideTimeOf(*Show.Source, 700, false), 700);
  EXPECT_EQ(PrevSlideTimeOf(*Show.Source, 700), 0);
}

}  // namespace slidenav_test
