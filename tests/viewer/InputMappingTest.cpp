// The input mapping of shows: keys and mouse events to actions by the show's options, the
// screen-saver behaviour, and the key chains' bindings added later hiding earlier ones.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/IniFile.h"
#include "foundation/UTF8.h"
#include "show/ShowTreeText.h"
#include "viewer/InputMapping.h"
#include "viewer/MouseMoveDetector.h"

namespace {

constexpr int32_t NoAction = -1;  // MapKey gives nil

// One row of the key table: a mapping is built from Project, the key event (Shift, Key, Kind) is
// put to it, and Type and Index are what must come back. Index goes unchecked in rows whose Type
// is NoAction.
struct TKeyCase {
  const char* Name;
  const char* Project;
  TShiftState Shift;
  int32_t Key;
  int32_t Kind;
  int32_t Type;  // NoAction: nil
  int32_t Index;
};

// The slide count is what End answers with, so End gives Index 12 here and 0 in the row whose
// project has no count.
constexpr const char* Plain = "[Main]\n[Times]\nopt_slidescount=12\n";
// Esc and F1 keep working under this option, while the keys that steer the show give nil.
constexpr const char* NoControl = "[Main]\nopt_synchpermitcontrol=0\n";
constexpr const char* LockedF1 = "[Main]\nopt_lockf1=1\n";
// Every key event exits here, even a key-up, a key with modifiers or code 300, which give nil in a
// plain show.
constexpr const char* Saver = "[Main]\nopt_ssaver=1\n";

}  // namespace

// Kind is 1 for a key going down and 2 for a key-up. Modifiers inside the mask must match exactly:
// Ctrl+P pauses, but P alone and Ctrl+Shift+P give nil. Bits outside the mask are ignored, so
// Space with Cmd and a held left button still pauses.
TEST(InputMapping, KeysMapToTheShowsActions) {
  const TKeyCase Cases[] = {
      {"Esc", Plain, 0, 27, 1, vatExit, 0},
      {"Space", Plain, 0, 32, 1, vatPause, 0},
      {"Pause", Plain, 0, 19, 1, vatPause, 0},
      {"Ctrl+P", Plain, ssCtrl, 80, 1, vatPause, 0},
      {"media play/pause", Plain, 0, 179, 1, vatPause, 0},
      {"P alone", Plain, 0, 80, 1, NoAction, 0},
      {"Ctrl+Shift+P", Plain, ssCtrl | ssShift, 80, 1, NoAction, 0},
      {"Ctrl+Space", Plain, ssCtrl, 32, 1, NoAction, 0},
      {"Alt+Right", Plain, ssAlt, 39, 1, NoAction, 0},
      {"Cmd and held buttons are outside the mask", Plain, ssCmd | ssLeft, 32, 1, vatPause, 0},
      {"media stop", Plain, 0, 178, 1, vatStop, 0},
      {"Left", Plain, 0, 37, 1, vatPrevSlide, 0},
      {"Page Up", Plain, 0, 33, 1, vatPrevSlide, 0},
      {"Up", Plain, 0, 38, 1, vatPrevSlide, 0},
      {"browser back", Plain, 0, 166, 1, vatPrevSlide, 0},
      {"media previous track", Plain, 0, 177, 1, vatPrevSlide, 0},
      {"Right", Plain, 0, 39, 1, vatNextSlide, 0},
      {"Page Down", Plain, 0, 34, 1, vatNextSlide, 0},
      {"Down", Plain, 0, 40, 1, vatNextSlide, 0},
      {"browser forward", Plain, 0, 167, 1, vatNextSlide, 0},
      {"media next track", Plain, 0, 176, 1, vatNextSlide, 0},
      {"Home goes to the first slide", Plain, 0, 36, 1, vatGotoSlide, 0},
      {"End goes to the last slide", Plain, 0, 35, 1, vatGotoSlide, 12},
      {"End without a slide count", "[Main]\n", 0, 35, 1, vatGotoSlide, 0},
      {"F1", Plain, 0, 112, 1, vatHelp, 0},
      {"F1 locked", LockedF1, 0, 112, 1, NoAction, 0},
      {"a key-up", Plain, 0, 39, 2, NoAction, 0},
      {"an unbound key", Plain, 0, 'A', 1, NoAction, 0},
      {"code 300", Plain, 0, 300, 1, NoAction, 0},
      {"a negative code", Plain, 0, -1, 1, NoAction, 0},
      {"no control: Esc", NoControl, 0, 27, 1, vatExit, 0},
      {"no control: F1", NoControl, 0, 112, 1, vatHelp, 0},
      {"no control: Right", NoControl, 0, 39, 1, NoAction, 0},
      {"no control: Space", NoControl, 0, 32, 1, NoAction, 0},
      {"no control: media play/pause", NoControl, 0, 179, 1, NoAction, 0},
      {"no control: Home", NoControl, 0, 36, 1, NoAction, 0},
      {"saver: a letter", Saver, 0, 'A', 1, vatExit, 0},
      {"saver: a key-up", Saver, 0, 'A', 2, vatExit, 0},
      {"saver: with modifiers", Saver, ssCtrl | ssAlt, 39, 1, vatExit, 0},
      {"saver: code 300", Saver, 0, 300, 0, vatExit, 0},
  };
  for (const TKeyCase& C : Cases) {
    // The options take effect in Create, so each row needs a mapping of its own. The tree is a
    // temporary released at the end of this statement; afterwards the mapping can use only what it
    // copied or shares.
    TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(C.Project).Get());
    const TVykActionInfo* Action = Map->MapKey(C.Shift, C.Key, C.Kind);
    // A nil row must stop here, because the checks below read through the pointer.
    if (C.Type == NoAction) {
      EXPECT_EQ(Action, nullptr) << C.Name;
      continue;
    }
    ASSERT_NE(Action, nullptr) << C.Name;
    EXPECT_EQ(Action->Type, C.Type) << C.Name;
    // End carries the slide count itself, 12 and not 11; Home carries 0.
    EXPECT_EQ(Action->Index, C.Index) << C.Name;
    EXPECT_TRUE(Action->Text.empty()) << C.Name;
  }
}

// The screen-saver option switches on both AnyKey and the move detector, exit-on-move the detector
// alone. Control is permitted unless the project sets its option to 0.
TEST(InputMapping, OptionsSetTheMappingsState) {
  const struct {
    const char* Project;
    bool Saver, Detector, Control;
  } Cases[] = {
      {"[Main]\n", false, false, true},
      {"[Main]\nopt_ssaver=1\n", true, true, true},
      {"[Main]\nopt_exitonmove=1\n", false, true, true},
      {"[Main]\nopt_synchpermitcontrol=0\n", false, false, false},
  };
  for (const auto& C : Cases) {
    TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(C.Project).Get());
    EXPECT_EQ(Map->ScreenSaver, C.Saver) << C.Project;
    EXPECT_EQ(Map->AnyKey != nullptr, C.Saver) << C.Project;
    EXPECT_EQ(Map->MoveDetector != nullptr, C.Detector) << C.Project;
    EXPECT_EQ(Map->SynchPermitControl, C.Control) << C.Project;
  }
  // Without a project every option takes its default.
  TRef<TInputMappingClass> Bare = TInputMappingClass::Create(nullptr);
  EXPECT_FALSE(Bare->ScreenSaver);
  EXPECT_EQ(Bare->MoveDetector, nullptr);
  ASSERT_NE(Bare->MapKey(0, 39, 1), nullptr);
  EXPECT_EQ(Bare->MapKey(0, 39, 1)->Type, vatNextSlide);
  // With no project there is no slide count, so End falls back to index 0.
  EXPECT_EQ(Bare->MapKey(0, 35, 1)->Index, 0);
}

TEST(InputMapping, AddedKeyHidesTheEarlierBindingOfTheSameKeyAndModifiers) {
  TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(Plain).Get());
  // The arguments are action type, key, kind, wanted modifiers and the mask of modifiers compared.
  // With 0 under NavShiftMask the binding answers plain Right but not Shift+Right.
  TKeyMap* Added = Map->AddKey(vatGotoSlide, 39, 1, 0, TInputMappingClass::NavShiftMask);
  ASSERT_NE(Added, nullptr);
  // AddKey takes no index, so it is set on the returned binding; MapKey hands out that same
  // binding's action and so shows the 5.
  Added->Action.Index = 5;
  ASSERT_NE(Map->MapKey(0, 39, 1), nullptr);
  EXPECT_EQ(Map->MapKey(0, 39, 1)->Type, vatGotoSlide);
  EXPECT_EQ(Map->MapKey(0, 39, 1)->Index, 5);
  // The earlier binding is still in the chain, behind the new one.
  ASSERT_NE(Added->Next, nullptr);
  EXPECT_EQ(Added->Next->Action.Type, vatNextSlide);
  // Another modifier set reaches past the new binding to nothing, another kind to the new one.
  EXPECT_EQ(Map->MapKey(ssShift, 39, 1), nullptr);
  // Only Shift is in this mask, so Ctrl held as well makes no difference: Shift+Ctrl matches,
  // while no modifier at all does not. Being of kind 2, the binding is passed over by the kind 1
  // lookup on the next line.
  TKeyMap* Up = Map->AddKey(vatPause, 39, 2, ssShift, ssShift);
  EXPECT_EQ(Map->MapKey(0, 39, 1)->Type, vatGotoSlide);
  ASSERT_NE(Map->MapKey(ssShift | ssCtrl, 39, 2), nullptr);
  // The addresses are compared: MapKey returns the binding's own action, not a copy, so the result
  // must not outlive the binding.
  EXPECT_EQ(Map->MapKey(ssShift | ssCtrl, 39, 2), &Up->Action);
  EXPECT_EQ(Map->MapKey(0, 39, 2), nullptr);
  // Keys outside the table cannot be bound.
  EXPECT_THROW(Map->AddKey(vatExit, 256, 1, 0, 0), EAssertionFailed);
  // Binding a code outside the table throws, whereas looking one up, as with 300 and -1 in the key
  // table above, quietly gives nil.
  EXPECT_THROW(Map->AddKey(vatExit, -1, 1, 0, 0), EAssertionFailed);
}

TEST(InputMapping, MouseButtonsMapByTheShowsTexts) {
  const std::string Project =
      "[Main]\nopt_leftmouse=Next slide\nopt_rightmouse=Help\nopt_dblclick=Go to first\n";
  const struct {
    const char* Name;
    // In these rows button 1 is left, 4 right, 5 middle and 0 none; mouse action 0 is a move, 1 a
    // press, 2 a release and 3 a double click.
    int32_t Button, MouseAction;
    TShiftState Shift;
    int32_t Type;
  } Cases[] = {
      {"left release", 1, 2, 0, vatNextSlide},
      {"right release", 4, 2, 0, vatHelp},
      {"left double click", 1, 3, 0, vatGotoSlide},
      {"left press", 1, 1, 0, vatNone},
      {"right press", 4, 1, 0, vatNone},
      {"right double click", 4, 3, 0, vatNone},
      {"middle release", 5, 2, 0, vatNone},
      {"move", 0, 0, 0, vatNone},
      {"release with a modifier outside screen-saver mode", 1, 2, ssCtrl, vatNextSlide},
  };
  // One mapping can serve all rows: with neither screen saver nor exit-on-move there is no move
  // detector, so no pointer position carries over from row to row.
  TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(Project).Get());
  for (const auto& C : Cases) {
    TVykActionInfo Action;
    // Filled with leftovers first, so a row that expects vatNone proves that MapMouse clears the
    // action even when nothing matches.
    Action.Type = 99;
    Action.Text = u"stale";
    Map->MapMouse(Action, C.Shift, 10, 10, C.Button, C.MouseAction);
    EXPECT_EQ(Action.Type, C.Type) << C.Name;
    EXPECT_EQ(Action.Index, 0) << C.Name;
    EXPECT_TRUE(Action.Text.empty()) << C.Name;
  }
  // The texts compare exactly, letter case included.
  const struct {
    const char16_t* Text;
    int32_t Type;
  } Texts[] = {{u"Exit", vatExit},         {u"Prev. slide", vatPrevSlide}, {u"Next slide", vatNextSlide},
               {u"Help", vatHelp},         {u"Pause", vatPause},           {u"Go to first", vatGotoSlide},
               {u"exit", vatNone},         {u"Exit ", vatNone},            {u"Prev slide", vatNone},
               {u"", vatNone},             {u"PAUSE", vatNone}};
  for (const auto& T : Texts) {
    TRef<TIniFile> Ini(new TIniFile);
    Ini->WriteString(u"Main", u"opt_leftmouse", T.Text);
    TRef<TInputMappingClass> M = TInputMappingClass::Create(Ini.Get());
    TVykActionInfo Action;
    // Button 1 with action 2 is the left release, the event opt_leftmouse answers; a press would
    // give vatNone whatever the text.
    M->MapMouse(Action, 0, 0, 0, 1, 2);
    EXPECT_EQ(Action.Type, T.Type) << '"' << WideToUTF8(T.Text) << '"';
    EXPECT_EQ(Action.Index, 0) << '"' << WideToUTF8(T.Text) << '"';
  }
}

TEST(InputMapping, ScreenSaverAndExitOnMoveEndTheShowOnMouseInput) {
  // Moves: the first position only records; more than 5 pixels (both axes summed) is a move.
  const struct {
    const char* Name;
    const char* Project;
    int32_t Expected[5];  // for the points below, in order
  } MoveCases[] = {
      {"screen saver", Saver, {vatNone, vatNone, vatExit, vatNone, vatExit}},
      {"exit on move", "[Main]\nopt_exitonmove=1\nopt_leftmouse=Pause\n", {vatNone, vatNone, vatExit, vatNone, vatExit}},
      {"neither", "[Main]\n", {vatNone, vatNone, vatNone, vatNone, vatNone}},
  };
  // From (100, 100), the second point is 2 + 3 = 5 away, not enough, and leaves the reference
  // alone: the third counts 3 + 3 = 6 and exits. That exit moves the reference to (103, 103), so
  // the fourth is again only 5 away. The last point's distance does not fit 32 bits, so the sum
  // must not wrap round to a small or negative number.
  const int32_t Points[5][2] = {{100, 100}, {102, 103}, {103, 103}, {105, 106}, {-2147483647 - 1, 2147483647}};
  for (const auto& C : MoveCases) {
    // All five points go to the same mapping, since the detector remembers the reference position
    // between calls.
    TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(C.Project).Get());
    for (int I = 0; I < 5; ++I) {
      TVykActionInfo Action;
      Map->MapMouse(Action, 0, Points[I][0], Points[I][1], 0, TInputMappingClass::MouseMove);
      EXPECT_EQ(Action.Type, C.Expected[I]) << C.Name << ", point " << I;
    }
  }
  // In screen-saver mode any modifier or held button exits, whatever the event; a move with
  // the detector on only exits on a real move, so a still pointer with a button held does too.
  const struct {
    const char* Name;
    const char* Project;
    TShiftState Shift;
    int32_t Button, MouseAction;
    int32_t Type;
  } ShiftCases[] = {
      {"saver: button held on a press", Saver, ssLeft, 1, 1, vatExit},
      {"saver: Shift on a move", Saver, ssShift, 0, 0, vatExit},
      {"saver: Cmd on a release", Saver, ssCmd, 4, 2, vatExit},
      {"saver: a bare press", Saver, 0, 1, 1, vatNone},
      {"saver: a bare release without a mouse text", Saver, 0, 1, 2, vatNone},
      {"exit on move: a button held", "[Main]\nopt_exitonmove=1\n", ssLeft, 1, 1, vatNone},
  };
  for (const auto& C : ShiftCases) {
    // With a new mapping the single position is only recorded, never a move, so an exit here can
    // come from Shift alone.
    TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(C.Project).Get());
    TVykActionInfo Action;
    Map->MapMouse(Action, C.Shift, 7, 7, C.Button, C.MouseAction);
    EXPECT_EQ(Action.Type, C.Type) << C.Name;
  }
}

TEST(InputMapping, DisposeReleasesEveryChain) {
  // A screen-saver show, so that the mapping also owns a move detector and the AnyKey binding when
  // it is released.
  TRef<TInputMappingClass> Map = TInputMappingClass::Create(ShowTreeOf(Saver).Get());
  // A long chain on one key is released link by link.
  for (int I = 0; I < 100000; ++I) Map->AddKey(vatPause, 65, 1, 0, 0);
  // AddKey's pointer belongs to the mapping; ShareRef adds a reference of the test's own, which
  // keeps this binding alive past the reset. Behind it in the chain is the built-in binding of
  // Right.
  TRef<TKeyMap> Held = ShareRef(Map->AddKey(vatPause, 39, 1, ssShift, ssShift));
  TRef<TMouseMoveDetector> Detector = Map->MoveDetector;
  Map.Reset();
  // What another holder keeps survives the mapping, with its own chain intact.
  EXPECT_EQ(Held->RefCount(), 1);
  EXPECT_EQ(Held->Action.Type, vatPause);
  // Releasing the chain has to stop at a binding someone else holds; cutting its Next as well
  // would leave nil here.
  ASSERT_NE(Held->Next, nullptr);
  EXPECT_EQ(Held->Next->Action.Type, vatNextSlide);
  EXPECT_EQ(Detector->RefCount(), 1);
}
