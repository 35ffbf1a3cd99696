// The bevel keeps its content in step: sizes bound both ways without a second resize, a
// moved content moving the bevel, and nothing touched once the content is gone.
#include <gtest/gtest.h>

#include "RectText.h"
#include "StyledFixtures.h"
#include "controls/FrameBevel.h"

namespace frame_bevel_test {

// A control that counts its resizes.
class TCountedContent : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  // The count runs from construction on, so a test takes the difference over the step it measures
  // instead of the total.
  int32_t Resizes = 0;
  void Resized() override {
    ++Resizes;
    TFrameControl::Resized();
  }
};

class FrameBevels : public testing::Test {
 protected:
  // The bindings and the 100 x 50 bounds are set before the content is created, so the child
  // arrives in a bevel that is already configured. Content is a plain pointer into the tree: once
  // the child has been freed it must not be used again.
  TFrameBevel* MakeBevel(bool BindSize, bool BindMove) {
    TFrameBevel* B = BevelFunc(Tree.Root->CreateChildFrame());
    EXPECT_NE(dynamic_cast<TDefFrameBevel*>(B), nullptr);
    B->BindSize = BindSize;
    B->BindMove = BindMove;
    B->SetBounds({30, 40, 130, 90});
    Content = new TCountedContent(B->CreateChildFrame());
    return B;
  }
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
  TCountedContent* Content = nullptr;
};

TEST_F(FrameBevels, BoundSizesFollowEachOtherOnce) {
  TFrameBevel* B = MakeBevel(true, false);
  EXPECT_EQ(B->Content, Content);
  EXPECT_EQ(B->MouseTransparent, 1);
  EXPECT_FALSE(B->ContainsPoint(5, 5));
  auto* Second = new TFrameControl(B->CreateChildFrame());
  EXPECT_EQ(B->Content, Content) << "only the first child is the content";
  Second->SetSize(7, 7);
  EXPECT_EQ(B->Width, 100) << "a second child does not drive the bevel";

  B->SetSize(80, 60);
  EXPECT_EQ(RectText(Content->GetBoundsRect()), RectText({0, 0, 80, 60}));
  // Taken after the bevel has already sized the content to 80 x 60, so that resize is not counted.
  // The content's own SetSize then adds exactly one. If the bevel, on growing to 120 x 70, sized
  // its content back, the difference would be two.
  const int32_t Before = Content->Resizes;
  Content->SetSize(120, 70);
  EXPECT_EQ(B->Width, 120);
  EXPECT_EQ(B->Height, 70);
  EXPECT_EQ(Content->Resizes, Before + 1) << "no second resize of the content";
  EXPECT_EQ(B->Adjusting, 0);
  B->SetSize(50, 50);
  EXPECT_EQ(RectText(Content->GetBoundsRect()), RectText({0, 0, 50, 50})) << "the bevel drives the content again";

  B->MouseTransparent = 0;
  EXPECT_TRUE(B->ContainsPoint(5, 5));
}

TEST_F(FrameBevels, WithoutBindingsTheyStayApart) {
  TFrameBevel* B = MakeBevel(false, false);
  B->SetSize(80, 60);
  // The content was never given a size, so a width of 0 shows that neither its creation nor the
  // bevel's SetSize passed one on.
  EXPECT_EQ(Content->Width, 0);
  Content->SetSize(20, 10);
  Content->SetPosition(4, 4);
  // Only the bevel's own SetSize shows here: 30 + 80 = 110 and 40 + 60 = 100.
  EXPECT_EQ(RectText(B->GetBoundsRect()), RectText({30, 40, 110, 100}));
}

TEST_F(FrameBevels, MovingTheContentMovesTheBevel) {
  TFrameBevel* B = MakeBevel(true, true);
  B->SetSize(100, 50);
  // The content's offset is handed to the bevel: (30, 40) plus (10, 5) gives (40, 45), and the
  // content returns to (0, 0), so on screen it has moved by (10, 5) once, not twice.
  Content->SetPosition(10, 5);
  EXPECT_EQ(PointText(B->GetPosition()), PointText({40, 45}));
  EXPECT_EQ(PointText(Content->GetPosition()), PointText({0, 0})) << "back at its inner offset";
  EXPECT_EQ(B->MoveLock, 0);
  EXPECT_EQ(B->Adjusting, 0);
  // The bevel positioning its content moves nothing else.
  B->SetSize(90, 40);
  EXPECT_EQ(PointText(B->GetPosition()), PointText({40, 45}));
}

TEST_F(FrameBevels, AGoneContentIsLeftAlone) {
  TFrameBevel* B = MakeBevel(true, true);
  Content->Free();
  EXPECT_EQ(B->Content, nullptr);
  B->SetSize(70, 30);
  B->SetPosition(1, 2);
  EXPECT_EQ(RectText(B->GetBoundsRect()), RectText({1, 2, 71, 32}));
  // The next child becomes the content.
  auto* Later = new TFrameControl(B->CreateChildFrame());
  EXPECT_EQ(B->Content, Later);
  // The bindings belong to the bevel and outlast the first content, so the size of the new child
  // drives it without further setup.
  Later->SetSize(5, 6);
  EXPECT_EQ(B->Width, 5);
  EXPECT_EQ(B->Height, 6);
}

}  // namespace frame_bevel_test
