#pragma once
// The input mapping of a show: which action a key or mouse event asks for, from the show's
// options (the navigation keys, the mouse buttons' actions and the screen-saver behaviour).
#include <array>
#include <cstdint>
#include <string_view>

#include "appframe/InputTypes.h"
#include "foundation/Ref.h"
#include "show/VykAction.h"

class TIniFile;
class TMouseMoveDetector;

// One key binding; bindings of the same key form a chain, newest first.
class TKeyMap : public TRefObject {
 public:
  // Releases the rest of the chain.
  void Dispose() override;

  TRef<TKeyMap> Next;
  // Matches when (shift state & ShiftMask) == ShiftValue and the event kind is Kind.
  uint8_t ShiftMask = 0;
  uint8_t ShiftValue = 0;
  uint8_t Kind = 0;
  TVykActionInfo Action;
};

// Turns key and mouse events into actions according to a show's options.
class TInputMappingClass : public TRefObject {
 public:
  // Key event kind of a key press.
  static constexpr int32_t KeyDown = 1;
  // Mouse actions of MapMouse.
  static constexpr int32_t MouseMove = 0, MousePress = 1, MouseRelease = 2, MouseDblClick = 3;
  // The modifiers a navigation key binding looks at: Ctrl|Alt|Shift.
  static constexpr uint8_t NavShiftMask = ssCtrl | ssAlt | ssShift;
  // Key codes 0 .. KeyCount - 1 can be bound.
  static constexpr int32_t KeyCount = 256;

  // The mapping of the show whose project document is Project (nil: every option at its default).
  static TRef<TInputMappingClass> Create(const TIniFile* Project);
  // Releases the key chains, the move detector and AnyKey.
  void Dispose() override;

  // A new binding at the front of Key's chain, with action type Type; returned so that the
  // caller can set the action's index. Key outside 0..255 is an assertion failure.
  TKeyMap* AddKey(int32_t Type, int32_t Key, uint8_t Kind, uint8_t ShiftValue, uint8_t ShiftMask);
  // The action of the first binding of Key that matches Kind and Shift; nil when none or
  // Key is outside 0..255. In screen-saver mode every key and kind gives exit.
  const TVykActionInfo* MapKey(TShiftState Shift, int32_t Key, int32_t Kind) const;
  // The action of a mouse event (Type 0 when none). Button: 1 left, 4 right, 5 middle;
  // MouseAction: 0 move, 1 press, 2 release, 3 double click.
  void MapMouse(TVykActionInfo& Action, TShiftState Shift, int32_t X, int32_t Y, int32_t Button,
                int32_t MouseAction);

  // The action a mouse option text ("Exit", "Prev. slide", ...) names, compared exactly;
  // type 0 for any other text.
  static TVykActionInfo MouseTextAction(std::u16string_view Text);

  std::array<TRef<TKeyMap>, KeyCount> Keys;
  TVykActionInfo LeftMouse, RightMouse, DblClick;
  TRef<TMouseMoveDetector> MoveDetector;
  bool SynchPermitControl = true;
  bool ScreenSaver = false;
  // Exit for every key in screen-saver mode; nil otherwise.
  TRef<TKeyMap> AnyKey;

 private:
  TInputMappingClass() = default;
  void Build(const TIniFile* Project);
};
