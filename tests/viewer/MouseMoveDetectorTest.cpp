// The pointer's idle detector: jitter against real moves, the idle interval, the idle switch
// and the wrap of the 32-bit tick, on a clock the test moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "appframe/FakeClock.h"
#include "foundation/Ref.h"
#include "viewer/MouseMoveDetector.h"

namespace mouse_move_test {

// One step of a case: move the clock, then act on the detector and check its answer.
struct TStep {
  uint64_t Advance;
  std::function<bool(TMouseMoveDetector&)> Act;
  bool Expected;
};

std::function<bool(TMouseMoveDetector&)> Move(int32_t X, int32_t Y) {
  return [X, Y](TMouseMoveDetector& D) { return D.MouseMoved(X, Y); };
}
std::function<bool(TMouseMoveDetector&)> Idle() {
  return [](TMouseMoveDetector& D) { return D.IsIdle(); };
}
std::function<bool(TMouseMoveDetector&)> SetIdle(bool Value, bool Answer) {
  // SetIdle answers nothing: the step checks the given Answer against itself.
  return [Value, Answer](TMouseMoveDetector& D) {
    D.SetIdle(Value);
    return Answer;
  };
}

TEST(MouseMoveDetector, MovesJitterAndIdleness) {
  const struct {
    const char* Name;
    uint32_t Start;  // the clock's reading before the first step
    uint32_t Interval;
    std::vector<TStep> Steps;
  } Cases[] = {
      {"the first call only stores the position",
       1000,
       100,
       {{0, Move(500, 500), false}, {0, Move(0, 0), true}, {0, Move(3, 2), false}}},
      {"d = 5 is jitter, however often it comes",
       1000,
       100,
       {{0, Move(0, 0), false},
        {10, Move(3, 2), false},
        {10, Move(-2, 3), false},
        {10, Move(2, -3), false},
        {10, Move(0, 5), false},
        {200, Idle(), true}}},
      {"d = 6 wakes the detector",
       1000,
       100,
       {{0, Move(0, 0), false}, {200, Idle(), true}, {0, Move(3, 3), true}, {0, Idle(), false}, {100, Idle(), false},
        {1, Idle(), true}}},
      {"negative coordinates count by their distance",
       1000,
       100,
       {{0, Move(-10, -10), false}, {0, Move(-13, -12), false}, {0, Move(-16, -10), true}}},
      {"interval 0: idle 1 ms after the last move",
       1000,
       0,
       {{0, Move(0, 0), false}, {0, Move(10, 0), true}, {0, Idle(), false}, {1, Idle(), true}}},
      {"SetIdle(false) restarts the interval at the next IsIdle",
       1000,
       50,
       {{0, Move(0, 0), false},
        {5000, Idle(), true},
        {0, SetIdle(false, true), true},
        {100000, Idle(), false},
        {50, Idle(), false},
        {1, Idle(), true}}},
      {"SetIdle(true) is idle at once",
       1000,
       500,
       {{0, Move(0, 0), false}, {0, Move(100, 0), true}, {0, SetIdle(true, true), true}, {0, Idle(), true}}},
      {"SetIdle(true) after SetIdle(false) drops the restart",
       1000,
       500,
       {{0, SetIdle(false, true), true}, {0, SetIdle(true, true), true}, {0, Idle(), true}}},
      {"a move across the wrap of the 32-bit tick",
       0xFFFFFFF0u,
       100,
       {{0, Move(0, 0), false},
        {0, Move(10, 10), true},
        {0x20, Idle(), false},  // 32 ms after the move, the low word now past 0
        {68, Idle(), false},
        {1, Idle(), true}}},
      {"SetIdle(true) just after the wrap",
       0xFFFFFFFFu,
       100,
       {{2, SetIdle(true, true), true}, {0, Idle(), true}, {0, Move(0, 0), false}, {0, Move(9, 0), true},
        {0, Idle(), false}}},
      // A 32-bit count of the time since the move would come round to it again and wake the
      // pointer (the navigation bar would show) for an interval every 49.7 days.
      {"still for longer than a 32-bit count of milliseconds",
       1000,
       100,
       {{0, Move(0, 0), false},
        {0, Move(10, 10), true},
        {101, Idle(), true},
        {(uint64_t{1} << 32) - 101 + 50, Idle(), true},
        {(uint64_t{1} << 32) * 3, Idle(), true}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeClock Clock;
    Clock.Pass(C.Start);
    TRef<TMouseMoveDetector> D = MakeRef<TMouseMoveDetector>();
    D->IdleInterval = C.Interval;
    int Index = 0;
    for (const TStep& S : C.Steps) {
      SCOPED_TRACE(Index++);
      Clock.Pass(S.Advance);
      EXPECT_EQ(S.Act(*D), S.Expected);
    }
  }
}

TEST(MouseMoveDetector, JitterChangesNothingStored) {
  TFakeClock Clock;
  Clock.Advance(40);
  TRef<TMouseMoveDetector> D = MakeRef<TMouseMoveDetector>();
  D->MouseMoved(7, 9);
  EXPECT_EQ(D->MoveCount, 1);
  Clock.Advance(10);
  ASSERT_TRUE(D->MouseMoved(20, 9));
  const int64_t Tick = D->LastMoveTick;
  EXPECT_EQ(Tick, 50);
  Clock.Advance(10);
  EXPECT_FALSE(D->MouseMoved(23, 11));
  EXPECT_EQ(D->MoveCount, 2);
  EXPECT_EQ(D->LastX, 20);
  EXPECT_EQ(D->LastY, 9);
  EXPECT_EQ(D->LastMoveTick, Tick);
}

}  // namespace mouse_move_test
