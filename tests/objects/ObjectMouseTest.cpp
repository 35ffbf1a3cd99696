// The mouse over a slide's object tree: a click is a press and a release on the same object,
// dragging from one object to another runs nothing, any button presses a picture, modifier
// keys and a disabled tree test nothing, objects that let clicks through are passed over,
// and every object's look is reset before each event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectMouse.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykBox.h"
#include "objects/VykImage.h"

namespace objectmouse_test {

using objects_fixtures::Key;
using objects_fixtures::Obj;

class TObjectMouse : public objects_fixtures::TSlideObjectTest<> {
 protected:
  // On a 1920 x 1080 slide: the box B (760 .. 1160 x 340 .. 740) under a card I that lets
  // clicks through, and a card J (1340 .. 1540 x 490 .. 590) beside them.
  void SetUp() override {
    TSlideObjectTest::SetUp();
    Tree.Build(Obj("B", "Size=400,400\nFitMode=None\nAction=prevslide\n", "Box") +
               Obj("I", "ImageName=TextWithSize:200:100:I\nFitMode=None\nTranspForClick=1\nAction=exit\n", "Image") +
               Obj("J", "ImageName=TextWithSize:200:100:J\nFitMode=None\nAction=nextslide\n" + Key(0, "Position=50,0\n"),
                   "Image"));
    Tree.Slide->SetTime(100, true);
    ASSERT_NE(Named<TVykImage>("J")->Image, nullptr);
  }
  // One event at (X, Y); the object hit.
  TVykObject* Event(int32_t Kind, float X, float Y, int32_t Button = 1, TShiftState Shift = 0) {
    return ObjectTreeMouseEvent(Tree.Slide.Get(), Shift, X, Y, Button, Kind, Action, true);
  }
  TVykActionInfo Action;
};

const TVykActionInfo PrevSlide = ActionFromCommand(u"prevslide");
const TVykActionInfo NextSlide = ActionFromCommand(u"nextslide");

TEST_F(TObjectMouse, ClickIsPressAndReleaseOnOneObject) {
  ASSERT_NE(PrevSlide.Type, 0);
  ASSERT_NE(NextSlide.Type, 0);
  TVykObject* B = Named("B");
  TVykObject* J = Named("J");
  // Under the card that lets clicks through, the box is hit.
  EXPECT_EQ(Event(omeMove, 960, 540), B);
  EXPECT_EQ(Event(omePress, 960, 540), B);
  EXPECT_TRUE(B->Pressed);
  EXPECT_EQ(Action.Type, 0);
  EXPECT_EQ(Event(omeRelease, 960, 540), B);
  EXPECT_EQ(Action.Type, PrevSlide.Type);
  EXPECT_FALSE(B->Pressed);

  // Pressed on the box, dragged to the card and released there: nothing runs, and the box
  // stays pressed until its own next release.
  Event(omePress, 960, 540);
  EXPECT_EQ(Event(omeMove, 1440, 540, 1, ssLeft), J);
  EXPECT_EQ(Event(omeRelease, 1440, 540), J);
  EXPECT_EQ(Action.Type, 0);
  EXPECT_TRUE(B->Pressed);
  EXPECT_FALSE(J->Pressed);
  EXPECT_EQ(Event(omeRelease, 1000, 400), B);
  EXPECT_EQ(Action.Type, PrevSlide.Type);

  // Any button presses a picture; the next release hands its action over.
  EXPECT_EQ(Event(omePress, 1440, 540, 2), J);
  EXPECT_TRUE(J->Pressed);
  EXPECT_EQ(Event(omeRelease, 1440, 540, 2), J);
  EXPECT_EQ(Action.Type, NextSlide.Type);
  EXPECT_EQ(Action.Index, NextSlide.Index);
  EXPECT_FALSE(J->Pressed);

  // Outside every object nothing is hit and the action is empty again.
  EXPECT_EQ(Event(omeRelease, 100, 100), nullptr);
  EXPECT_EQ(Action.Type, 0);
}

TEST_F(TObjectMouse, ModifiersDisabledTreesAndNoTreeTestNothing) {
  TVykObject* B = Named("B");
  for (const TShiftState Shift : {TShiftState(ssShift), TShiftState(ssAlt), TShiftState(ssCtrl), TShiftState(ssCmd),
                                  TShiftState(ssRight), TShiftState(ssLeft | ssCtrl), TShiftState(ssMiddle)}) {
    SCOPED_TRACE(Shift);
    EXPECT_EQ(Event(omePress, 960, 540, 1, Shift), nullptr);
    EXPECT_FALSE(B->Pressed);
  }
  for (const TShiftState Shift : {TShiftState(0), TShiftState(ssLeft)}) EXPECT_EQ(Event(omeMove, 960, 540, 1, Shift), B);

  Event(omePress, 960, 540);
  Action = NextSlide;
  EXPECT_EQ(ObjectTreeMouseEvent(Tree.Slide.Get(), 0, 960, 540, 1, omeRelease, Action, false), nullptr);
  EXPECT_EQ(Action.Type, 0) << "the action is emptied first";
  EXPECT_TRUE(B->Pressed);
  Action = NextSlide;
  EXPECT_EQ(ObjectTreeMouseEvent(nullptr, 0, 960, 540, 1, omeRelease, Action, true), nullptr);
  EXPECT_EQ(Action.Type, 0);
}

TEST_F(TObjectMouse, EveryObjectIsResetBeforeEachEvent) {
  static std::vector<std::string>* Reset = nullptr;
  std::vector<std::string> Seen;
  Reset = &Seen;
  const TObjectStateResetFunc Saved = ObjectStateResetHook;
  ObjectStateResetHook = [](TVykObject* O) { Reset->push_back(std::string(O->Props->Name.View())); };
  // Also when the event then tests nothing.
  for (const TShiftState Shift : {TShiftState(0), TShiftState(ssCtrl)}) {
    Seen.clear();
    Event(omeMove, 960, 540, 1, Shift);
    EXPECT_EQ(Seen, (std::vector<std::string>{"Root", "B", "I", "J"})) << int(Shift);
  }
  ObjectStateResetHook = Saved;
  Reset = nullptr;
}

}  // namespace objectmouse_test
