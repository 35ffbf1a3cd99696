#pragma once
// The mouse over a slide's object tree: which object is under the pointer, the pressed state
// that makes a click (a press and a release on the same object), and the action a click hands
// over.
#include <cstdint>

#include "appframe/InputTypes.h"
#include "objects/VykObject.h"
#include "show/VykAction.h"

// Mouse events of ObjectTreeMouseEvent.
enum : int32_t { omeMove = 0, omePress = 1, omeRelease = 2 };

// Puts one object back into its normal look (no hover, no pressed look): buttons and texts by
// default; kinds added later that have such looks install theirs, keeping the value they find
// and passing every other object on. Nil does nothing.
using TObjectStateResetFunc = void (*)(TVykObject* Object);
extern TObjectStateResetFunc ObjectStateResetHook;

// Every object of Root's tree through ObjectStateResetHook, so that only the object under the
// mouse shows a hover or pressed look. The pressed flags stay: they make the click.
void ResetObjectStates(TVykObject* Root);

// One mouse event at (X, Y) in slide pixels: Button 1 is the left button; Event omeMove,
// omePress or omeRelease. The states are reset; then, when Root exists, Enabled is true and
// Shift is 0 or ssLeft alone, the topmost object that does not let clicks through is hit. A
// button (with its caption) or a text whose "Action" has a type shows hover when moved over,
// pressed when moved over with the left button held or pressed with it; the left button's
// press marks it pressed, its release shows hover again. Any other object is marked pressed
// by a press of any button. A release hands the parsed "Action" over in Action when the
// object was pressed and clears the mark. Answers the object hit (nil without one); Action is the empty
// action unless a click completed.
TVykObject* ObjectTreeMouseEvent(TVykObject* Root, TShiftState Shift, float X, float Y, int32_t Button, int32_t Event,
                                 TVykActionInfo& Action, bool Enabled);
