// The object factory the program installs (kinds to classes, the splitter, kinds nobody
// makes, a chain left as it is) and the image lookups of the text macros.
#include <gtest/gtest.h>

#include <string>

#include "objects/ObjectFactory.h"
#include "objects/Objects.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykBox.h"
#include "objects/VykButton.h"
#include "objects/VykImage.h"
#include "objects/VykText.h"
#include "objects/VykViewPort.h"
#include "objects/VykVideo.h"

namespace objectfactory_test {

using objects_fixtures::Obj;

using TObjectFactory = objects_fixtures::TSlideObjectTest<>;

TEST(ObjectFactoryInstall, StartUpInstallsItAndKeepsAChain) {
  // The video kind stands in front of the viewport kinds, which stand in front of the library's
  // factory; each passes on the kinds it does not make.
  EXPECT_EQ(ObjectFactoryHook, &CreateVideoObject);
  {
    objects_fixtures::TSlideTree Tree;
    Tree.Build(Obj("B", "", "Box") + Obj("V", "", "Video") + Obj("I", "", "Image") +
               Obj("P", "", "Viewport"));
    EXPECT_NE(dynamic_cast<TVykBox*>(Tree.Slide->GetChild(0)), nullptr);
    EXPECT_NE(dynamic_cast<TVykVideo*>(Tree.Slide->GetChild(1)), nullptr);
    EXPECT_NE(dynamic_cast<TVykImage*>(Tree.Slide->GetChild(2)), nullptr);
    EXPECT_NE(dynamic_cast<TVykViewPort*>(Tree.Slide->GetChild(3)), nullptr);
  }
  // A kind installed later keeps the factory it found; starting again leaves the chain.
  const TObjectFactoryFunc Saved = ObjectFactoryHook;
  ObjectFactoryHook = [](TVykObjectType, TVykObject*, TVykObjectProps*) { return TRef<TVykObject>(); };
  const TObjectFactoryFunc Chain = ObjectFactoryHook;
  InitializeObjects();
  EXPECT_EQ(ObjectFactoryHook, Chain);
  ObjectFactoryHook = Saved;
}

TEST_F(TObjectFactory, KindsMakeTheirClasses) {
  Tree.Build("");
  const struct {
    int32_t Kind;
    bool Box, Image, Splitter, Text, Button;
  } Cases[] = {
      {pot_Unknown, false, false, false, false, false},   {pot_Frame, true, false, false, false, false},
      {pot_Box, true, false, false, false, false},        {pot_Splitter, true, false, true, false, false},
      {pot_StaticImage, false, true, false, false, false}, {pot_AniImage, false, true, false, false, false},
      {pot_Text, false, true, false, true, false},        {pot_Button, false, true, false, false, true},
      {12, false, false, false, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TRef<TVykObjectProps> Props = MakeRef<TVykObjectProps>();
    Props->Kind = static_cast<TVykObjectType>(C.Kind);
    TRef<TVykObject> Made = CreateSlideObject(Props->Kind, Tree.Slide.Get(), Props.Get());
    ASSERT_EQ(Made != nullptr, C.Box || C.Image);
    EXPECT_EQ(Props->Object.Get(), static_cast<TRefObject*>(Made.Get()));
    if (!Made) continue;
    Made->Reload(Props.Get(), false);
    EXPECT_EQ(dynamic_cast<TVykBox*>(Made.Get()) != nullptr, C.Box);
    EXPECT_EQ(dynamic_cast<TVykImage*>(Made.Get()) != nullptr, C.Image);
    EXPECT_EQ(dynamic_cast<TVykText*>(Made.Get()) != nullptr, C.Text);
    EXPECT_EQ(dynamic_cast<TVykButton*>(Made.Get()) != nullptr, C.Button);
    EXPECT_EQ(Made->Splitter, C.Splitter);
    EXPECT_EQ(Made->Parent, Tree.Slide.Get());
  }

  // In a tree: a kind nobody makes is skipped, the rest is built.
  Tree.Slide = nullptr;
  Tree.Build(Obj("A", "", "Frame") + Obj("V", "", "Video") + Obj("S", "", "Splitter") + Obj("P", "", "Image"));
  EXPECT_EQ(Tree.Slide->ChildCount(), 3);
  EXPECT_NE(Named<TVykBox>("A"), nullptr);
  EXPECT_TRUE(Named<TVykBox>("S")->Splitter);
  EXPECT_NE(Named<TVykImage>("P"), nullptr);
}

TEST_F(TObjectFactory, IndexedImagesAreFoundThroughTheTree) {
  // Generated cards: their sizes are known without files.
  Tree.Build(Obj("Plain", "ImageName=TextWithSize:10:10:a\n", "Image") +
             Obj("F", Obj("Two", "ImageName=TextWithSize:20:10:b\nImageIndex=2\n", "Image"), "Frame") +
             Obj("Five", "ImageName=TextWithSize:50:10:c\nImageIndex=5\n", "Image"));
  std::u16string Name;
  TPoint Size{-1, -1};
  // Before the pictures are loaded the size is left as it is.
  EXPECT_EQ(FindFirstIndexedImage(Tree.Slide.Get(), Name, Size), Named("Two"));
  EXPECT_EQ(Name, u"TextWithSize:20:10:b");
  EXPECT_EQ(Size.X, -1);
  Tree.Slide->SetTime(100, true);

  const struct {
    int32_t N;
    const char* Found;
    std::u16string Name;
    int32_t Width;
  } Cases[] = {{5, "Five", u"TextWithSize:50:10:c", 50}, {2, "Two", u"TextWithSize:20:10:b", 20}, {3, nullptr, u"", -1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.N);
    Name.clear();
    Size = {-1, -1};
    EXPECT_EQ(FindIndexedImage(Tree.Slide.Get(), C.N, Name, Size), C.Found ? Named(C.Found) : nullptr);
    EXPECT_EQ(Name, C.Name);
    EXPECT_EQ(Size.X, C.Width);
  }
  EXPECT_EQ(FindFirstIndexedImage(Tree.Slide.Get(), Name, Size), Named("Two"));
  EXPECT_EQ(Size.X, 20);
  EXPECT_EQ(Size.Y, 10);
  EXPECT_EQ(FindFirstIndexedImage(Named("Plain"), Name, Size), nullptr);
}

}  // namespace objectfactory_test
