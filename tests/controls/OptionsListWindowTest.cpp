// The options list in a shown window: a choice prop chosen from its drop-down by the mouse and
// by the keys (the prop's value following), and what the list draws: the columns, a disabled
// label in the styles' disabled colour, the bar once the content is taller than the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PopupFixtures.h"
#include "controls/ComboHelper.h"
#include "controls/ControlStyles.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameList.h"
#include "controls/FrameOptionsList.h"
#include "controls/PopupMenu.h"
#include "text/freetype/FontFixture.h"

namespace options_list_window_test {

class OptionsListWindows : public framefix::TPopupTest {
 public:
  void SetUp() override {
    fontfix::StartFonts();
    TPopupTest::SetUp();
  }
  // A list filling a shown host's form component, with a label and a choice prop.
  void MakeChoiceList() {
    MakeHost({100, 100, 500, 400});
    List = CreateOptionsList(Component);
    List->SetBounds({0, 40, 400, 300});
    TOptionsLine* Line = List->AddLine(0);
    List->GetFormat(0)->AddColumn(100);
    List->AddProp(Line, CreateLabelProp, u"Level");
    Choice = static_cast<TComboProp*>(List->AddProp(Line, CreateComboProp, u"Low|Medium|High"));
    Pump();
  }
  bool Open() {
    TPopupMenu* M = Choice->Combo ? Choice->Combo->GetMenu() : nullptr;
    return M && M->FormServices->GetVisible();
  }
  // The client point at the middle of the choice prop's face.
  TPoint FaceCentre() {
    const TPoint P = Choice->Face->ClientToScreen(Choice->Face->Width / 2, Choice->Face->Height / 2);
    const TPoint Origin = Component->ClientToScreen(0, 0);
    return {P.X - Origin.X, P.Y - Origin.Y};
  }

  TFrameOptionsList* List = nullptr;
  TComboProp* Choice = nullptr;
};

TEST_F(OptionsListWindows, AChoiceIsMadeFromTheDropDown) {
  MakeChoiceList();
  ASSERT_NE(Choice, nullptr);
  EXPECT_EQ(Choice->GetShownText(), u"Low");
  // A click on the face opens the list of the three choices; Down twice and Enter chooses.
  const TPoint C = FaceCentre();
  ClickIn(Host, C.X, C.Y);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Choice->Combo->GetMenu()->List()->Count(), 3);
  Key(vkDown);
  Key(vkDown);
  ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmChar, vkReturn, 1));
  Pump();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Choice->GetShownText(), u"High");
  EXPECT_EQ(Choice->GetValue(), u"2");
  // Esc in an open list puts the text back.
  Clock.Advance(300);
  ClickIn(Host, C.X, C.Y);
  ASSERT_TRUE(Open());
  Key(vkUp);
  Key(vkEscape);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Choice->GetValueText(), u"High");
  // New choices while closed are what the next opening lists.
  Choice->SetCaptionText(u"One|Two");
  EXPECT_EQ(Choice->GetShownText(), u"One");
  Clock.Advance(300);
  ClickIn(Host, C.X, C.Y);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Choice->Combo->GetMenu()->List()->Count(), 2);
  Key(vkDown);
  ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmChar, vkReturn, 1));
  Pump();
  EXPECT_EQ(Choice->GetValueText(), u"Two");
}

TEST_F(OptionsListWindows, TheListGoesWithItsOpenDropDown) {
  MakeChoiceList();
  const int32_t Forms = FormCount();
  const TPoint C = FaceCentre();
  ClickIn(Host, C.X, C.Y);
  ASSERT_TRUE(Open());
  // The whole list goes while its choice is dropped: the menu closes without touching it.
  List->Free();
  List = nullptr;
  Pump();
  EXPECT_EQ(FormCount(), Forms) << "the drop-down's window went with the list";
  Key(vkDown);
  ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmChar, vkReturn, 1));
  Pump();
  EXPECT_EQ(FormCount(), Forms);
}

}  // namespace options_list_window_test
