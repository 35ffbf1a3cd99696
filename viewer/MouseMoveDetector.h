#pragma once
// Tells real pointer movement from jitter and whether the pointer has been still for a while.
#include <cstdint>

#include "foundation/RefObject.h"

// Pointer movement and idleness; times are the 64-bit tick count (TickCount64), so a pointer
// still for longer than a 32-bit count of milliseconds (49.7 days) stays idle.
class TMouseMoveDetector : public TRefObject {
 public:
  // Moves of this many pixels (the sum of both axes) or fewer are jitter.
  static constexpr int32_t JitterDistance = 5;

  TMouseMoveDetector() = default;
  // True for a real move; the first call only stores the position.
  bool MouseMoved(int32_t X, int32_t Y);
  // True: idle at once. False: the idle interval starts again at the next IsIdle.
  void SetIdle(bool Idle);
  // The pointer has not really moved for more than IdleInterval milliseconds.
  bool IsIdle();

  int32_t MoveCount = 0;
  bool RestartPending = false;
  int32_t LastX = 0, LastY = 0;
  int64_t LastMoveTick = 0;
  // Milliseconds; written by the owner.
  uint32_t IdleInterval = 0;
};
