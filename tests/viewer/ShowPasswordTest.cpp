// The password prompt of a locked show, driven on the headless backend with ForceModalDialogs:
// which keys ask, what the box shows, which answers let the show play, and that neither the
// typed text nor the stored password reaches the log.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "../controls/DialogFixtures.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/AskUser.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/FrameInputBox.h"
#include "controls/FrameOptionsList.h"
#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "show/ShowLocator.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "text/freetype/FontFixture.h"
#include "viewer/VykDialogUtils.h"

namespace show_password_test {

// What an input box shows.
struct TShownTexts {
  std::u16string Caption, Label, Ok, Cancel;
  // Stays false unless ShownTexts reaches the entry's editor and finds the mask character there,
  // so an entry it cannot recognise counts as unmasked.
  bool Masked = false;
};

// Copies the texts out of the open box into plain strings, so a test can compare them after
// CheckShowPassword has returned. It has to run before the answer that ends the box.
TShownTexts ShownTexts(TInputBoxFrame* Box) {
  TShownTexts T;
  static_cast<TDrawFormServices*>(Box->FormServices)->GetCaption(T.Caption);
  TFrameOptionsList* L = Box->OptionsList;
  // The label is the caption of the first property on the list's first line. Without such a line
  // Label stays empty and the caller's comparison fails, rather than an index running past the
  // end.
  if (L && L->LineCount > 0 && !L->Lines[0]->Props.empty()) T.Label = L->Lines[0]->Props[0]->GetCaptionText();
  T.Ok = Box->OkButton->GetCaption()->Text;
  T.Cancel = Box->CancelButton->GetCaption()->Text;
  // The cast gives null for any other kind of property, and the next line tests that before it
  // follows the pointers.
  auto* Proxy = dynamic_cast<TOptionsPropProxy*>(Box->ValueProp);
  T.Masked = Proxy && Proxy->Edit && Proxy->Edit->Editor->PasswordChar == InputBoxPasswordChar;
  return T;
}

class ShowPassword : public framefix::TInputBoxTest {
 protected:
  // Types the text one UTF-16 unit at a time, then ends the box: "OK" sends Return, "Cancel" sends
  // Escape, and any other word, such as "closed", closes the window. A failed ASSERT leaves only
  // this method, not the test that called it.
  void Answer(TWindowHandle W, std::u16string_view Typed, const char* Button) {
    for (char16_t C : Typed) ASSERT_TRUE(Headless->SimulateInput(W, wmChar, C, 1));
    // As a std::string the comparisons below look at the characters; two const char pointers would
    // compare addresses.
    const std::string B = Button;
    if (B == "OK") {
      ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, vkReturn, 1));
    } else if (B == "Cancel") {
      ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, vkEscape, 1));
    } else {
      Headless->SimulateClose(W);
    }
  }
};

TEST_F(ShowPassword, OneAttemptDecidesWhetherTheShowPlays) {
  struct TCase {
    std::optional<const char16_t*> UsePass;  // absent: no key
    // Absent means the key is not written at all, which differs from an empty password: with u""
    // stored an empty entry is accepted, without the key it is refused.
    std::optional<const char16_t*> Pass;
    const char16_t* Typed;  // nullptr: no box expected
    const char* Button;
    bool Refused;
  };
  // The comparison is case-sensitive, so "Secret" does not open "secret". Cancelling or closing
  // refuses even when the right text was typed.
  const TCase Cases[] = {
      {std::nullopt, u"secret", nullptr, "", false},
      {u"0", u"secret", nullptr, "", false},
      {u"1", u"secret", u"secret", "OK", false},
      {u"1", u"secret", u"Secret", "OK", true},
      {u"1", u"", u"", "OK", false},
      {u"1", std::nullopt, u"x", "OK", true},
      {u"1", std::nullopt, u"", "OK", true},
      {u"1", u"secret", u"secret", "Cancel", true},
      {u"1", u"secret", u"secret", "closed", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string("usepass ") + (C.UsePass ? ToUtf8(*C.UsePass) : "absent") + ", pass " +
                 (C.Pass ? ToUtf8(*C.Pass) : "absent") + ", typed " + (C.Typed ? ToUtf8(C.Typed) : "-") + ", " +
                 C.Button);
    // Each case gets a fresh project, so a key written by one row cannot stand in for an absent
    // key in the next.
    TRef<TIniFile> Project = MakeRef<TIniFile>();
    if (C.UsePass) Project->WriteString(u"Main", u"opt_usepass", *C.UsePass);
    if (C.Pass) Project->WriteString(u"Main", u"opt_pass", *C.Pass);
    TInBox Probe;
    Probe.Act = [&](TInputBoxFrame*, TWindowHandle W) { Answer(W, C.Typed ? C.Typed : u"", C.Button); };
    // The answer has to be arranged first, because CheckShowPassword returns only once the
    // decision is made.
    if (C.Typed) InBox(Probe);
    // True means refused here, the opposite sense of CheckShowAccess, where true grants access.
    EXPECT_EQ(CheckShowPassword(nullptr, Project.Get()), C.Refused);
    EXPECT_EQ(Probe.Ran, C.Typed != nullptr) << "the box shows only when the show asks for it";
    if (!C.Typed) Pump();  // nothing was posted; nothing waits
  }
  // Neither the typed texts nor the stored password were logged.
  for (const std::u16string& L : Log->Lines()) {
    // The search is case-sensitive, so both spellings are looked for; running after the loop, it
    // covers the log of all the cases.
    EXPECT_EQ(L.find(u"secret"), std::u16string::npos) << ToUtf8(L);
    EXPECT_EQ(L.find(u"Secret"), std::u16string::npos) << ToUtf8(L);
  }
}

// Where nobody can answer, a locked show does not play: the box only logs its caption and
// label, never the stored password.
TEST_F(ShowPassword, WithoutAnyoneToAnswerALockedShowIsRefused) {
  ForceModalDialogs = false;
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  Project->WriteString(u"Main", u"opt_usepass", u"1");
  // This word is in neither the caption nor the label, so finding it in the log would mean the
  // stored password was written there.
  Project->WriteString(u"Main", u"opt_pass", u"hidden7");
  EXPECT_TRUE(CheckShowPassword(nullptr, Project.Get()));
  // The project sets no texts of its own, so the logged line carries the default caption and
  // label.
  EXPECT_TRUE(Log->Has(u"Input box \"Password required\": Enter password:"));
  for (const std::u16string& L : Log->Lines()) EXPECT_EQ(L.find(u"hidden7"), std::u16string::npos) << ToUtf8(L);
}

TEST_F(ShowPassword, TheBoxShowsTheShowsTextsOrTheDefaults) {
  struct TCase {
    // False leaves the opt_lng_ keys out, so the row holds the expected defaults; true writes the
    // row's texts and expects them back.
    bool OwnTexts;
    const char16_t *Caption, *Label, *Ok, *Cancel;
  };
  const TCase Cases[] = {
      {false, u"Password required", u"Enter password:", u"OK", u"Cancel"},
      {true, u"Kennwort erforderlich", u"Kennwort eingeben:", u"Weiter", u"Abbrechen"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Caption));
    TRef<TIniFile> Project = MakeRef<TIniFile>();
    Project->WriteString(u"Main", u"opt_usepass", u"1");
    Project->WriteString(u"Main", u"opt_pass", u"pw");
    if (C.OwnTexts) {
      Project->WriteString(u"Main", u"opt_lng_password_caption", C.Caption);
      Project->WriteString(u"Main", u"opt_lng_password_label", C.Label);
      Project->WriteString(u"Main", u"opt_lng_button_ok", C.Ok);
      Project->WriteString(u"Main", u"opt_lng_button_cancel", C.Cancel);
    }
    TInBox Probe;
    TShownTexts Shown;
    Probe.Act = [&](TInputBoxFrame* Box, TWindowHandle W) {
      // Read before Answer, whose Return key ends the box. If the box never opened, Shown would
      // stay empty and the comparisons below would fail.
      Shown = ShownTexts(Box);
      Answer(W, u"pw", "OK");
    };
    InBox(Probe);
    EXPECT_FALSE(CheckShowPassword(nullptr, Project.Get()));
    EXPECT_EQ(Shown.Caption, C.Caption);
    EXPECT_EQ(Shown.Label, C.Label);
    EXPECT_EQ(Shown.Ok, C.Ok);
    EXPECT_EQ(Shown.Cancel, C.Cancel);
    EXPECT_TRUE(Shown.Masked) << "the entry masks what is typed";
  }
}

TEST_F(ShowPassword, AccessNeedsAProjectAndTheRightPassword) {
  // A locator whose project could not be read: no access, and no box.
  TRef<TVykShowLocator> Empty = MakeRef<TVykShowLocator>(CreateMappedFileAccessor().Get(), false, u"Missing.vyk");
  ASSERT_EQ(Empty->Project(), nullptr);
  // Access is denied without a probe being set, since no box is expected to need an answer.
  EXPECT_FALSE(CheckShowAccess(nullptr, Empty.Get()));

  // A folder show written with its password keys, read through the project document.
  TTempDir Dir;
  const std::string Folder = Dir.File("show");
  // The password holds a non-ASCII letter and a space, so it matches only if both survive the trip
  // through the written file.
  RunToolScript("showwriter.py",
                {"--folder", Folder, "--entry", "Project.vyk", "0", "[Main]\nopt_usepass=1\nopt_pass=T\u00fcr 7\n"});
  TRef<TVykShowLocator> Show = OpenProject(FromUtf8(Folder + "/Project.vyk"));
  ASSERT_NE(Show, nullptr);
  ASSERT_NE(Show->Project(), nullptr);
  // The two entries differ in the last character alone, so a match on just the beginning would
  // wrongly admit the second.
  for (const char16_t* Typed : {u"T\u00FCr 7", u"T\u00FCr 8"}) {
    TInBox Probe;
    Probe.Act = [&](TInputBoxFrame*, TWindowHandle W) { Answer(W, Typed, "OK"); };
    InBox(Probe);
    // The string_view makes this compare text rather than pointers: true is expected for the entry
    // ending in 7, false for the one ending in 8.
    EXPECT_EQ(CheckShowAccess(nullptr, Show.Get()), Typed == std::u16string_view(u"T\u00FCr 7")) << ToUtf8(Typed);
    EXPECT_TRUE(Probe.Ran);
  }
}

}  // namespace show_password_test
