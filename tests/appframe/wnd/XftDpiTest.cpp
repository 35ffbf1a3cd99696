// The desktop's font density read from the X resource database's text, as xrdb and the
// desktops' settings daemons write it.
#include "appframe/wnd/XftDpi.h"

#include <gtest/gtest.h>

#include <string>

// The three results part an absent entry from a bad one: Unset when no line names the density,
// Refused when one does but its value is not a number within range. Both limits, 24 and 960, are
// themselves accepted, while 10 is refused.
TEST(XftDpi, ResourcesTable) {
  struct TCase {
    const char* Name;
    std::string Resources;
    TXftDpi Expected;
    float Dpi;  // when taken
  };
  const TCase Cases[] = {
      {"a desktop at 200 %", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", TXftDpi::Taken, 192},
      {"fraction, spaces, CR LF", "  Xft.dpi :  144.5 \r\n", TXftDpi::Taken, 144.5f},
      {"the last line wins", "Xft.dpi: 96\nXft.dpi: 120\n", TXftDpi::Taken, 120},
      {"tight before loose, wherever each stands", "Xft.dpi: 144\nXft*dpi: 96\n", TXftDpi::Taken, 144},
      {"loose alone", "Xft*dpi: 168", TXftDpi::Taken, 168},
      {"the lowest and highest taken", "Xft.dpi: 24", TXftDpi::Taken, 24},
      {"highest", "Xft.dpi: 960.0", TXftDpi::Taken, 960},
      {"none", "Xcursor.size: 48\n*dpi: 192\nXft.dpiX: 192\n", TXftDpi::Unset, 0},
      {"empty", "", TXftDpi::Unset, 0},
      {"too low", "Xft.dpi: 10", TXftDpi::Refused, 0},
      {"too high, many digits", "Xft.dpi: 99999999999999999999999999999999999", TXftDpi::Refused, 0},
      {"no number", "Xft.dpi: high", TXftDpi::Refused, 0},
      {"negative", "Xft.dpi: -96", TXftDpi::Refused, 0},
      {"empty value", "Xft.dpi:", TXftDpi::Refused, 0},
      {"two points", "Xft.dpi: 9.6.1", TXftDpi::Refused, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    float Dpi = -1;
    EXPECT_EQ(XftDpiOfResources(C.Resources, Dpi), C.Expected);
    // Dpi goes in as -1, a value that no case takes, so finding -1 afterwards shows that the
    // output is left alone unless the result is Taken. A caller can therefore preset its own
    // default.
    EXPECT_FLOAT_EQ(Dpi, C.Expected == TXftDpi::Taken ? C.Dpi : -1);
  }
}
