// A form on the SDL backend (the tests' offscreen driver): the window is made with the form's
// state, setters are stored when they return, and SDL's own window events change nothing more.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "appframe/BackendFormController.h"

namespace {
namespace sdlformtest {

class SdlForm : public TAppTest {
 protected:
  SdlForm() : TAppTest(TPlatformKind::Sdl) {}
  void SetUp() override {
    TAppTest::SetUp();
    ClearFormControllerFactory();
    InitializeForms();
  }
  void TearDown() override {
    while (FirstForm()) FirstForm()->Free();
    FinalizeForms();
    ClearDefaultFormColor();
    TAppTest::TearDown();
  }
};

}  // namespace sdlformtest
}  // namespace

using sdlformtest::SdlForm;

TEST_F(SdlForm, ShowSetCaptionAndBoundsOnAnSdlWindow) {
  TXqForm* Form = TXqForm::Create();
  Form->SetCaption(u"formecho");
  Form->SetBoundsRect({100, 80, 740, 560});
  Form->SetVisible(true);
  const TWindowHandle W = Form->Controller()->ExistingHandle();
  ASSERT_NE(W, 0u);
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(WndAPI()->GetWindowText(W), u"formecho");
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Form->Width(), 640);
  EXPECT_EQ(Form->Height(), 480);
  Form->SetCaption(u"renamed");
  EXPECT_EQ(Form->Caption(), u"renamed");
  EXPECT_EQ(WndAPI()->GetWindowText(W), u"renamed");
  Form->SetBoundsRect({10, 20, 330, 260});
  EXPECT_EQ(Form->Width(), 320);
  EXPECT_EQ(Form->ClientSize().X, 320);  // offscreen windows have no frame
  Form->SetVisible(false);
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  EXPECT_FALSE(Form->Visible());
  Form->Free();
  EXPECT_FALSE(WndAPI()->IsWindow(W));
}
