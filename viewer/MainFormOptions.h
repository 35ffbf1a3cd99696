#pragma once
// The options of a show's "Main" section that the main form applies when the show opens: the
// wheel lock, the caption, the cursor hiding and the show's executable name. Values from the
// show are bounded here: the hiding interval is computed in 64 bits and capped.
#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;

// The caption of a show that names none.
inline constexpr std::u16string_view DefaultShowCaption = u"Quorvane Player";
// The longest cursor hiding interval: the largest 32-bit millisecond count.
inline constexpr int64_t MaxCursorHideMs = 2147483647;

struct TMainFormOptions {
  bool WheelEnabled = true;                          // not "opt_lockwheel"
  std::u16string Caption{DefaultShowCaption};        // "opt_scr_caption"
  // "opt_hidecursor" 1: hidden for good (interval 0, idle); 2: hidden after "opt_hc2_hideinterval"
  // seconds (idle); any other value: never (interval 0, not idle).
  int32_t IdleIntervalMs = 0;
  bool IdleDetection = false;
  std::u16string ExeFn;                              // "opt_exefn"
};

// The options of Project (nil: the defaults). The caller holds the project's lock.
TMainFormOptions ReadMainFormOptions(const TIniFile* Project);
