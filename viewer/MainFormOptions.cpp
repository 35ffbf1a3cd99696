/*
 * Reads a show's "Main" section into a plain struct that starts at its defaults, so a nil project
 * or an unlisted cursor mode leaves the cursor fields unchanged.
 */
#include "viewer/MainFormOptions.h"

#include <algorithm>

#include "foundation/IniFile.h"

TMainFormOptions ReadMainFormOptions(const TIniFile* Project) {
  TMainFormOptions O;
  if (!Project) return O;
  O.WheelEnabled = !Project->ReadBool(u"Main", u"opt_lockwheel", false);
  O.Caption = Project->ReadString(u"Main", u"opt_scr_caption", DefaultShowCaption);
  O.ExeFn = Project->ReadString(u"Main", u"opt_exefn", u"");
  switch (Project->ReadInteger(u"Main", u"opt_hidecursor", 0)) {
    case 1:
      O.IdleDetection = true;
      break;
    case 2: {
      // Seconds from the show, in 64 bits: a large value must not wrap to a short interval.
      const int64_t Seconds = Project->ReadInteger(u"Main", u"opt_hc2_hideinterval", 0);
      // Clamped before narrowing, so the cast loses nothing: 3000000 seconds make 3000000000 ms,
      // cut to 2147483647; a negative count becomes 0.
      O.IdleIntervalMs = static_cast<int32_t>(std::clamp<int64_t>(Seconds * 1000, 0, MaxCursorHideMs));
      O.IdleDetection = true;
      break;
    }
    default: break;
  }
  return O;
}
