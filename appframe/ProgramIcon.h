#pragma once
// The program's window icon: the icon file compiled into the program's resources under the
// name "MAINICON" (an ".ico" file, see cmake/VykResources.cmake), as the 32-bit ARGB pixels
// the window backend's SetWindowIcon takes. Every form window shows it when it is present.
#include <cstdint>
#include <vector>

// An icon image as rows of ARGB pixels, top row first.
struct TProgramIcon {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
};

// The resource name of the program's icon.
extern const char16_t ProgramIconName[];
// The side asked of the icon file: the nearest entry not smaller, halved while it is at
// least twice as large.
constexpr int32_t ProgramIconSide = 64;

// Reads the program's icon into Icon. False, with Icon empty, when the program has none, and
// (logged) when the resource is not an icon file the icon reader can read.
bool LoadProgramIcon(TProgramIcon& Icon);
