/*
 * Reads a show's options into lookup tables and answers key and mouse events from them. Create
 * runs Build, which fills the mouse actions, the screen-saver parts and the key chains; MapKey and
 * MapMouse then search these. Screen-saver mode takes precedence over the key chains, and detected
 * mouse movement over the button actions.
 */
#include "viewer/InputMapping.h"

#include "foundation/Assert.h"
#include "foundation/IniFile.h"
#include "viewer/MouseMoveDetector.h"

namespace {

// One navigation key of a show: the key, the modifiers it needs, its action.
struct TNavKeyRow {
  uint8_t Key;
  uint8_t ShiftValue;
  int32_t Type;
};

// The navigation keys, bound in this order when the show permits control. Home goes to the
// first slide (index 0); End's index, the slide count, is set by Build.
constexpr uint8_t NavKeyEnd = 35;
constexpr TNavKeyRow NavKeyRows[] = {
    {32, 0, vatPause},         // Space
    {19, 0, vatPause},         // Pause
    {80, ssCtrl, vatPause},    // Ctrl+P
    {179, 0, vatPause},        // media play/pause
    {178, 0, vatStop},         // media stop
    {37, 0, vatPrevSlide},     // Left
    {33, 0, vatPrevSlide},     // Page Up
    {166, 0, vatPrevSlide},    // browser back
    {177, 0, vatPrevSlide},    // media previous track
    {38, 0, vatPrevSlide},     // Up
    {39, 0, vatNextSlide},     // Right
    {34, 0, vatNextSlide},     // Page Down
    {167, 0, vatNextSlide},    // browser forward
    {176, 0, vatNextSlide},    // media next track
    {40, 0, vatNextSlide},     // Down
    {36, 0, vatGotoSlide},     // Home
    {NavKeyEnd, 0, vatGotoSlide},  // End
};
constexpr uint8_t EscKey = 27;
constexpr uint8_t F1Key = 112;

// The mouse option texts and their actions.
struct TMouseTextRow {
  std::u16string_view Text;
  int32_t Type;
};
constexpr TMouseTextRow MouseTextRows[] = {
    {u"Exit", vatExit},         {u"Prev. slide", vatPrevSlide}, {u"Next slide", vatNextSlide},
    {u"Help", vatHelp},         {u"Pause", vatPause},           {u"Go to first", vatGotoSlide},
};

std::u16string MappingOptionText(const TIniFile* Project, std::u16string_view Key) {
  return Project ? Project->ReadString(u"main", Key, u"") : std::u16string();
}

bool MappingOptionBool(const TIniFile* Project, std::u16string_view Section, std::u16string_view Key,
                       bool Default) {
  return Project ? Project->ReadBool(Section, Key, Default) : Default;
}

}  // namespace

void TKeyMap::Dispose() {
  // Releases the chain link by link: a long chain must not recurse once per binding.
  TKeyMap* Rest = Next.Detach();
  while (Rest) {
    // A count of 1 is the reference Detach handed over, so nobody else holds this link and its
    // tail can be taken before it is freed. A link held elsewhere keeps its tail, and the loop
    // ends after giving up this one reference.
    TKeyMap* Following = Rest->RefCount() == 1 ? Rest->Next.Detach() : nullptr;
    Rest->Free();
    Rest = Following;
  }
  TRefObject::Dispose();
}

TRef<TInputMappingClass> TInputMappingClass::Create(const TIniFile* Project) {
  TRef<TInputMappingClass> Result(new TInputMappingClass());
  Result->Build(Project);
  return Result;
}

TVykActionInfo TInputMappingClass::MouseTextAction(std::u16string_view Text) {
  TVykActionInfo Action;
  for (const TMouseTextRow& Row : MouseTextRows) {
    if (Row.Text == Text) {
      Action.Type = Row.Type;
      break;
    }
  }
  return Action;
}

void TInputMappingClass::Build(const TIniFile* Project) {
  LeftMouse = MouseTextAction(MappingOptionText(Project, u"opt_leftmouse"));
  RightMouse = MouseTextAction(MappingOptionText(Project, u"opt_rightmouse"));
  DblClick = MouseTextAction(MappingOptionText(Project, u"opt_dblclick"));

  ScreenSaver = MappingOptionBool(Project, u"main", u"opt_ssaver", false);
  if (ScreenSaver) {
    AnyKey.Reset(new TKeyMap());
    AnyKey->Kind = KeyDown;
    AnyKey->Action.Type = vatExit;
  }
  // Either option brings the detector, so movement ends a screen saver even where opt_exitonmove
  // is off.
  if (ScreenSaver || MappingOptionBool(Project, u"main", u"opt_exitonmove", false))
    MoveDetector.Reset(new TMouseMoveDetector());

  SynchPermitControl = MappingOptionBool(Project, u"main", u"opt_synchpermitcontrol", true);

  // Esc is bound outside the permission test below, so a show that permits no control can still be
  // left by key.
  AddKey(vatExit, EscKey, KeyDown, 0, NavShiftMask);
  if (SynchPermitControl) {
    const int32_t SlideCount = Project ? Project->ReadInteger(u"Times", u"opt_slidescount", 0) : 0;
    for (const TNavKeyRow& Row : NavKeyRows) {
      TKeyMap* Map = AddKey(Row.Type, Row.Key, KeyDown, Row.ShiftValue, NavShiftMask);
      // The table has no index column, so End gets its index through the binding AddKey returned.
      // Without a project or a stored count it is 0.
      if (Row.Key == NavKeyEnd) Map->Action.Index = SlideCount;
    }
  }
  // F1 depends on its own option alone: help stays bound when the navigation keys are not.
  if (!MappingOptionBool(Project, u"Main", u"opt_lockf1", false)) AddKey(vatHelp, F1Key, KeyDown, 0, NavShiftMask);
}

void TInputMappingClass::Dispose() {
  for (auto& Chain : Keys) Chain.Reset();
  MoveDetector.Reset();
  AnyKey.Reset();
  TRefObject::Dispose();
}

TKeyMap* TInputMappingClass::AddKey(int32_t Type, int32_t Key, uint8_t Kind, uint8_t ShiftValue, uint8_t ShiftMask) {
  VYK_ASSERT(Key >= 0 && Key < KeyCount, "Key code out of range");
  TRef<TKeyMap> Map(new TKeyMap());
  Map->Kind = Kind;
  Map->ShiftValue = ShiftValue;
  Map->ShiftMask = ShiftMask;
  Map->Action.Type = Type;
  // The old head must move into Next before the new binding takes its place, or the existing chain
  // would be lost. The chain owns the binding; the returned pointer is only borrowed.
  Map->Next = std::move(Keys[Key]);
  Keys[Key] = std::move(Map);
  return Keys[Key].Get();
}

const TVykActionInfo* TInputMappingClass::MapKey(TShiftState Shift, int32_t Key, int32_t Kind) const {
  // This comes before the range check, so even a key code outside the table gives exit.
  if (ScreenSaver && AnyKey) return &AnyKey->Action;
  if (Key < 0 || Key >= KeyCount) return nullptr;
  for (const TKeyMap* Map = Keys[Key].Get(); Map; Map = Map->Next.Get()) {
    // Value 0 under the mask Ctrl|Alt|Shift needs all three up, and value ssCtrl needs Ctrl alone:
    // Ctrl+P matches, Ctrl+Shift+P leaves two bits and does not. Bits outside the mask are
    // ignored.
    if (Map->Kind == Kind && (Shift & Map->ShiftMask) == Map->ShiftValue) return &Map->Action;
  }
  return nullptr;
}

void TInputMappingClass::MapMouse(TVykActionInfo& Action, TShiftState Shift, int32_t X, int32_t Y, int32_t Button,
                                  int32_t MouseAction) {
  // Cleared first, so an event that matches nothing does not leave the caller's previous action
  // standing.
  Action = TVykActionInfo();
  // No mask is applied here: one set bit of Shift is enough to exit.
  if (ScreenSaver && Shift != 0) {
    Action.Type = vatExit;
    return;
  }
  // The detector is given the position of whatever event gets this far, not just of moves. When it
  // reports movement, a left release gives exit instead of LeftMouse.
  if (MoveDetector && MoveDetector->MouseMoved(X, Y)) {
    Action.Type = vatExit;
    return;
  }
  if (MouseAction == MouseRelease && Button == 1)
    Action = LeftMouse;
  else if (MouseAction == MouseRelease && Button == 4)
    Action = RightMouse;
  else if (MouseAction == MouseDblClick && Button == 1)
    Action = DblClick;
}
