// The error box and the About box driven on the headless backend with ForceModalDialogs: the
// error box's caption, icon and single button; the About box made once with its translated
// buttons and text, whose first button would open the (unset) web site.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../controls/DialogFixtures.h"
#include "../controls/ServiceFormFixtures.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/AskUser.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameImage.h"
#include "controls/FrameInputBox.h"
#include "controls/FrameMessageBox.h"
#include "imaging/Bitmap.h"
#include "foundation/UTF8.h"
#include "imaging/IconUtils.h"
#include "imaging/Image.h"
#include "show/Local.h"
#include "text/freetype/FontFixture.h"
#include "viewer/ErrorBox.h"
#include "viewer/StartupServices.h"
#include "viewer/Translation.h"
#include "viewer/Viewer.h"

namespace boxes_test {

class Boxes : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    fontfix::StartFonts();
    InitializeViewer();
    ForceModalDialogs = true;
    Shown(2, {0, 0, 100, 100});  // the main window
  }
  void TearDown() override {
    ReleaseAboutBox();
    ForceModalDialogs = false;
    TranslatorHook = FSavedHook;  // InitializeViewer installs the player's translation
    LanguageName = FSavedName;
    TServicesTest::TearDown();
  }
  TTranslatorHook FSavedHook = TranslatorHook;
  std::u16string FSavedName = LanguageName;
  // Runs Act inside the modal loop of the next (shown) message box.
  struct TInBox : framefix::TInDialog<TFrameMessageBox> {
    TInBox() { RootName = u"MessageBox"; }
  };
  void InBox(TInBox& Probe) { Probe.Post(App); }
  void Press(TWindowHandle W, int32_t Key) {
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, Key, 1));
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyUp, Key, 1));
  }
  // The pixels of the icon the box shows, or of the stock icon of Kind, as bytes; empty when none.
  static std::string Pixels(const TImage* Image) {
    TBitmap* B = Image ? const_cast<TImage*>(Image)->GetBitmap() : nullptr;
    if (!B) return {};
    std::vector<TFColorA> Row(static_cast<size_t>(B->Width()));
    std::string Bytes;
    for (int32_t Y = 0; Y < B->Height(); ++Y) {
      B->GetPixels32(Row, 0, 0, Y, B->Width());
      Bytes.append(reinterpret_cast<const char*>(Row.data()), Row.size() * sizeof(TFColorA));
    }
    return Bytes;
  }
  static std::string StockPixels(uint8_t Kind) {
    TIconImageRec Icon;
    GetDialogIcon(Icon, Kind);
    return Pixels(Icon.Image.Get());
  }
  static std::u16string Lines(TFrameMessageBox* B) {
    std::u16string S;
    for (TFrameCaption* L : B->TextLines) S += L->Text + u"|";
    return S;
  }
};

TEST_F(Boxes, TheErrorBoxHasTheCaptionTheErrorIconAndOneOkButton) {
  CurrentPalette = 1;
  TInBox Probe;
  std::u16string Caption;
  Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
    B->FormServices->GetCaption(Caption);
    ASSERT_EQ(B->Buttons.size(), 1u);
    EXPECT_EQ(B->Buttons[0]->GetCaption()->Text, u"Ok");
    EXPECT_TRUE(B->Buttons[0]->IsDefault());
    ASSERT_TRUE(B->Icon && B->Icon->Bitmap) << "an icon";
    const std::string Shown = Pixels(B->Icon->Bitmap.Get());
    EXPECT_FALSE(Shown.empty());
    EXPECT_EQ(Shown, StockPixels(ditError)) << "the error icon";
    EXPECT_NE(Shown, StockPixels(ditInformation));
    EXPECT_EQ(Lines(B), u"The show cannot be opened.|/shows/x.vykav|");
    Press(W, vkEscape);  // the one button is the cancel button too
  };
  InBox(Probe);
  const int32_t Forms = FormCount();
  ShowErrorBox(nullptr, u"The show cannot be opened.\r/shows/x.vykav");
  EXPECT_TRUE(Probe.Ran);
  EXPECT_EQ(Caption, ErrorCaption());
  EXPECT_EQ(CurrentPalette, 0) << "the palette is set to light and stays so";
  EXPECT_EQ(FormCount(), Forms);
}

TEST_F(Boxes, TheAboutBoxIsMadeOnceAndKeepsItsContent) {
  TFrameMessageBox* First = nullptr;
  for (int Call = 0; Call < 2; ++Call) {
    SCOPED_TRACE(Call);
    TInBox Probe;
    std::u16string Caption;
    Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
      B->FormServices->GetCaption(Caption);
      ASSERT_EQ(B->Buttons.size(), 2u);
      EXPECT_EQ(B->Buttons[0]->GetCaption()->Text, u"Visit Website");
      EXPECT_EQ(B->Buttons[1]->GetCaption()->Text, u"OK");
      EXPECT_TRUE(B->Buttons[0]->IsDefault());
      const std::u16string Text = Lines(B);
      EXPECT_EQ(Text.find(u"Quorvane Player application plays shows"), 0u) << "translated";
      EXPECT_NE(Text.find(u"||"), std::u16string::npos) << "an empty line before the closing line";
      ASSERT_TRUE(B->Icon && B->Icon->Bitmap) << "an icon";
      EXPECT_EQ(Pixels(B->Icon->Bitmap.Get()), StockPixels(ditInformation)) << "the information icon";
      Press(W, Call == 0 ? vkReturn : vkEscape);
    };
    InBox(Probe);
    ShowAboutBox(nullptr);
    EXPECT_TRUE(Probe.Ran);
    EXPECT_EQ(Caption, u"Quorvane Player 11.0");
    ASSERT_NE(AboutBox(), nullptr);
    if (Call == 0) First = AboutBox();
    EXPECT_EQ(AboutBox(), First) << "made once";
    // The first button opens the web site; this build has none to open.
    EXPECT_EQ(Log->Count(u"No web address configured"), 1);
  }
}

// A window system that gives a box's window no pixels (SDL's Wayland driver without its
// renderer) would leave the player waiting for an answer to a box nobody sees: each box is
// written to the log and standard error once and answered as without a display.
TEST_F(Boxes, ABoxThatCannotShowItselfIsWrittenOutAndAnsweredAtOnce) {
  Headless->SetPixelsRefused(true);
  const int32_t Forms = FormCount();
  testing::internal::CaptureStderr();
  ShowErrorBox(nullptr, u"The show cannot be opened.\r/shows/x.vykav");
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditQuestion);
  const int32_t Chosen =
      ShowFrameMessageBox(nullptr, u"This show wants to start a program:\rtool", u"Quorvane Player",
                          {u"Start", u"Cancel"}, Icon, -1, 1);
  std::u16string Typed = u"kept";
  const bool Entered = InputBox(nullptr, Typed, std::nullopt, u"Enter password:", u"Password required", u"OK",
                                u"Cancel", true);
  ShowAboutBox(nullptr);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Chosen, 1) << "the cancel button's answer";
  EXPECT_FALSE(Entered);
  EXPECT_EQ(Typed, u"kept");
  EXPECT_EQ(Err, WideToUTF8(ErrorCaption()) +
                     ": The show cannot be opened.\n/shows/x.vykav\n"
                     "Quorvane Player: This show wants to start a program:\ntool\n"
                     "Password required: Enter password:\n"
                     "Quorvane Player 11.0: " + WideToUTF8(TranslateRef(u"MSG:About:Quorvane Player")) + "\n");
  EXPECT_EQ(Log->Count(u"The window system gives the box no pixels"), 4);
  EXPECT_TRUE(Log->Has(u"Message box \"" + ErrorCaption() + u"\": The show cannot be opened.\r/shows/x.vykav"));
  EXPECT_TRUE(Log->Has(u"Input box \"Password required\": Enter password:"));
  EXPECT_EQ(FormCount(), Forms + 1) << "only the About box is kept";
  Headless->SetPixelsRefused(false);
}

}  // namespace boxes_test
