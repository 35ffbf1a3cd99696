#pragma once
// Image objects for the slide-object tests: a factory that makes TVykImage for the image kinds
// (test objects for the others), a show folder of pictures written with ImageMagick, and a
// fixture whose slide host reads that folder and makes the shadows a "Shadow: " name asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "objects/ObjectFixtures.h"
#include "objects/ShadowGenerator.h"
#include "objects/ShadowParams.h"
#include "objects/VykImage.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace image_fixtures {

using namespace objects_fixtures;

inline TRef<TVykObject> ImageTestFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_StaticImage || Kind == pot_AniImage) return TVykObject::Create<TVykImage>(Parent, Props);
  return TestObjectFactory(Kind, Parent, Props);
}

// Runs ImageMagick's convert with Args; fails the test when it does not succeed.
inline void Convert(const std::vector<std::string>& Args) {
  std::vector<std::string> Argv{"/usr/bin/env", "convert"};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  int Status = -1;
  const std::string Out = RunProgram(Argv, Status);
  EXPECT_EQ(Status, 0) << Out;
}

// "object <Name>:Image" with Lines.
inline std::string Pic(const std::string& Name, const std::string& Lines) { return Obj(Name, Lines, "Image"); }

// Image objects on a slide whose host reads the files of Dir.
template <class Base = testing::Test>
class TImageTest : public TObjectTest<Base> {
 protected:
  void SetUp() override {
    TObjectTest<Base>::SetUp();
    ObjectFactoryHook = &ImageTestFactory;
    this->Tree.Host.Make();
    Shadows = this->Tree.Host.Accessor->Source()->AddImageCallback(TImageCallbackMethod(MakeShadowImage, this));
  }
  void TearDown() override {
    Shadows = nullptr;
    TObjectTest<Base>::TearDown();
  }
  // A W x H picture of one colour (an ImageMagick colour name) in the show folder.
  std::string Solid(const std::string& Name, int W, int H, const std::string& Colour) {
    Convert({"-size", std::to_string(W) + "x" + std::to_string(H), "xc:" + Colour, "png32:" + Dir.File(Name)});
    return Dir.File(Name);
  }
  // The image object of the slide's first child.
  TVykImage* Image(int32_t Index = 0) { return dynamic_cast<TVykImage*>(this->Tree.Slide->GetChild(Index)); }

  // The shadows a "Shadow: " name asks for, made as the host's resolver makes them.
  static TRef<TImage> MakeShadowImage(void* Self, TFileSource*, const std::u16string& Name) {
    if (!Name.starts_with(ShadowNamePrefix)) return nullptr;
    auto* T = static_cast<TImageTest*>(Self);
    ++T->ShadowsMade;
    return MakeRef<TShadowGenerator>(TResampleProgress())
        ->MakeShadow(ParseShadowName(Name), T->Tree.Host.Accessor.Get());
  }

  TTempDir Dir;
  TRef<TCallbackHandle> Shadows;
  int32_t ShadowsMade = 0;
};

}  // namespace image_fixtures
