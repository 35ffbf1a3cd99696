// A show's input mapping and window placement: the input's first byte picks the monitors of
// the headless backend and the command line's "display" and "desktopalign" options (the
// "display" value may come from the input's first line), the rest is the show's project text. The mapping is built from it and asked for every key code, kind
// and modifier set and for a series of mouse events; the show's screen mode is placed on the
// monitors with and without a window frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "viewer/CommandLine.h"
#include "viewer/InputMapping.h"
#include "viewer/WindowPlacement.h"

namespace {

// The monitor sets of the backend (bounds; the work area leaves a 40-pixel task bar).
const std::vector<std::vector<TRect>> FuzzMonitorSets = {
    {{0, 0, 1280, 1024}},
    {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
    {{0, 0, 2560, 1440}, {-1920, 0, 0, 1080}, {2560, -500, 3640, 1420}},
    {{0, 0, 640, 480}, {640, 0, 1280, 480}},
};

// The values of "display" (nil: no option).
const char* const FuzzDisplayValues[] = {nullptr, "0", "1", "2", "3", "-1", "4294967298", "two"};

// Setup bits 0-1 pick the monitor set, bits 2-4 the "display" value (Typed, from the input,
// when bit 6 is set), bit 5 adds "desktopalign".
void FuzzSetUpMonitorsAndCommandLine(uint8_t Setup, const std::string& Typed) {
  const std::vector<TRect>& Set = FuzzMonitorSets[Setup & 3];
  std::vector<TDisplayInfo> Displays;
  for (const TRect& R : Set) Displays.push_back({R, {R.Left, R.Top, R.Right, R.Bottom - 40}});
  static_cast<THeadlessWndAPI*>(WndAPI())->SetDisplays(std::move(Displays));
  GetScreen()->UpdateMonitors();

  std::vector<const char*> Argv{"vykviewer"};
  if (Setup & 0x40) {
    Argv.push_back("-display");
    Argv.push_back(Typed.c_str());
  } else if (const char* Display = FuzzDisplayValues[(Setup >> 2) & 7]) {
    Argv.push_back("-display");
    Argv.push_back(Display);
  }
  if (Setup & 0x20) Argv.push_back("-desktopalign");
  InitializeCommandLine(static_cast<int>(Argv.size()), Argv.data());
}

// Every code, kind and modifier set. The answers depend only on the screen-saver mode, the
// navigation keys being bound and F1 being bound (End's index is checked apart), so the full
// sweep runs once per combination of the three in a process: a crashing input still sweeps
// when it runs alone.
void FuzzMapEveryKey(const TInputMappingClass& Map, int32_t SlideCount) {
  const TVykActionInfo* End = Map.MapKey(0, 35, TInputMappingClass::KeyDown);
  if (!Map.ScreenSaver && Map.SynchPermitControl && (!End || End->Index != SlideCount)) abort();
  static bool Swept[8] = {};
  const int Combination = (Map.ScreenSaver ? 1 : 0) | (Map.SynchPermitControl ? 2 : 0) |
                          (Map.MapKey(0, 112, TInputMappingClass::KeyDown) ? 4 : 0);
  if (Swept[Combination]) return;
  Swept[Combination] = true;
  for (int32_t Key = -1; Key <= 260; ++Key)
    for (int32_t Kind = 0; Kind <= 3; ++Kind)
      for (int32_t Shift = 0; Shift <= 255; ++Shift) {
        const TVykActionInfo* Action = Map.MapKey(static_cast<TShiftState>(Shift), Key, Kind);
        // Only key presses of codes in the table are bound, outside screen-saver mode.
        if (Action && !Map.ScreenSaver && (Kind != TInputMappingClass::KeyDown || Key < 0 || Key > 255)) abort();
        if (Map.ScreenSaver && (!Action || Action->Type != vatExit)) abort();
      }
}

void FuzzMapMouse(TInputMappingClass& Map) {
  const int32_t Points[][2] = {{0, 0}, {3, 3}, {-2147483647 - 1, 2147483647}, {2147483647, -2147483647 - 1}, {10, 10}};
  const TShiftState Shifts[] = {0, ssCtrl, ssLeft, ssRight | ssShift};
  for (const auto& P : Points)
    for (TShiftState Shift : Shifts)
      for (int32_t Button = 0; Button <= 5; ++Button)
        for (int32_t MouseAction = 0; MouseAction <= 3; ++MouseAction) {
          TVykActionInfo Action;
          Map.MapMouse(Action, Shift, P[0], P[1], Button, MouseAction);
        }
}

void FuzzPlaceScreenMode(const TIniFile* Project) {
  const TWindowSizeRequest Mode = ScreenModeOfProject(Project);
  const TRect Area = PlacementArea();
  const TPoint Frames[] = {{0, 0}, {10, 30}, {16, 39}};
  for (const TPoint& Frame : Frames) {
    const TRect Bounds = PlacementRect(Area, Mode, Frame);
    if (Bounds.Right < Bounds.Left || Bounds.Bottom < Bounds.Top) abort();
    // Full screen takes the area; a window, fitted and centred, stays inside it.
    if (Mode.Mode == swFullScreen && (Bounds.Left != Area.Left || Bounds.Top != Area.Top ||
                                      Bounds.Right != Area.Right || Bounds.Bottom != Area.Bottom))
      abort();
    if (Mode.Mode != swFullScreen && (Bounds.Left < Area.Left || Bounds.Top < Area.Top ||
                                      Bounds.Right > Area.Right || Bounds.Bottom > Area.Bottom))
      abort();
  }
  ChooseDisplay();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializePlatform(TPlatformKind::Headless), true);
  (void)Ready;
  if (Size < 1 || Size > 65536) return 0;
  // With bit 6 of the first byte the "display" value is the text up to the first line end.
  const uint8_t* Body = Data + 1;
  const uint8_t* const End = Data + Size;
  std::string Typed;
  if (Data[0] & 0x40) {
    const uint8_t* Line = std::find(Body, End, uint8_t{'\n'});
    Typed.assign(Body, Line);
    Body = Line == End ? End : Line + 1;
  }
  FuzzSetUpMonitorsAndCommandLine(Data[0], Typed);
  TRef<TIniFile> Project(new TIniFile);
  TRef<TStream> Stream(new TMemoryStream(std::vector<uint8_t>(Body, End)));
  Project->LoadFromStream(Stream.Get());
  TRef<TInputMappingClass> Map = TInputMappingClass::Create(Project.Get());
  FuzzMapEveryKey(*Map, Project->ReadInteger(u"Times", u"opt_slidescount", 0));
  FuzzMapMouse(*Map);
  FuzzPlaceScreenMode(Project.Get());
  return 0;
}
