#pragma once
// The overlay's show options ("Main" keys of the project): the design size, the logo, the
// navigation panel with its button list, and the panel's auto-hide.
#include <cstdint>
#include <string>
#include <vector>

class TIniFile;

// What the overlay reads from a show, with the defaults of a show that does not say.
struct TOverlayOptions {
  int32_t DesignWidth = 1920, DesignHeight = 1080;
  bool Logo = false;
  std::u16string LogoName;
  int32_t LogoPosition = 0;
  float LogoOpacity = 100, LogoOffset = 0, LogoSize = 10;
  int32_t HideCursor = 2;
  bool PanelOn = false;
  std::u16string SkinName;
  bool ShowBackground = false;
  int32_t PanelHue = 0;
  float PanelViewScale = 10;
  bool UseVideoScale = false;
  float PanelOffset = 0;
  // AnchorOffsets code of "opt_cp".
  int32_t PanelPlacement = 8;
  // The buttons named by "opt_newnavbutton1" ... up to "opt_newnavbuttons_count", in that order.
  std::vector<std::u16string> Buttons;
  bool HideNavBar = false;
  uint32_t HideIntervalMs = 0;
  int32_t FadeOutTime = 1000, FadeInTime = 500;
  bool WindowBottom = true;
  bool VideoExit = true, FullScreen = true, WithoutBorder = false;
};

// The options of Options' "Main" section (nil: the defaults). Only the button keys the section
// has are read, however large the count. The caller holds the project lock.
TOverlayOptions ReadOverlayOptions(const TIniFile* Options);
// The AnchorOffsets code of an "opt_logo_pos" value (0 Left, 1 Top, 2 Right, 3 Bottom,
// 5 Left-Top, 6 Right-Top, 7 Right-Bottom, 8 Left-Bottom, any other the centre).
int32_t LogoAnchorCode(int32_t Position);
// The AnchorOffsets code of an "opt_cp" placement name, matched without case; any other the centre.
int32_t PlacementCode(const std::u16string& Name);
