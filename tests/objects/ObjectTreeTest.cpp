// The object base: the shared keys, the tree (drawing and hit order, reloads, releasing the
// slide), its assertions, faded opacity groups, load states and dirty tracking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/RefObject.h"
#include "imaging/ColorProfile.h"
#include "objects/ObjectFixtures.h"
#include "objects/SlideRoutines.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "foundation/Assert.h"
#include <functional>

namespace objecttree_test {

using objects_fixtures::DrawLog;
using objects_fixtures::Key;
using objects_fixtures::Obj;
using objects_fixtures::TObjectTest;
using objects_fixtures::TSlideTree;
using objects_fixtures::TTestObject;

using TObjectTree = TObjectTest<>;
using TObjectTreeGL = TObjectTest<scenegl_support::TDrawerGLFixture>;

// A 200 x 100 object in the middle of the slide, on top of what comes before it.
std::string Box(const std::string& Name, const std::string& Lines = "", const std::string& Type = "Frame") {
  // Lines follows the three defaults because a key given again replaces the earlier one: Box("A",
  // "Width=300\n") is 300 wide, as the reload test checks. Child objects are nested by passing
  // their text in Lines too.
  return Obj(Name, "Width=200\nHeight=100\nFitMode=None\n" + Lines, Type);
}

// A hit filter judges one object and not its children, so a child of an object it refuses can
// still be hit.
bool Clickable(TVykObject* O) { return !O->TranspForClick; }

TEST_F(TObjectTree, SharedKeysAndTheirDefaults) {
  const struct {
    const char* Lines;
    const char* Type;
    // As the rows show, Fit is 0 for none, 1 by default and 2 for cover; Pos and Center are 0 for
    // absolute and 1 otherwise. Case does not matter, and an unknown word such as
    // CenterMode=Elsewhere leaves the default.
    uint8_t Fit, Pos, Center;
    // Text that is no number keeps the default: ShadowSize=abc stays 16 and an empty ShadowOpacity
    // stays 59.
    float ShadowSize, ShadowOpacity, ShadowDistance;
    double ShadowAngle;
    // HideMode is read as two bits: 1 sets HideFront, 2 sets HideBack, 3 sets both. Shadow depends
    // on the type until ShadowEnable is given: on for Text, off for Frame.
    bool TreeNode, Shadow, HideBack, HideFront;
  } Cases[] = {
      {"", "Frame", 1, 1, 1, 16, 59, 1.5f, 45, true, false, false, false},
      {"", "Text", 1, 1, 1, 16, 59, 1.5f, 45, true, true, false, false},
      {"FitMode=cover\nPosMode=PERCENT\nCenterMode=absolute\n", "Frame", 2, 1, 0, 16, 59, 1.5f, 45, true, false, false,
       false},
      {"FitMode=NONE\nPosMode=Absolute\nCenterMode=Elsewhere\n", "Frame", 0, 0, 1, 16, 59, 1.5f, 45, true, false, false,
       false},
      {"FitMode=Stretch\nShadowSize=abc\nShadowOpacity=\nTreeNode=yes\n", "Frame", 1, 1, 1, 16, 59, 1.5f, 45, true,
       false, false, false},
      {"ShadowSize=4.5\nShadowOpacity=80\nShadowDistance=3\nShadowAngle=-90\nTreeNode=0\nShadowEnable=1\n", "Frame", 1,
       1, 1, 4.5f, 80, 3, -90, false, true, false, false},
      {"HideMode=1\nShadowEnable=0\n", "Text", 1, 1, 1, 16, 59, 1.5f, 45, true, false, false, true},
      {"HideMode=2\n", "Frame", 1, 1, 1, 16, 59, 1.5f, 45, true, false, true, false},
      {"HideMode=3\n", "Frame", 1, 1, 1, 16, 59, 1.5f, 45, true, false, true, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Type) + ": " + C.Lines);
    // Building over a living slide keeps the objects whose nodes are still there, so the slide is
    // dropped first and each row reads its keys into a new object.
    Tree.Slide = nullptr;
    Tree.Build(Obj("A", C.Lines, C.Type));
    TTestObject* A = Find("A");
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->FitMode, C.Fit);
    EXPECT_EQ(A->PosMode, C.Pos);
    EXPECT_EQ(A->CenterMode, C.Center);
    EXPECT_EQ(A->ShadowParams.Size, C.ShadowSize);
    EXPECT_EQ(A->ShadowOpacity, C.ShadowOpacity);
    EXPECT_EQ(A->ShadowDistance, C.ShadowDistance);
    EXPECT_EQ(A->ShadowAngle, C.ShadowAngle);
    EXPECT_EQ(A->TreeNode, C.TreeNode);
    EXPECT_EQ(A->ShadowEnable, C.Shadow);
    EXPECT_EQ(A->HideWhenBack, C.HideBack);
    EXPECT_EQ(A->HideWhenFront, C.HideFront);
    EXPECT_EQ(A->GetTaskKey(), u"{A}");
  }
}

TEST_F(TObjectTree, ShadowColourIsConvertedOnlyWhenDrawnAndManaged) {
  // Colour management is a setting outside the tree, so it is put back at the end. The checks in
  // the loop are EXPECTs, which go on after a failure; an ASSERT would return before the setting
  // is restored.
  const bool WasOff = ColorManagementOff();
  SetOutputColorProfile(ColorProfileFunkyRGB, false);
  const struct {
    bool Off;
    const char* Enable;
    bool Converted;
  } Cases[] = {{false, "1", true}, {false, "0", false}, {true, "1", false}};
  for (const auto& C : Cases) {
    SetColorManagementOff(C.Off);
    Tree.Slide = nullptr;
    Tree.Build(Obj("A", std::string("ShadowColor=#FF8000\nAction=next slide\nShadowEnable=") + C.Enable + "\n"));
    TTestObject* A = Find("A");
    // #FF8000 is red 255, green 128, blue 0; TFColor lists blue first.
    EXPECT_EQ(A->ShadowColor, (TFColor{0, 128, 255}));
    // Only whether the output colour differs is checked, so the test does not depend on the exact
    // values the profile gives.
    EXPECT_EQ(A->ShadowColorOut != A->ShadowColor, C.Converted) << C.Off << C.Enable;
    EXPECT_EQ(A->Action, u"next slide");
  }
  SetColorManagementOff(WasOff);
  SetOutputColorProfile(nullptr, false);
}

TEST_F(TObjectTreeGL, LaterChildrenAreDrawnOverAndHitFirst) {
  OpenDrawer(64, 64);
  // All four are centred on (960, 540). A and B cover 860 .. 1060 x 490 .. 590, C covers 935 ..
  // 985 x 515 .. 565 and D covers 950 .. 970 x 530 .. 550, so the centre lies in all of them.
  Tree.Build(Box("A") + Box("B", "TranspForClick=1\n" + Box("C", "Width=50\nHeight=50\n")) + Box("D", "Width=20\nHeight=20\nTranspForClick=1\n"));
  Tree.Slide->SetTime(100, true);
  ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{"A", "B", "C", "D"}));

  TFloatPoint Local{};
  // Without a filter the last child on top answers; the filter passes over the clickless D
  // and B but still tests B's child C.
  EXPECT_EQ(Tree.Slide->HitTest(960, 540, Local, nullptr), Find("D"));
  EXPECT_EQ(Tree.Slide->HitTest(960, 540, Local, &Clickable), Find("C"));
  // 80 right of the centre is beyond C, which reaches 25, and D, which reaches 10. B is there but
  // refused by the filter, so the search goes on down to A.
  EXPECT_EQ(Tree.Slide->HitTest(1040, 540, Local, &Clickable), Find("A"));
  // Local is measured from the centre of the object hit: 1040 - 960 = 80 across and 540 - 540 = 0
  // down.
  EXPECT_EQ(Local.X, 80);
  EXPECT_EQ(Local.Y, 0);
  // Outside every object: the slide itself is never hit.
  EXPECT_EQ(Tree.Slide->HitTest(10, 10, Local, nullptr), nullptr);
  EXPECT_EQ(Tree.Slide->HitTestEx(10, 10, Local, false), nullptr);
  EXPECT_EQ(Tree.Slide->HitTestEx(960, 540, Local, true), Find("D"));
  // With false B answers for itself although its child C lies over the point; with true, above,
  // the slide passes the question on to its children.
  EXPECT_EQ(Find("B")->HitTestEx(960, 540, Local, false), Find("B"));
}

TEST_F(TObjectTree, ReloadKeepsInstancesAndDropsVanishedChildren) {
  Tree.Build(Box("A") + Box("B") + Box("C", Box("C1")));
  // Held, so that an object made again could never take a freed one's address.
  TRef<TTestObject> A = ShareRef(Find("A")), C = ShareRef(Find("C")), C1 = ShareRef(Find("C1"));
  ASSERT_TRUE(A && C && C1);

  // B's properties go with the reload of the properties, and B leaves the list at once.
  Tree.Build(Box("C", Box("C1")) + Box("A", "Width=300\n"), {6000, 0, 0}, 1920, 1080, false);
  // The last argument of Build left the children unmade, so the list is seen between the two
  // steps: A and C still stand in their old order, and only CreateChildren puts them in the order
  // of the new text.
  EXPECT_EQ(TSlideTree::ChildNames(Tree.Slide.Get()), (std::vector<std::string>{"A", "C"}));
  Tree.Slide->CreateChildren();
  EXPECT_EQ(TSlideTree::ChildNames(Tree.Slide.Get()), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(Find("A"), A.Get());
  EXPECT_EQ(Find("C"), C.Get());
  EXPECT_EQ(Find("C1"), C1.Get()) << "a grandchild kept through its parent's reload";
  EXPECT_EQ(A->Size.X, 300) << "keys read again";
  EXPECT_EQ(A->IndexInParent(), 1);
  EXPECT_EQ(A->Parent, Tree.Slide.Get());
  // The parent's list adds no count of its own. The slot in the properties is what keeps an object
  // alive, which is why B went with its properties.
  EXPECT_EQ(A->RefCount(), 2) << "the slot's count and ours";
}

TEST_F(TObjectTree, ReleasingTheSlideFreesTheWholeTree) {
  const std::string Body = Box("A", Key(0, "Opacity=50\n") + Box("A1") + Box("A2", Box("A21"))) + Box("B", Key(10));
  for (int Round = 0; Round < 2; ++Round) {
    const int Before = LiveObjectCount();
    {
      // T lives in a block of its own so that everything it holds is gone before the objects are
      // counted again.
      TSlideTree T;
      T.Build(Body);
      ASSERT_NE(T.Find("A21"), nullptr);
      // A, A1, A2, A21, B and the slide are six objects before any properties are counted. The
      // bound shows that the counter sees the tree, without which equal counts at the end would
      // prove little.
      EXPECT_GT(LiveObjectCount(), Before + 7);
      T.Slide->SetTime(5, true);
      // The slide is released while the rest of T still lives, so the tree has to come apart by
      // itself.
      T.Slide = nullptr;
    }
    // The first round may leave objects made once per process behind; the second balances.
    if (Round == 1) {
      EXPECT_EQ(LiveObjectCount(), Before);
    }
  }
}

TEST_F(TObjectTree, TreesDeeperThanTheLimitAreCutAndLogged) {
  TLinesLog* Log = InstallLinesLog();
  Tree.Build("");
  // Properties nested 300 deep, as no document can hold them.
  TVykObjectProps* P = Tree.Slide->OwnProps.Get();
  for (int I = 0; I < 300; ++I) {
    auto Child = MakeRef<TVykObjectProps>();
    Child->Kind = pot_Frame;
    Child->Name = TByteString::FromString("D" + std::to_string(I));
    Child->Parent = P;
    // Taken before the move below empties Child; the pointer stays good because the parent's list
    // then holds the node.
    TVykObjectProps* Next = Child.Get();
    P->Children.Add(std::move(Child));
    P = Next;
  }
  Tree.Slide->CreateChildren();
  int32_t Depth = 0;
  TVykObject* O = Tree.Slide.Get();
  while (O->ChildCount() > 0) {
    O = O->GetChild(0);
    ++Depth;
  }
  // The slide is a level itself, so the steps below it are one fewer than the limit: 255 for the
  // 256 named in the log line.
  EXPECT_EQ(Depth, MaxObjectTreeDepth - 1);
  // The chain meets the limit at one object, so there is one line for all 45 nodes left out (300 -
  // 255).
  EXPECT_EQ(Log->Count(u"nests deeper than 256 levels; its children are not made"), 1);
  Tree.Slide = nullptr;
}

TEST_F(TObjectTree, AssertionsOfTheTree) {
  Tree.Build(Box("A"));
  TVykObjectProps* AProps = Find("A")->Props;
  const struct {
    // The cases share one tree and run in this order. The fourth leaves an empty child behind,
    // which the fifth clears by loading the text again; cases that need A intact must come before
    // it.
    std::function<void()> Action;
    std::u16string Text;
  } Cases[] = {
      {[&] { TVykObject::Create<TTestObject>(Tree.Slide.Get(), AProps); },
       u"TVykObjectProps: the object slot is already taken"},
      {[&] {
         auto Loose = MakeRef<TVykObjectProps>();
         // Without a parent the object is the root of its own tree, and it is no slide.
         TVykObject::Create<TTestObject>(nullptr, Loose.Get())->GetSlide();
       },
       u"TVykObject.GetSlide: the root of the object tree is no slide"},
      {[&] {
         TRef<TList> Saved = Find("A")->Children;
         Find("A")->Children = nullptr;
         // The failure is caught here so that A gets its list back for the later cases; VYK_FAIL
         // then raises the same text again for the loop to compare.
         const std::u16string Text = AssertTextOf([&] { Find("A")->CreateChildren(); });
         Find("A")->Children = Saved;
         EXPECT_EQ(Find("A")->ChildCount(), 0);
         VYK_FAIL(Text);
       },
       u"TVykObject.CreateChildren: no child list"},
      {[&] {
         Tree.Slide->OwnProps->Children.Add(TRef<TVykObjectProps>());
         Tree.Slide->CreateChildren();
       },
       u"TVykObject.CreateChildren: a child has no properties"},
      {[&] {
         Tree.Build(Box("A"), {6000, 0, 0}, 1920, 1080, false);
         // The slot can be taken only once, so it is emptied before an object of the wrong class
         // is put in.
         Tree.Slide->OwnProps->Children.Get(0)->Object.Reset();
         Tree.Slide->OwnProps->Children.Get(0)->SetObject(MakeRef<TVykObjectProps>());
         Tree.Slide->CreateChildren();
       },
       u"TVykObject.CreateChildren: the properties belong to no slide object"},
      {[&] {
         T3DPoint C[3];
         Tree.Slide->GetCorners(C, 2, 0);
       },
       u"TVykObject.GetCorners: room for fewer than four corners"},
      {[&] { Tree.Slide->GetSlideTime(4); }, u"TVykSlide.GetSlideTime: no slide time of kind 4"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AssertTextOf(C.Action), C.Text);
}

TEST_F(TObjectTreeGL, FadedOpacityGroupsDrawNothingAndCommit) {
  OpenDrawer(64, 64);
  const struct {
    const char* Opacity;
    std::vector<std::string> Drawn;
  } Cases[] = {{"0", {}}, {"-5", {}}, {"50", {"G", "C"}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Opacity);
    // The log goes on across rows, so names drawn in an earlier row would be counted again.
    DrawLog().clear();
    Tree.Slide = nullptr;
    Tree.Build(Box("G", "NestedOpacity=1\n" + Key(0, std::string("Opacity=") + C.Opacity + "\n") + Box("C")));
    Tree.Slide->SetTime(100, true);
    // The group is needed at every opacity here, so an empty log comes from the opacity and not
    // from a missing group. Below zero counts as zero.
    ASSERT_TRUE(Find("G")->NeedsOpacityGroup());
    EXPECT_TRUE(Tree.Slide->IsChanged());
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    EXPECT_EQ(DrawLog(), C.Drawn);
    EXPECT_FALSE(Tree.Slide->IsChanged()) << "the skipped subtree is committed too";
  }
}

TEST_F(TObjectTree, OpacityAndColourGroupsOnlyWithNestingAndSomethingToGroup) {
  const struct {
    const char* Lines;
    bool Group;
  } Cases[] = {
      {"NestedOpacity=1\nNestedColorisation=1\n", false},
      {"NestedOpacity=1\nNestedColorisation=1\nShadowEnable=1\n", true},
      {"ShadowEnable=1\n", false},
  };
  for (const auto& C : Cases) {
    for (bool Child : {false, true}) {
      Tree.Slide = nullptr;
      Tree.Build(Box("A", C.Lines + (Child ? Box("A1") : std::string())));
      // A nesting key is required, and then a shadow or a child is enough. The first row gives
      // false alone and true with A1; the third has no nesting key and stays false even with A1.
      const bool Want = C.Group || (Child && std::string(C.Lines).find("Nested") != std::string::npos);
      EXPECT_EQ(Find("A")->NeedsOpacityGroup(), Want) << C.Lines << Child;
      EXPECT_EQ(Find("A")->NeedsColorGroup(), Want) << C.Lines << Child;
    }
  }
}

TEST_F(TObjectTree, LoadStatesCombine) {
  // Over 0 .. 2 this is the smaller of the two states: 1 and 2 give 1, 0 and 2 give 0.
  for (int32_t A = 0; A <= 2; ++A)
    for (int32_t B = 0; B <= 2; ++B)
      EXPECT_EQ(CombineLoadStates(A, B), A == 0 || B == 0 ? 0 : A == 2 && B == 2 ? 2 : 1) << A << B;
  Tree.Build(Box("A") + Box("B", Box("B1") + Box("B2")));
  EXPECT_EQ(Find("A")->GetLoadState(nullptr, 0), 2) << "no children";
  EXPECT_EQ(Tree.Slide->GetLoadState(nullptr, 0), 2);
  Find("B1")->OwnLoadState = 1;
  // B1 is two levels down, so the slide's state takes in the whole tree and its least loaded
  // object decides.
  EXPECT_EQ(Tree.Slide->GetLoadState(nullptr, 0), 1);
  Find("B2")->OwnLoadState = 0;
  EXPECT_EQ(Tree.Slide->GetLoadState(nullptr, 0), 0);
}

TEST_F(TObjectTree, OnlyRealChangesMarkTheTree) {
  Tree.Build(Box("A", Key(0, "Position=0,0\n") + Key(1000, "Position=50,0\n")) + Box("B"));
  TVykSlide& S = *Tree.Slide;
  // 2000 is past A's last key at 1000, so A rests at its end position; 500, further down, falls
  // between the keys and moves it.
  S.SetTime(2000, true);
  EXPECT_TRUE(S.IsChanged());
  S.CommitState(true);
  S.UpdateLayout(true);
  EXPECT_FALSE(S.IsChanged()) << "a second layout without change";
  EXPECT_FALSE(Find("A")->ChildChanged);
  S.SetTime(2000, true);
  EXPECT_FALSE(S.IsChanged());
  S.SetTime(500, true);
  // A has no children, so ChildChanged also tells of a change in an object's own place.
  EXPECT_TRUE(Find("A")->ChildChanged) << "moved";
  EXPECT_FALSE(Find("B")->ChildChanged);
  // Clears the marks of A's move, so that whatever is marked below comes from B's setters.
  S.CommitState(true);

  TTestObject& B = *Find("B");
  // Off, 1.5 and 45 are the defaults of a Frame, so these three calls change nothing; 30 is the
  // first new value, and its mark reaches the slide.
  B.SetShadowEnable(false);
  B.SetShadowDistance(1.5f);
  B.SetShadowAngle(45);
  EXPECT_FALSE(B.Changed) << "the values it had";
  B.SetShadowAngle(30);
  EXPECT_TRUE(B.Changed);
  EXPECT_TRUE(S.IsChanged());
}

}  // namespace objecttree_test
