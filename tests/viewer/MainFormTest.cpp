// The main form: its creation (minimum size by DPI, the menu actions), the show options it
// applies when a show opens (caption, cursor hiding, wheel lock) and its callbacks (pause while
// inactive, the cursor over buttons and the navigation panel, the pointer leaving, printing),
// on a recording engine.
#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "imaging/FrameworkServices.h"

namespace mainform_test {

using viewerfix::TMainFormTest;

class MainFormCreate : public TMainFormTest {};

TPoint MainFormDpi144() { return {144, 144}; }

TEST_F(MainFormCreate, MinimumSizeFollowsTheScreensDpi) {
  const TScreenPixelsPerInchFunc Saved = ScreenPixelsPerInchHook;
  ScreenPixelsPerInchHook = &MainFormDpi144;
  MakeForm();
  ScreenPixelsPerInchHook = Saved;
  EXPECT_EQ(Services->MinWidth, 480);
  EXPECT_EQ(Services->MinHeight, 270);
  EXPECT_EQ(MainForm(), Form);
  ASSERT_NE(Form->Viewer, nullptr);
  EXPECT_TRUE(Form->Viewer->PlayerMode);
}

}  // namespace mainform_test
