#pragma once
// The parameters of a preset mask and their "PresetedMask:" image name.
#include <cstdint>
#include <string>
#include <string_view>

// What a preset mask is: its kind, shape values and size.
struct TMaskParams {
  // 0 rounded rectangle, 1 ellipse, 2 dome, 3 waves, 4 ripples.
  uint8_t Kind = 0;
  float Softness = 0;
  // Corner radius in percent (kind 0), or the number of waves or ripples (kinds 3 and 4).
  float Amount = 0;
  // Percent of a period (kinds 3 and 4).
  float Phase = 0;
  bool ZeroPhase = false;
  // Degrees (kind 3).
  float Angle = 0;
  int32_t Width = 512;
  int32_t Height = 512;
  // 0 to 3 (kind 3).
  int32_t Direction = 0;
};

inline constexpr std::u16string_view MaskNamePrefix = u"PresetedMask:";

// "PresetedMask:" and Width, Height, Kind, Softness, Amount, Phase, Angle, ZeroPhase ("1" or
// "0"), Direction joined by ":"; the four singles with up to 16 decimals, trailing zeros cut.
std::u16string MaskImageName(const TMaskParams& Params);
// The parameters a mask name carries ("PresetedMask:" may lead it), leading blanks of each
// field skipped: a Width or Height that is no number gives 512, any other field that is no
// finite number 0, a kind outside 0 to 4 gives 0; ZeroPhase is true only for "1".
TMaskParams ParseMaskName(std::u16string_view Name);
