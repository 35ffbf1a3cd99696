/*
 * Measures each pointer position against the last accepted one and derives idleness from the tick
 * of that move.
 */
#include "viewer/MouseMoveDetector.h"

#include <cstdlib>

#include "foundation/Tick.h"

bool TMouseMoveDetector::MouseMoved(int32_t X, int32_t Y) {
  if (MoveCount == 0) {
    LastX = X;
    LastY = Y;
    MoveCount = 1;
    return false;
  }
  // In 64 bits: positions far apart cannot overflow the distance.
  const int64_t D = std::llabs(int64_t{LastX} - X) + std::llabs(int64_t{LastY} - Y);
  // The stored position stays put, so slow drift adds up: two steps of 3 pixels make 6 and count.
  if (D <= JitterDistance) return false;
  LastX = X;
  LastY = Y;
  LastMoveTick = TickCount64();
  ++MoveCount;
  return true;
}

void TMouseMoveDetector::SetIdle(bool Idle) {
  if (Idle) {
    RestartPending = false;
    // The extra millisecond satisfies the strict comparison in IsIdle.
    LastMoveTick = TickCount64() - IdleInterval - 1;
  } else {
    RestartPending = true;
  }
}

bool TMouseMoveDetector::IsIdle() {
  const int64_t Now = TickCount64();
  if (RestartPending) {
    RestartPending = false;
    LastMoveTick = Now;
  }
  return Now - LastMoveTick > IdleInterval;
}
