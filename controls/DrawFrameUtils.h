#pragma once
// The small records the frame tree routes and the rectangle helpers it uses: the shared clip
// of a branch (TClipRef), the mouse record (TMouseData, TMouseEx) and the keyboard record
// (TKeyboardData). Rectangles are appframe/DrawRect.h's.
#include <cstdint>

#include "appframe/DrawRect.h"
#include "appframe/InputTypes.h"
#include "foundation/RefObject.h"

// The clip in force for a branch of frames at the last update pass, shared by every frame of
// the branch until a clipping frame narrows it. Counted from 0: each holder adds one and the
// last one to let go frees it.
class TClipRef {
 public:
  explicit TClipRef(const TRect& R) : Rect(R) {}
  int32_t RefCount = 0;
  TRect Rect;
};
// Takes one more reference (nil allowed).
void ClipRefAddRef(TClipRef* C);
// Drops one reference (nil allowed); the last frees it. Below zero is an assertion.
void ClipRefRelease(TClipRef* C);
// Makes C hold NewRef (nil allowed): NewRef gains a reference, the one C held is released.
void ClipRefReplace(TClipRef*& C, TClipRef* NewRef);

// True when C's rectangle equals R or both are empty (a nil C: R empty).
bool SameClip(const TClipRef* C, const TRect& R);
// B when A is empty, A when B is empty (both empty: A as it is), else the bounding rectangle.
TRect RectUnion(const TRect& A, const TRect& B);
// Left <= X < Right and Top <= Y < Bottom.
inline bool PointInRect(const TRect& R, TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Mouse kinds, buttons and the shift bits of the button held.
enum : uint8_t { mkMove = 0, mkDown = 1, mkUp = 2, mkDouble = 3, mkWheel = 4 };
enum : int32_t { mbLeft = 1, mbRight = 4, mbMiddle = 5 };
enum : uint8_t { msLeftHeld = 16, msRightHeld = 32, msMiddleHeld = 64 };

// The mouse record a device routes through its frames: positions are in the coordinates of
// the frame being asked.
class TMouseData : public TRefObject {
 public:
  uint8_t Kind = 0;
  uint8_t Shift = 0;
  int32_t Button = 0;
  TWheelRecord WheelInfo;
  TPoint Pos{0, 0};
  TPoint ScreenPos{0, 0};
  int32_t HitCode = 0;
  uint8_t Captured = 0;
  int32_t CapturedButton = 0;
  int32_t CapturedHitCode = 0;
  int32_t Cursor = 0;
};

// The device's own mouse record.
class TMouseEx : public TMouseData {};

// A key or character routed to the focused control.
class TKeyboardData : public TRefObject {
 public:
  uint16_t Key = 0;     // the character for kind 2, the virtual key otherwise
  uint8_t Shift = 0;    // the mouse record's bits
  uint8_t Action = 0;   // 0 key up, 1 key down, 2 character
  uint8_t Handled = 0;
};
