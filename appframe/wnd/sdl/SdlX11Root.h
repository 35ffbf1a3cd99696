#pragma once
// What the X server tells of its screen and root window that SDL holds on its own connection
// but does not pass on: the screen's depth, the desktop's resources (Xft.dpi) and the display's
// colour profile. Read once, over a short connection of its own to the display SDL's x11 driver
// uses, in three waits (the set-up, then the resources with the profile's atom, then the
// profile): over a slow link each wait counts.
#include <cstdint>
#include <string>
#include <vector>

struct TSdlX11Root {
  // The default screen's depth as the set-up gives it.
  int32_t Depth = 0;
  // The root window's RESOURCE_MANAGER property (what xrdb and a desktop's settings daemon
  // set), when there is one.
  bool HasResources = false;
  std::string Resources;
  // The root window's _ICC_PROFILE property (what a colour manager sets); empty when none.
  std::vector<uint8_t> IccProfile;
};

// Read at the first call (later calls answer from it); null on another video driver or when
// the display cannot be reached.
const TSdlX11Root* SdlX11Root();
