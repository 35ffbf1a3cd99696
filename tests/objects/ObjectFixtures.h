#pragma once
// Object trees for the slide-object tests: a test kind made for every known kind through
// ObjectFactoryHook, which records its draws and screen-size notices and can carry a profile
// lookup and a load state, and a slide built from tree-document text (a "Root" container
// with nested objects and "KeyPoint" children).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"
#include "objects/SlideHostFixture.h"
#include "show/ShowTreeText.h"

namespace objects_fixtures {

// The names of the objects whose content was drawn, in drawing order.
inline std::vector<std::string>& DrawLog() {
  static std::vector<std::string> Log;
  return Log;
}

// A test kind: its size comes from the keys "Width" and "Height".
class TTestObject : public TVykObject {
 public:
  void LoadProps(TVykObjectProps* Node) override {
    TVykObject::LoadProps(Node);
    SetSize({static_cast<float>(TIniItem::GetFloat(Node->FindItem(u"Width"), 0)),
             static_cast<float>(TIniItem::GetFloat(Node->FindItem(u"Height"), 0))});
  }
  void DrawContent(T3DDrawer*) override { DrawLog().push_back(Name()); }
  TSysBitmap* GetProfileLookup() override { return Lookup.Get(); }
  void ScreenSizeChanged() override { ++Notices; }
  int32_t GetLoadState(T3DDrawer* Drawer, double Time) override {
    return CombineLoadStates(OwnLoadState, TVykObject::GetLoadState(Drawer, Time));
  }
  std::string Name() const { return Props ? std::string(Props->Name.View()) : std::string(); }

  TRef<TSysBitmap> Lookup;
  int32_t Notices = 0;
  int32_t OwnLoadState = lsComplete;
};

// Makes a TTestObject for every kind but pot_Unknown.
inline TRef<TVykObject> TestObjectFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Unknown) return nullptr;
  return TVykObject::Create<TTestObject>(Parent, Props);
}

// A slide built from tree text, with its document and its host.
struct TSlideTree {
  // Loads Body (the lines inside "object Root:Frame") into a slide of W x H lasting Timing,
  // keeping the slide when there is one (a reload), designed for DesignSize (unless given, its
  // own size: objects at their own size keep it in the slide's pixels). Without Children the
  // objects are not (re)made.
  void Build(const std::string& Body, TSlideTiming Timing = {6000, 0, 0}, float W = 1920, float H = 1080,
             bool Children = true) {
    // The old document stays until the properties let go of its nodes.
    TRef<TIniFile> Old = std::move(Ini);
    Ini = ShowTreeOf("[Slide]\nobject Root:Frame\nGUID={root}\n" + Body + "end\n");
    TIniObject* Root = TIniList::FindObject(Ini->FindSection(u"Slide"), u"Root");
    ASSERT_NE(Root, nullptr);
    if (!Slide) Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
    Slide->SetSize({W, H});
    Slide->DesignSize = DesignSize.X > 0 ? DesignSize : TPoint{static_cast<int32_t>(W), static_cast<int32_t>(H)};
    Slide->End = Timing.SlideLength;
    Slide->NextTransition = Timing.NextEffect;
    Slide->OwnTransition = Timing.PrevEffect;
    Slide->OwnProps->Load(Root, Timing);
    if (Children) Slide->CreateChildren();
  }
  // The object whose node is named Name, searched through the tree.
  TTestObject* Find(const std::string& Name, TVykObject* From = nullptr) {
    TVykObject* O = From ? From : Slide.Get();
    for (int32_t I = 0; I < O->ChildCount(); ++I) {
      auto* C = static_cast<TTestObject*>(O->GetChild(I));
      if (C->Name() == Name) return C;
      if (TTestObject* Deeper = Find(Name, C)) return Deeper;
    }
    return nullptr;
  }
  // The names of O's children in list order.
  static std::vector<std::string> ChildNames(TVykObject* O) {
    std::vector<std::string> Names;
    for (int32_t I = 0; I < O->ChildCount(); ++I) Names.push_back(static_cast<TTestObject*>(O->GetChild(I))->Name());
    return Names;
  }

  // Declared first: the slide goes before its host.
  THostFixture Host;
  TRef<TIniFile> Ini;
  TRef<TVykSlide> Slide;
  // The design size of the slides Build makes; (0, 0): each slide's own size.
  TPoint DesignSize{0, 0};
};

// Installs the test factory for one test (Base: the test class to extend).
template <class Base = testing::Test>
class TObjectTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    Saved = ObjectFactoryHook;
    ObjectFactoryHook = &TestObjectFactory;
    DrawLog().clear();
  }
  void TearDown() override {
    Tree.Slide = nullptr;
    ObjectFactoryHook = Saved;
    Base::TearDown();
  }
  TTestObject* Find(const std::string& Name) { return Tree.Find(Name); }

  TObjectFactoryFunc Saved = nullptr;
  TSlideTree Tree;
};

// "object <Name>:<Type>" with GUID {<Name>} and Lines.
inline std::string Obj(const std::string& Name, const std::string& Lines, const std::string& Type = "Frame") {
  return "object " + Name + ":" + Type + "\nGUID={" + Name + "}\n" + Lines + "end\n";
}
// A key frame at Time with Lines.
inline std::string Key(double Time, const std::string& Lines = "") {
  return "object K:KeyPoint\nTime=" + std::to_string(Time) + "\n" + Lines + "end\n";
}

}  // namespace objects_fixtures
