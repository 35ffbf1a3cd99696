// The one-line editor in a headless window: keys and characters through the form's key entry,
// the mouse through the form, the real clipboard over the headless backend's text, the caret
// blink against a clock the test moves, the context menu through the menu chooser.
#include "controls/FrameEditText.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ServiceFormFixtures.h"
#include "appframe/Clipboard.h"
#include "appframe/MenuDesc.h"
#include "appframe/XqMenu.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/EditContextMenu.h"
#include "controls/EditWords.h"
#include "foundation/CodePages.h"
#include "foundation/ScopeGuard.h"
#include "text/freetype/FontFixture.h"

namespace {

using framefix::TFillControl;

// A selection as (caret, anchor).
struct TSel {
  int32_t Caret, Anchor;
  bool operator==(const TSel&) const = default;
};
void PrintTo(const TSel& S, std::ostream* Os) { *Os << "caret " << S.Caret << " anchor " << S.Anchor; }

class FrameEditText : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    TServicesTest::SetUp();
    Services = Shown(1, {100, 100, 400, 200});
    Edit = NewEdit({10, 10, 210, 30});
  }
  void TearDown() override {
    SetMenuChooser(nullptr);
    FinalizeClipboard();
    TServicesTest::TearDown();
  }
  TFrameEditText* NewEdit(TRect R) {
    auto* E = new TFrameEditText(Services->RootControl->CreateChildFrame());
    E->SetBounds(R);
    E->TabStop = 1;
    return E;
  }
  // Key down and up of K with the modifier bits Mods.
  void Press(uint16_t K, uint8_t Mods = 0) {
    uint16_t Down = K, Up = K;
    Services->Form->KeyEvent(1, Down, Mods);
    Services->Form->KeyEvent(0, Up, Mods);
  }
  // Character records, as the window hands over typed text.
  void Type(const std::u16string& S, uint8_t Mods = 0) {
    for (char16_t C : S) {
      uint16_t K = C;
      Services->Form->KeyEvent(2, K, Mods);
    }
  }
  // Mouse record of Kind at (X, Y) of the edit, through the form.
  void Mouse(uint8_t Kind, int32_t X, int32_t Y, int32_t Button, uint8_t Shift) {
    const TPoint P = Edit->GetPosition();
    Services->Form->MouseEvent(Shift, P.X + X, P.Y + Y, Button, Kind);
  }
  void Click(int32_t X, int32_t Button = mbLeft) {
    const uint8_t Held = Button == mbLeft ? msLeftHeld : msRightHeld;
    Mouse(mkDown, X, 5, Button, Held);
    Mouse(mkUp, X, 5, Button, 0);
  }
  // The edit focused with Text in it and the caret at Caret.
  void Start(const std::u16string& Text, int32_t Caret) {
    Edit->SetFocus();
    Edit->SetText(Text);
    Edit->SetSelection(Caret, Caret);
  }
  std::u16string ClipText() {
    std::u16string T;
    if (Clipboard) Clipboard->GetText(T);
    return T;
  }
  TSel Sel() const { return {Edit->Caret, Edit->Anchor}; }

  TDrawFormServices* Services = nullptr;
  TFrameEditText* Edit = nullptr;
};

TEST_F(FrameEditText, TypingUndoesAsOneStepAndRedoSelectsItWithTheCaretInFront) {
  Edit->SetFocus();
  Type(u"abc");
  EXPECT_EQ(Edit->Text(), u"abc");
  Press('Z', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"");
  Press('Y', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"abc");
  EXPECT_EQ(Sel(), (TSel{0, 3}));
  // Ctrl+Shift+Z redoes too; Alt+Backspace (its character record) undoes.
  Type(u"\b", ssAlt);
  EXPECT_EQ(Edit->Text(), u"");
  Press('Z', ssCtrl | ssShift);
  EXPECT_EQ(Edit->Text(), u"abc");
}

TEST_F(FrameEditText, BackspacesGatherDeletesDoNotAndACaretMoveEndsTyping) {
  Edit->NoUndo = 1;
  Start(u"abcdef", 6);
  Edit->NoUndo = 0;
  for (int I = 0; I < 3; ++I) Press(vkBack);
  EXPECT_EQ(Edit->Text(), u"abc");
  Press('Z', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"abcdef") << "three Backspaces are one step";
  EXPECT_EQ(Sel(), (TSel{6, 3})) << "the restored text selected, the caret at its end";

  Edit->SetSelection(0, 0);
  for (int I = 0; I < 3; ++I) Press(vkDelete);
  EXPECT_EQ(Edit->Text(), u"def");
  for (const char16_t* Want : {u"cdef", u"bcdef", u"abcdef"}) {
    Press('Z', ssCtrl);
    EXPECT_EQ(Edit->Text(), Want) << "each Delete is a step of its own";
  }

  // Typing "x", moving away and back, typing "y": two steps.
  Press(vkEnd);
  Type(u"x");
  Press(vkLeft);
  Press(vkRight);
  Type(u"y");
  Press('Z', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"abcdefx");
  Press('Z', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"abcdef");

  // A change after an undo drops the redo tail.
  Type(u"q");
  Press('Y', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"abcdefq");
  auto* H = dynamic_cast<TStdUndo*>(Edit->Undo);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->RedoCount, 0);
  EXPECT_FALSE(H->CanUndo(true));

  // Five separate changes: the items grow from 4 by doubling, and all five undo in turn.
  Edit->SetText(u"");
  for (int I = 0; I < 5; ++I) {
    Press(vkHome);
    Type(std::u16string(1, static_cast<char16_t>(u'1' + I)));
  }
  EXPECT_EQ(Edit->Text(), u"54321");
  EXPECT_EQ(H->Count, 6) << "the first digit typed where SetText left the caret joins its change";
  EXPECT_EQ(H->Items.size(), 8u);
  for (const char16_t* Want : {u"4321", u"321", u"21", u"1", u"abcdefq"}) {
    Press('Z', ssCtrl);
    EXPECT_EQ(Edit->Text(), Want);
  }

  // A backspacing group goes on only over the one character before the caret: a deletion
  // after the input method moved the selection on (to nothing, to two characters) starts its own.
  for (const TTextSelection ImeSel : {TTextSelection{2, 2}, TTextSelection{0, 2}}) {
    Edit->NoUndo = 1;
    Edit->SetText(u"abc");
    Edit->NoUndo = 0;
    Press(vkBack);
    Edit->SetSelection(2, 1);
    Edit->InputClient->SetSelection(ImeSel);
    Edit->RunMenuCommand(ecmDelete);
    Press('Z', ssCtrl);
    Press('Z', ssCtrl);
    EXPECT_EQ(Edit->Text(), u"abc") << ImeSel.Start << ".." << ImeSel.End;
  }
}

TEST_F(FrameEditText, NoUndoRefusesUndoAndRedo) {
  Edit->SetFocus();
  Type(u"ab");
  Edit->NoUndo = 1;
  Press('Z', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"ab");
  EXPECT_FALSE(Edit->UndoRedo(false));
  Edit->NoUndo = 0;
  EXPECT_TRUE(Edit->UndoRedo(false));
  EXPECT_EQ(Edit->Text(), u"");
  Edit->NoUndo = 1;
  EXPECT_FALSE(Edit->UndoRedo(true));
  EXPECT_EQ(Edit->Text(), u"");
}

// Random runs of keys, characters, menu commands, input-method calls and program selections:
// the selection stays inside the text after every step, and the history, undone to its start
// and redone to its end, gives back the empty text and then the text the run left.
TEST_F(FrameEditText, RandomEditingKeepsTheSelectionInsideAndTheHistoryWhole) {
  InitializeClipboard();
  Edit->SetFocus();
  TTextInputClient* Client = Services->GetInputClient();
  ASSERT_EQ(Client, Edit->InputClient);
  std::mt19937 Rng(75);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  const std::u16string Letters = u"ab .\u00e9-Z";
  const uint8_t Mods[] = {0, ssShift, ssCtrl, ssShift | ssCtrl};
  const std::vector<std::function<void()>> Steps = {
      [&] { Type(std::u16string(1, Letters[static_cast<size_t>(Pick(static_cast<int32_t>(Letters.size())))])); },
      [&] { Type(u"x"); },
      [&] { Press(vkBack, static_cast<uint8_t>(Pick(2) ? 0 : ssCtrl)); },
      [&] { Press(vkDelete, static_cast<uint8_t>(Pick(3) == 0 ? ssCtrl : Pick(2) ? ssShift : 0)); },
      [&] { Press(static_cast<uint16_t>(Pick(2) ? vkLeft : vkRight), Mods[static_cast<size_t>(Pick(4))]); },
      [&] { Press(static_cast<uint16_t>(Pick(2) ? vkHome : vkEnd), static_cast<uint8_t>(Pick(2) ? ssShift : 0)); },
      [&] { Press('Z', ssCtrl); },
      [&] { Press('Z', ssCtrl); },
      [&] { Press('Y', ssCtrl); },
      [&] { Press('Z', ssCtrl | ssShift); },
      [&] { Type(u"\b", ssAlt); },
      [&] { Type(u"\b", ssCtrl); },
      [&] { Press('A', ssCtrl); },
      [&] { Press('C', ssCtrl); },
      [&] { Press('V', ssCtrl); },
      [&] { Edit->RunMenuCommand(ecmCut + Pick(ecmSelectAll - ecmCut + 1)); },
      [&] { TTextInputClient::InsertText(Client, Pick(2) ? u"ime" : u""); },
      [&] { Client->SetSelection({Pick(Edit->TextLength() + 3) - 1, Pick(Edit->TextLength() + 3) - 1}); },
      [&] { Edit->SetSelection(Pick(Edit->TextLength() + 3) - 1, Pick(Edit->TextLength() + 3) - 1); },
  };
  for (int32_t Run = 0; Run < 6; ++Run) {
    Edit->NoUndo = 1;
    Edit->SetText(u"");
    FreeAndNil(Edit->Undo);
    Edit->NoUndo = 0;
    std::vector<size_t> Done;
    for (int32_t I = 0; I < 150; ++I) {
      Done.push_back(static_cast<size_t>(Pick(static_cast<int32_t>(Steps.size()))));
      Steps[Done.back()]();
      const int32_t Len = Edit->TextLength();
      ASSERT_TRUE(Edit->Caret >= 0 && Edit->Caret <= Len && Edit->Anchor >= 0 && Edit->Anchor <= Len)
          << "run " << Run << " step " << I << " kind " << Done.back();
    }
    const std::u16string Final = Edit->Text();
    int32_t Undone = 0;
    while (Undone < 1000 && Edit->UndoRedo(false)) ++Undone;
    EXPECT_EQ(Edit->Text(), u"") << "run " << Run;
    for (int32_t I = 0; I < Undone; ++I) ASSERT_TRUE(Edit->UndoRedo(true)) << "run " << Run << " redo " << I;
    EXPECT_EQ(Edit->Text(), Final) << "run " << Run;
  }
}

// A field that hides its characters (any mark from a blank, 32, up) moves and deletes by the
// whole field: a word move would show where the hidden text has its blanks.
TEST_F(FrameEditText, WordKeysAndWordDeletion) {
  struct TCase {
    const char* What;
    int32_t Caret;
    uint16_t Key;
    uint8_t Mods;
    std::u16string Text;
    TSel After;
    char16_t Mark = 0;  // the password character set first
  };
  const TCase Cases[] = {
      {"Ctrl+Right", 0, vkRight, ssCtrl, u"one two", {4, 4}},
      {"Ctrl+Left", 7, vkLeft, ssCtrl, u"one two", {4, 4}},
      {"Ctrl+Shift+Right extends", 0, vkRight, ssCtrl | ssShift, u"one two", {4, 0}},
      {"Shift+Left extends", 5, vkLeft, ssShift, u"one two", {4, 5}},
      {"Home", 5, vkHome, 0, u"one two", {0, 0}},
      {"Ctrl+End", 1, vkEnd, ssCtrl, u"one two", {7, 7}},
      {"Left at the start stays", 0, vkLeft, 0, u"one two", {0, 0}},
      {"Ctrl+Backspace", 7, vkBack, ssCtrl, u"one ", {4, 4}},
      {"Ctrl+Delete", 0, vkDelete, ssCtrl, u"two", {0, 0}},
      {"Ctrl+Shift+Delete does nothing", 0, vkDelete, ssCtrl | ssShift, u"one two", {0, 0}},
      {"Shift+Delete deletes backwards", 3, vkDelete, ssShift, u"on two", {2, 2}},
      {"Alt+key is not taken", 3, vkBack, ssAlt, u"one two", {3, 3}},
      {"hidden: Ctrl+Right", 2, vkRight, ssCtrl, u"one two", {7, 7}, u'\x25CF'},
      {"hidden: Ctrl+Left", 5, vkLeft, ssCtrl, u"one two", {0, 0}, u'\x25CF'},
      {"hidden: Ctrl+Shift+Right", 2, vkRight, ssCtrl | ssShift, u"one two", {7, 2}, u'\x25CF'},
      {"hidden: Ctrl+Shift+Left", 5, vkLeft, ssCtrl | ssShift, u"one two", {0, 5}, u'\x25CF'},
      {"hidden: Ctrl+Backspace", 5, vkBack, ssCtrl, u"wo", {0, 0}, u'\x25CF'},
      {"hidden: Ctrl+Delete", 2, vkDelete, ssCtrl, u"on", {2, 2}, u'\x25CF'},
      {"hidden: Left moves by one", 5, vkLeft, 0, u"one two", {4, 4}, u'\x25CF'},
      {"hidden by blanks: Ctrl+Left", 5, vkLeft, ssCtrl, u"one two", {0, 0}, u' '},
      {"a mark below a blank hides nothing", 5, vkLeft, ssCtrl, u"one two", {4, 4}, u'\x1F'},
  };
  for (const TCase& C : Cases) {
    Start(u"one two", C.Caret);
    Edit->SetPasswordChar(C.Mark);
    EXPECT_EQ(Edit->PasswordChar, C.Mark < 32 ? 0 : C.Mark) << C.What;
    Press(C.Key, C.Mods);
    EXPECT_EQ(Edit->Text(), C.Text) << C.What;
    EXPECT_EQ(Sel(), C.After) << C.What;
    Edit->SetPasswordChar(0);
  }
}

// In a field that hides its characters, the whole field.
TEST_F(FrameEditText, DoubleClickSelectsTheWordAndItsSeparators) {
  for (char16_t Mark : {u'\0', u'\x25CF'}) {
    Start(u"one two", 7);
    Edit->SetPasswordChar(Mark);
    const int32_t X = Edit->Store->CaretX(1) + 1;
    Mouse(mkDown, X, 5, mbLeft, msLeftHeld);
    Mouse(mkUp, X, 5, mbLeft, 0);
    Mouse(mkDouble, X, 5, mbLeft, msLeftHeld);
    Mouse(mkUp, X, 5, mbLeft, 0);
    EXPECT_EQ(Sel(), (Mark ? TSel{7, 0} : TSel{4, 0}));
    EXPECT_EQ(Edit->GetSelText(), Mark ? u"" : u"one ");
    Edit->SetPasswordChar(0);
  }
}

TEST_F(FrameEditText, ClipboardKeys) {
  InitializeClipboard();
  Start(u"one two", 7);
  Press(vkLeft, ssCtrl | ssShift);
  Press(vkDelete);
  EXPECT_EQ(Edit->Text(), u"one ");
  EXPECT_EQ(ClipText(), u"two") << "Delete over a selection puts it on the clipboard";

  Press('A', ssCtrl);
  EXPECT_EQ(Sel(), (TSel{4, 0}));
  Press('C', ssCtrl);
  EXPECT_EQ(ClipText(), u"one ");
  Start(u"one two", 0);
  Press(vkRight, ssShift);
  Press(vkInsert, ssCtrl);
  EXPECT_EQ(ClipText(), u"o");
  Press(vkEnd);
  Press('V', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"one twoo");
  Press(vkInsert, ssShift);
  EXPECT_EQ(Edit->Text(), u"one twooo");
  // Another program's text is pasted as well.
  Headless->SimulateForeignClipboardText(u"X");
  Press('V', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"one twoooX");
  // Exactly Alt types nothing; Ctrl+Alt (AltGr) types.
  Type(u"q", ssAlt);
  EXPECT_EQ(Edit->Text(), u"one twoooX");
  Type(u"@", ssCtrl | ssAlt);
  EXPECT_EQ(Edit->Text(), u"one twoooX@");
}

TEST_F(FrameEditText, WithoutAClipboardCopyAndPasteDoNothingAndDeleteStillDeletes) {
  ASSERT_EQ(Clipboard, nullptr);
  Start(u"one two", 7);
  Press(vkLeft, ssCtrl | ssShift);
  Press('C', ssCtrl);
  Press('V', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"one two");
  Press(vkBack);
  EXPECT_EQ(Edit->Text(), u"one ");
  Edit->RunMenuCommand(ecmPaste);
  EXPECT_EQ(Edit->Text(), u"one ");
}

TEST_F(FrameEditText, ReadOnlyBlocksTheKeysButNotTheMenu) {
  InitializeClipboard();
  Clipboard->SetText(u"P");
  Start(u"one two", 7);
  Edit->ReadOnly = 1;
  Type(u"x");
  Press(vkBack);
  Press(vkLeft, ssShift);
  Press(vkDelete);
  Press('V', ssCtrl);
  EXPECT_EQ(Edit->Text(), u"one two");
  EXPECT_EQ(ClipText(), u"P");
  EXPECT_EQ(Sel(), (TSel{6, 7})) << "moving still works";
  // Through the window, a letter's key down is offered to the input client and its character
  // then goes to the client instead of the form; a committed input-method text goes there too.
  const TWindowHandle W = WindowOf(Services);
  Headless->SimulateInput(W, wmKeyDown, 'X', 1);
  Headless->SimulateInput(W, wmChar, 'x', 1);
  Headless->SimulateInput(W, wmKeyUp, 'X', 1);
  Pump();
  TTextInputClient::InsertText(Services->GetInputClient(), u"ime");
  EXPECT_EQ(Edit->Text(), u"one two");
  Edit->ReadOnly = 0;
  Headless->SimulateInput(W, wmKeyDown, 'X', 1);
  Headless->SimulateInput(W, wmChar, 'x', 1);
  Headless->SimulateInput(W, wmKeyUp, 'X', 1);
  Pump();
  EXPECT_EQ(Edit->Text(), u"one twx") << "the same path types once writable";
  Edit->ReadOnly = 1;
  Edit->SetSelection(7, 6);
  Edit->RunMenuCommand(ecmPaste);
  EXPECT_EQ(Edit->Text(), u"one twP");
  Edit->SetSelection(0, 3);
  Edit->RunMenuCommand(ecmCut);
  EXPECT_EQ(Edit->Text(), u" twP");
  EXPECT_EQ(ClipText(), u"one");
}

TEST_F(FrameEditText, APasswordNeverReachesTheClipboard) {
  InitializeClipboard();
  Start(u"secret", 6);
  Edit->SetPasswordChar(u'\x25CF');
  ASSERT_NE(Edit->Store->GetTextElement(), nullptr);
  EXPECT_EQ(Edit->Store->GetTextElement()->CharCount(), 6);
  Clipboard->SetText(u"before");
  Press('A', ssCtrl);
  Press('C', ssCtrl);
  EXPECT_EQ(ClipText(), u"");
  Clipboard->SetText(u"before");
  Edit->SetSelection(6, 3);
  Edit->RunMenuCommand(ecmCut);
  EXPECT_EQ(ClipText(), u"");
  EXPECT_EQ(Edit->Text(), u"sec");
  Clipboard->SetText(u"before");
  Edit->SetSelection(0, 2);
  Press(vkDelete);
  EXPECT_EQ(ClipText(), u"");
  EXPECT_EQ(Edit->Text(), u"c");
  // Below 32: none.
  Edit->SetPasswordChar(u'\x1F');
  EXPECT_EQ(Edit->PasswordChar, 0);
}

TEST_F(FrameEditText, APasswordPaintsOneMarkPerCharacter) {
  const TWindowHandle W = WindowOf(Services);
  auto Frame = [&] {
    Services->Refresh();
    Pump();
    std::vector<uint32_t> P;
    int32_t Wd = 0, Ht = 0;
    EXPECT_TRUE(HeadlessWindowFrame(W, P, Wd, Ht));
    return P;
  };
  Edit->SetText(u"abc");
  Edit->SetPasswordChar(u'\x25CF');
  const std::vector<uint32_t> Masked = Frame();
  Edit->SetPasswordChar(0);
  const std::vector<uint32_t> Plain = Frame();
  Edit->SetText(u"\x25CF\x25CF\x25CF");
  const std::vector<uint32_t> Marks = Frame();
  EXPECT_NE(Masked, Plain);
  EXPECT_EQ(Masked, Marks);
}

TEST_F(FrameEditText, WordSeparatorsFollowTheCodePage) {
  const int Saved = DefaultAnsiCodePage();
  // The process-wide page comes back on every path, a failed assertion included.
  TScopeGuard RestorePage([Saved] { SetDefaultAnsiCodePage(Saved); }, "FrameEditText code page");
  ASSERT_TRUE(SetDefaultAnsiCodePage(1252));
  struct TCase {
    char16_t C;
    bool Separator;
  };
  const TCase Cases[] = {
      {u' ', true},       {u'/', true},       {u'0', false},     {u'9', false},  {u':', true},
      {u'@', true},       {u'A', false},      {u'[', true},      {u'_', true},   {u'`', true},
      {u'a', false},      {u'{', true},       {u'\x7F', true},   {u'\xE9', false},
      {u'\x81', true},    // not in 1252: "?"
      {u'\x20AC', false}, {u'\x0416', false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsWordSeparator(C.C), C.Separator) << static_cast<int>(C.C);
  EXPECT_EQ(WordRight(u"caf\xE9 bar", 0), 5);
  EXPECT_EQ(WordLeft(u"caf\xE9 bar", 4), 0);
  // A page without the letter splits the word there.
  ASSERT_TRUE(SetDefaultAnsiCodePage(1251));
  EXPECT_TRUE(IsWordSeparator(u'\xE9'));
  EXPECT_EQ(WordRight(u"caf\xE9 bar", 0), 5);
  EXPECT_EQ(WordLeft(u"caf\xE9x bar", 5), 4);
}

TEST_F(FrameEditText, TheStoreMeasuresBoundariesAndReplacesRanges) {
  TTextStore* S = Edit->Store;
  auto Width = [&](const std::u16string& T) {
    auto Other = MakeRef<TTextStore>(S->Services, S->Font);
    Other->Text = T;
    return Other->TextWidth();
  };
  S->Text = u"one two";
  S->DropElement();
  EXPECT_EQ(S->CaretX(-1), 0);
  EXPECT_EQ(S->CaretX(0), 0);
  EXPECT_EQ(S->CaretX(1), Width(u"o"));
  EXPECT_EQ(S->CaretX(3), Width(u"one"));
  EXPECT_GT(S->CaretX(3), S->CaretX(1));
  EXPECT_EQ(S->CaretX(7), S->TextWidth());
  EXPECT_EQ(S->CaretX(70), S->TextWidth());
  EXPECT_GT(S->LineHeight, 0);
  struct TCase {
    int32_t Start, Count;
    const char16_t* NewText;
    const char16_t* Text;
    int32_t Caret;
  };
  const TCase Cases[] = {
      {3, 1, u"_", u"one_two", 4},   // forwards from Start
      {4, -1, u"", u"onetwo", 3},    // backwards from Start
      {0, 0, u">", u">one two", 1},  // an insertion
      {5, 9, u"", u"one t", 5},      // a count past the end is cut
  };
  for (const TCase& C : Cases) {
    S->Text = u"one two";
    EXPECT_EQ(S->Replace(C.Start, C.Count, C.NewText), C.Caret) << C.Start << " " << C.Count;
    EXPECT_EQ(S->Text, C.Text);
    EXPECT_EQ(S->Element, nullptr) << "dropped on every change";
  }
}

TEST_F(FrameEditText, ScrollingKeepsTheCaretInViewInSteps) {
  for (const int32_t ViewWidth : {100, 40}) {
    SCOPED_TRACE(ViewWidth);
    Edit->SetBounds({10, 10, 10 + ViewWidth, 30});
    Start(u"the quick brown fox jumps over the lazy dog again and again", 0);
    const int32_t V = ViewWidth - 1;
    const int32_t Step = std::min(64, V);
    const int32_t Max = Edit->Store->TextWidth() - V;
    ASSERT_GT(Max, 2 * Step);
    // Going right, the view moves by whole steps just far enough to show the caret.
    for (int32_t P = 1; P <= Edit->TextLength(); ++P) {
      Press(vkRight);
      const int32_t X = Edit->Store->CaretX(P);
      const int32_t Need = X - V;
      const int32_t Want = Need <= 0 ? 0 : std::min(Max, (Need + Step - 1) / Step * Step);
      ASSERT_EQ(Edit->ScrollOffset, Want) << P;
      ASSERT_EQ(Edit->CaretScreenX, X - Want);
    }
    EXPECT_EQ(Edit->ScrollOffset, Max);
    // Going back, by whole steps from the end.
    Press(vkLeft, ssCtrl);
    const int32_t X = Edit->Store->CaretX(Edit->Caret);
    int32_t Want = Max;
    while (Want > X) Want = std::max(0, Want - Step);
    EXPECT_EQ(Edit->ScrollOffset, Want);
    Press(vkHome);
    EXPECT_EQ(Edit->ScrollOffset, 0);
  }
}

TEST_F(FrameEditText, TheCaretBlinksAfterEachMoveAndHidesWithoutFocus) {
  TFillControl* Other = AddFill(Services->RootControl, {10, 50, 60, 70}, 0xFF00FF00);
  Other->TabStop = 1;
  Start(u"abc", 3);
  Press(vkLeft);
  auto ShownAfter = [&](uint32_t Ms) {
    Clock.Advance(Ms);
    Edit->Frame->Device->ProcessUpdates();
    return Edit->CaretShown != 0;
  };
  EXPECT_TRUE(Edit->CaretShown);
  EXPECT_TRUE(ShownAfter(499));
  EXPECT_FALSE(ShownAfter(1));
  EXPECT_FALSE(ShownAfter(499));
  EXPECT_TRUE(ShownAfter(1));
  EXPECT_FALSE(ShownAfter(2500));
  Press(vkLeft);
  EXPECT_TRUE(Edit->CaretShown) << "a move starts the phase again";
  EXPECT_TRUE(ShownAfter(400));
  EXPECT_FALSE(ShownAfter(100));

  ASSERT_EQ(Services->GetInputClient(), Edit->InputClient);
  Other->SetFocus();
  EXPECT_FALSE(Edit->Focused);
  EXPECT_FALSE(Edit->CaretShown);
  EXPECT_EQ(Services->GetInputClient(), nullptr);
  EXPECT_FALSE(ShownAfter(500));
  EXPECT_FALSE(ShownAfter(500));
}

TEST_F(FrameEditText, FocusSelectsAllAndAClickThatFocusesPlacesTheCaret) {
  Edit->SetText(u"one two");
  Edit->SetFocus();
  EXPECT_EQ(Sel(), (TSel{7, 0}));
  TFillControl* Other = AddFill(Services->RootControl, {10, 50, 60, 70}, 0xFF00FF00);
  Other->TabStop = 1;
  Other->SetFocus();
  // The click that focuses selects everything; a drag while the button stays down does not
  // change that; the next press places the caret.
  const int32_t X1 = Edit->Store->CaretX(1);
  const int32_t X5 = Edit->Store->CaretX(5);
  Mouse(mkDown, X1, 5, mbLeft, msLeftHeld);
  EXPECT_TRUE(Edit->Focused);
  EXPECT_EQ(Sel(), (TSel{7, 0}));
  Mouse(mkMove, X5, 5, 0, msLeftHeld);
  EXPECT_EQ(Sel(), (TSel{7, 0}));
  Mouse(mkUp, X5, 5, mbLeft, 0);
  Mouse(mkDown, X1, 5, mbLeft, msLeftHeld);
  EXPECT_EQ(Sel(), (TSel{1, 1}));
  Mouse(mkMove, X5, 5, 0, msLeftHeld);
  EXPECT_EQ(Sel(), (TSel{5, 1})) << "a drag extends";
  Mouse(mkUp, X5, 5, mbLeft, 0);
  // Nearest boundary; halfway goes left; past the end the end.
  const int32_t X2 = Edit->Store->CaretX(2);
  EXPECT_EQ(Edit->PositionFromX(X1 + (X2 - X1) / 2 - 1 + ((X2 - X1) % 2)), 1);
  EXPECT_EQ(Edit->PositionFromX(X2 - 1), 2);
  EXPECT_EQ(Edit->PositionFromX(1000), 7);
  EXPECT_EQ(Edit->PositionFromX(-5), 0);
}

TEST_F(FrameEditText, TheContextMenuEnablesItsItemsAndActs) {
  InitializeClipboard();
  Headless->SimulateForeignClipboardText(std::nullopt);
  Edit->SetFocus();
  std::vector<std::vector<bool>> Seen;  // Disabled of each row per popup
  int32_t Choose = -1;
  SetMenuChooser([&](int32_t, const std::vector<TMenuRowInfo>& Rows) {
    std::vector<bool> D;
    for (const TMenuRowInfo& R : Rows) D.push_back(R.Disabled);
    Seen.push_back(D);
    return Choose;
  });
  auto PopUp = [&](int32_t Row) {
    Choose = Row;
    Click(5, mbRight);
    App->ProcessMessages();
    Pump();
  };
  PopUp(-1);
  ASSERT_EQ(Seen.size(), 1u);
  // Undo, Redo, -, Cut, Copy, Paste, Delete, -, Select All: all off on an untouched empty edit.
  EXPECT_EQ(Seen[0], (std::vector<bool>{true, true, false, true, true, true, true, false, true}));

  Type(u"hello");
  Edit->SetSelection(5, 1);
  Clipboard->SetText(u"x");
  PopUp(3);  // Cut
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1], (std::vector<bool>{false, true, false, false, false, false, false, false, false}));
  EXPECT_EQ(Edit->Text(), u"h");
  EXPECT_EQ(ClipText(), u"ello");

  Press('A', ssCtrl);
  PopUp(0);  // Undo
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_TRUE(Seen[2][8]) << "Select All off when all is selected";
  EXPECT_EQ(Edit->Text(), u"hello");
  PopUp(1);  // Redo
  EXPECT_EQ(Edit->Text(), u"h");
  ASSERT_NE(EditContextMenu, nullptr);
  EXPECT_EQ(EditContextMenu->Count(), 9) << "the shared menu is left as it was made";
  for (int32_t I = 0; I < EditContextMenu->Count(); ++I) EXPECT_FALSE(EditContextMenu->Item(I).Disabled);

  // An editor freed after its right click, before the menu shows: the menu still shows and its
  // Cut reaches nobody (the editor left the menu's handlers as it went).
  Click(5, mbRight);
  TFrameControl::RemoveChildAt(Services->RootControl, Edit->Index);
  Edit->Free();
  Edit = nullptr;
  Choose = 3;
  App->ProcessMessages();
  Pump();
  EXPECT_EQ(Seen.size(), 5u);
  EXPECT_EQ(ClipText(), u"ello");
}

TEST_F(FrameEditText, TheInputMethodFollowsTheCaretAndInsertsOverTheSelection) {
  Start(u"one two", 0);
  const TWindowHandle W = Services->Form->Controller()->ExistingHandle();
  EXPECT_EQ(Headless->TextInputWindow(), W) << "the focused field runs text input";
  const TPoint Origin = Edit->GetPosition();
  for (int32_t P = 1; P <= 3; ++P) {
    Press(vkRight);
    // The caret's line, which the input method's window goes below.
    const TRect R = Headless->TextInputRect();
    EXPECT_EQ(R.Left, Origin.X + Edit->Store->CaretX(P)) << P;
    EXPECT_EQ(R.Top, Origin.Y) << P;
    EXPECT_EQ(R.Bottom, Origin.Y + Edit->LineHeight) << P;
  }
  Edit->SetSelection(7, 4);
  TTextInputClient* C = Services->GetInputClient();
  ASSERT_EQ(C, Edit->InputClient);
  TTextInputClient::InsertText(C, u"three");
  EXPECT_EQ(Edit->Text(), u"one three");
  EXPECT_EQ(Sel(), (TSel{9, 9}));
  std::u16string Part;
  C->GetText(Part, 4, 3);
  EXPECT_EQ(Part, u"thr");
  C->GetText(Part, 8, 10);
  EXPECT_EQ(Part, u"e");
  EXPECT_EQ(C->GetTextLength(), 9);
  EXPECT_TRUE(C->SetSelection({1, 2}));
  EXPECT_EQ(Sel(), (TSel{2, 1}));
  // A control that takes no text gets the keyboard: keys are keys only, no input method sees them.
  auto* Other = new TFillControl(Services->RootControl->CreateChildFrame(), 0xFF00FF00);
  Other->SetBounds({10, 40, 210, 60});
  Other->TabStop = 1;
  Other->SetFocus();
  ASSERT_FALSE(Edit->Focused);
  EXPECT_EQ(Headless->TextInputWindow(), 0u);
  Edit->SetFocus();
  EXPECT_EQ(Headless->TextInputWindow(), W);
}

}  // namespace

namespace {

TEST_F(FrameEditText, PaintingShowsTheSelectionAndTheCaretOnlyWhileFocused) {
  Start(u"one two three", 13);
  Edit->SetSelection(4, 8);  // "two " selected, the caret before it
  TControlStyles* St = Edit->GetControlStyles();
  ASSERT_NE(St, nullptr);
  const TPoint O = Edit->GetPosition();
  const int32_t X1 = Edit->Store->CaretX(4), X2 = Edit->Store->CaretX(8);
  EXPECT_EQ(Edit->CaretScreenX, X1) << "the caret is drawn where the selection put it";
  auto Px = [&](int32_t X, int32_t Y) { return Presented(Services->Form, O.X + X, O.Y + Y); };
  Services->Refresh();
  Pump();
  const int64_t Outside = Px(X2 + 3, 0);
  const uint32_t SelBack = FColorToARGB(St->SelFont.BkColor, 0);
  const uint32_t InvBack = 0xFFFFFF & ~(St->TextBack & 0xFFFFFF);
  ASSERT_NE(SelBack, static_cast<uint32_t>(Outside));
  EXPECT_EQ(Px(X1 + 2, 0), SelBack);
  EXPECT_EQ(Px(X2 - 1, Edit->LineHeight - 1), SelBack);
  EXPECT_EQ(Px(X2, 0), Outside) << "the right edge is not part of the selection";
  EXPECT_EQ(Px(X1, 0), InvBack) << "the caret bar, one pixel wide";
  EXPECT_EQ(Px(X1, Edit->LineHeight), Outside) << "as high as a line";
  // Hidden in the blink's off phase; all gone without focus.
  Clock.Advance(600);
  Edit->Frame->Device->ProcessUpdates();
  Services->Refresh();
  Pump();
  EXPECT_EQ(Px(X1, 0), SelBack);
  TFillControl* Other = AddFill(Services->RootControl, {10, 50, 60, 70}, 0xFF00FF00);
  Other->TabStop = 1;
  Other->SetFocus();
  Services->Refresh();
  Pump();
  EXPECT_EQ(Px(X1 + 2, 0), Outside);
  EXPECT_EQ(Px(X1 - 1, 0), Outside);
}

// Counts the Changed notifications of the control it watches.
class TChangeCounter : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t Code, void*) override { Count += Code == fcnChanged; }
  int32_t Count = 0;
};

TEST_F(FrameEditText, FrameControlOverrides) {
  // A width of 4 or less becomes 4; the height stays.
  Edit->SetSize(2, 1);
  EXPECT_EQ(Edit->Width, 4);
  EXPECT_EQ(Edit->Height, 1);
  Edit->SetBounds({10, 10, 210, 30});
  Edit->SetText(u"one two");
  EXPECT_EQ(Edit->GetPreferredWidth(), Edit->Store->TextWidth());
  EXPECT_EQ(Edit->GetPreferredHeight(0), Edit->LineHeight);

  // The wheel hits the editor only while it is focused; other events by its area.
  auto Hit = [&](uint8_t Kind, int32_t X) {
    auto M = MakeRef<TMouseData>();
    M->Kind = Kind;
    M->Pos = {X, 5};
    return Edit->HitTest(M.Get());
  };
  EXPECT_EQ(Hit(mkWheel, 5), 0);
  EXPECT_NE(Hit(mkMove, 5), 0);
  EXPECT_EQ(Hit(mkMove, 205), 0);
  Edit->SetFocus();
  EXPECT_NE(Hit(mkWheel, 5), 0);

  // Alignment: the free width (less one pixel) on the left, or half of it.
  const int32_t Free = 200 - Edit->Store->TextWidth() - 1;
  const std::pair<uint8_t, int32_t> Offsets[] = {{etaLeft, 0}, {etaRight, Free}, {etaCenter, Free / 2}};
  for (const auto& [Alignment, Offset] : Offsets) {
    Edit->Alignment = Alignment;
    EXPECT_EQ(Edit->AlignmentOffset(), Offset) << int(Alignment);
    EXPECT_EQ(Edit->PositionFromX(Offset + Edit->Store->CaretX(3)), 3) << int(Alignment);
  }
  Edit->Alignment = etaLeft;

  // Selection changes fire Changed only with NotifySelection; text changes always.
  auto Counter = MakeRef<TChangeCounter>();
  Edit->GetEvents()->AddHandler(fcnChanged, Counter.Get());
  Press(vkLeft);
  EXPECT_EQ(Counter->Count, 0);
  Type(u"x");
  EXPECT_EQ(Counter->Count, 1);
  Edit->NotifySelection = 1;
  Press(vkLeft);
  EXPECT_EQ(Counter->Count, 2);
  Press(vkHome);
  Press(vkHome);
  EXPECT_EQ(Counter->Count, 3) << "an unchanged selection fires nothing";

  // Up and Down are no edit keys here: left to the tree.
  auto K = framefix::MakeKey(vkUp, 0, 1);
  Edit->KeyInput(K.Get());
  EXPECT_EQ(K->Handled, 0);
  // Key-up of Alt+Backspace is taken (its key-down is not).
  K = framefix::MakeKey(vkBack, ssAlt, 0);
  Edit->KeyInput(K.Get());
  EXPECT_EQ(K->Handled, 1);
  K = framefix::MakeKey(vkBack, ssAlt, 1);
  Edit->KeyInput(K.Get());
  EXPECT_EQ(K->Handled, 0);
}

// A Changed handler that lets the editor go while an undo replaces the text: the undo finishes on
// a history and an editor that stay alive until it returns.
TEST_F(FrameEditText, AnEditorFreedByItsChangedHandlerDuringUndoOutlivesTheUndo) {
  struct TFreeOnChange : TEventHandler {
    TFrameEditText* Edit = nullptr;
    void HandleEvent(TRefObject*, int32_t, void*) override {
      if (!Edit) return;
      TFrameControl::RemoveChildAt(Edit->Parent, Edit->Index);
      std::exchange(Edit, nullptr)->Free();
    }
  };
  Edit->SetFocus();
  Type(u"ab");
  auto* H = new TFreeOnChange();
  Edit->GetEvents()->AddHandler(fcnChanged, H);
  H->Edit = Edit;
  EXPECT_TRUE(Edit->UndoRedo(false));
  EXPECT_EQ(H->Edit, nullptr);
  Edit = nullptr;
  EXPECT_EQ(Services->GetInputClient(), nullptr);
  H->Free();
}

TEST_F(FrameEditText, AnEditorFreedWhileFocusedTakesItsInputClientAlong) {
  Edit->SetFocus();
  ASSERT_EQ(Services->GetInputClient(), Edit->InputClient);
  TFrameControl::RemoveChildAt(Services->RootControl, Edit->Index);
  Edit->Free();
  Edit = nullptr;
  EXPECT_EQ(Services->GetInputClient(), nullptr);
}

// A panel whose children get a font of its own size.
class TSizedFontPanel : public TFillControl {
 public:
  using TFillControl::TFillControl;
  void GetFont(TFontParams& F) override {
    TFillControl::GetFont(F);
    F.Size = Size;
    F.Color = Color;
  }
  float Size = 9;
  TFColor Color = MakeFColor(0, 0, 0);
};

TEST_F(FrameEditText, AStyleChangeBringsTheParentsFontIntoTheStore) {
  auto* Panel = new TSizedFontPanel(Services->RootControl->CreateChildFrame(), 0xFFFFFFFF);
  Panel->SetBounds({0, 40, 300, 100});
  auto* E = new TFrameEditText(Panel->CreateChildFrame());
  E->SetBounds({0, 0, 200, 50});
  E->SetText(u"Wide");
  const int32_t Line = E->LineHeight, Wide = E->Store->TextWidth();
  EXPECT_EQ(E->Store->Font.Size, 9);
  Panel->Size = 27;
  TFrameControl::NotifyStyleChanged(E);
  EXPECT_EQ(E->Store->Font.Size, 27);
  EXPECT_GT(E->LineHeight, 2 * Line);
  EXPECT_GT(E->Store->TextWidth(), 2 * Wide);
  EXPECT_EQ(E->GetPreferredHeight(0), E->LineHeight);
  // Only other colours: the laid-out text is kept and recoloured.
  TTextElement* Laid = E->Store->GetTextElement();
  Panel->Color = MakeFColor(200, 0, 0);
  TFrameControl::NotifyStyleChanged(E);
  EXPECT_EQ(E->Store->Element.Get(), Laid);
  EXPECT_EQ(Laid->Font().Color.R, 200);
}

}  // namespace
