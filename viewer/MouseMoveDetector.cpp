#include "viewer/MouseMoveDetector.h"

#include <cstdlib>

#include "foundation/Tick.h"

namespace {
// The low 32 bits of the tick count: differences of two readings are taken modulo 2^32.
uint32_t DetectorNow() { return static_cast<uint32_t>(TickCount64()); }
}  // namespace

bool TMouseMoveDetector::MouseMoved(int32_t X, int32_t Y) {
  if (MoveCount == 0) {
    LastX = X;
    LastY = Y;
    MoveCount = 1;
    return false;
  }
  // In 64 bits: positions far apart cannot overflow the distance.
  const int64_t D = std::llabs(int64_t{LastX} - X) + std::llabs(int64_t{LastY} - Y);
  if (D <= JitterDistance) return false;
  LastX = X;
  LastY = Y;
  LastMoveTick = DetectorNow();
  ++MoveCount;
  return true;
}

void TMouseMoveDetector::SetIdle(bool Idle) {
  if (Idle) {
    RestartPending = false;
    LastMoveTick = DetectorNow() - IdleInterval - 1;
  } else {
    RestartPending = true;
  }
}

bool TMouseMoveDetector::IsIdle() {
  const uint32_t Now = DetectorNow();
  if (RestartPending) {
    RestartPending = false;
    LastMoveTick = Now;
  }
  return static_cast<uint32_t>(Now - LastMoveTick) > IdleInterval;
}
