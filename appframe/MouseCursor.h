#pragma once
// Mouse cursors by id, as forms and controls name them, and the two factory hooks that make
// ids from cursor names and images. The defaults here answer 0 (the arrow); the platform
// module (appframe/PlatformMouseCursor.h) installs the real ones at start-up.
#include <cstdint>
#include <string>

#include "foundation/Rect.h"

class TImage;

// Cursor ids; every id not listed shows the arrow.
enum : int32_t {
  crNone = -1,  // the pointer hidden
  crArrow = 0,
  crSizeWE = 1,
  crSizeNS = 2,
  crIBeam = 3,
  crHand = 4,
  crCross = 5,
  crSizeNESW = 6,
  crSizeNWSE = 7,
  crSizeAll = 8,
  crWait = 9,
  crCustomFirst = 1000,  // 1000 + i: cursor i made at run time
};

// The id of the cursor Name: "@<resource>" a cursor file compiled into the program, any
// other name a cursor file; 0 when it cannot be made.
using TCursorFromNameFunc = int32_t (*)(const std::u16string& Name);
// The id of a new cursor showing Image with its hotspot; 0 when it cannot be made.
using TCursorFromImageFunc = int32_t (*)(TImage* Image, TPoint Hotspot);
extern TCursorFromNameFunc CursorFromNameHook;
extern TCursorFromImageFunc CursorFromImageHook;
