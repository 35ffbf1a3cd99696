// Any bytes as a project file whose first object container becomes a slide of test objects
// (every known kind makes one, sized from its "Width" and "Height"): the tree is built,
// timed, laid out and hit-tested over a grid at a row of times, its screen size estimated,
// reloaded from the same document, timed again and released. Every object is asked for its
// colour grade, screen corners and groups as the drawer would ask. Besides crashes, leaks,
// double releases and undefined behaviour it catches trees whose objects and properties
// disagree, also after a reload.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/Objects.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/DrawItem.h"
#include "show/Show.h"

namespace {
namespace objecttreefuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

class TFuzzObject : public TVykObject {
 public:
  void LoadProps(TVykObjectProps* Node) override {
    TVykObject::LoadProps(Node);
    SetSize({static_cast<float>(TIniItem::GetFloat(Node->FindItem(u"Width"), 100)),
             static_cast<float>(TIniItem::GetFloat(Node->FindItem(u"Height"), 100))});
  }
};

TRef<TVykObject> FuzzFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Unknown) return nullptr;
  return TVykObject::Create<TFuzzObject>(Parent, Props);
}

// Every object of the tree is the object of its properties, and its children are the objects
// of its properties' children in order (skipping those nobody made).
void CheckTree(TVykObject* O) {
  int32_t J = 0;
  for (int32_t I = 0; I < O->Props->Children.Count; ++I) {
    TVykObjectProps* P = O->Props->Children.Get(I);
    if (!P->Object) continue;
    TVykObject* C = O->GetChild(J++);
    Check(C && C->Props == P && P->Object.Get() == C && C->Parent == O);
    CheckTree(C);
  }
  Check(J == O->ChildCount() || O->Depth() + 1 >= MaxObjectTreeDepth);
}

bool AcceptAll(TVykObject*) { return true; }

// The per-object answers the drawer asks for, without a device: colour grades (which keep one
// wrapper per key frame), screen corners with an outset, the visible side and the groups.
void AskEveryObject(TVykObject* O) {
  TColorGradeInfo Grade{};
  O->GetColorGrade(Grade, nullptr);
  Check(Grade.Kind == 0);
  TFloatPoint Corners[4];
  O->GetScreenCorners(Corners, 3, 2.5f);
  O->IsVisibleSide();
  O->NeedsOpacityGroup();
  O->NeedsColorGroup();
  O->GetOpacity();
  for (int32_t I = 0; I < O->ChildCount(); ++I) AskEveryObject(O->GetChild(I));
}

TPoint FuzzViewSize(void*) { return {640, 360}; }
TIniSection* FuzzNoSection(void*, const std::u16string&) { return nullptr; }

void Exercise(TIniObject* Root, const TSlideTiming& Timing) {
  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(nullptr, false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                             TFindSectionMethod(&FuzzNoSection, nullptr), TGetEffectResourceMethod());
  TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
  Slide->SetSize({640, 360});
  Slide->End = Timing.SlideLength;
  Slide->OwnTransition = Timing.PrevEffect;
  Slide->NextTransition = Timing.NextEffect;
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  CheckTree(Slide.Get());
  const double Times[] = {-10, 0, 250, 1000, 4000, 1e9};
  for (double T : Times) {
    Slide->SetTime(T, true);
    for (float Y = 0; Y <= 360; Y += 60)
      for (float X = 0; X <= 640; X += 80) {
        TFloatPoint Local{};
        Slide->HitTest(X, Y, Local, (static_cast<int>(X) & 1) ? nullptr : &AcceptAll);
      }
    AskEveryObject(Slide.Get());
    Slide->CommitState(true);
  }
  Slide->ResetScreenSize();
  Slide->AccumulateScreenSize();
  Slide->FinishScreenSize(true, false);
  std::vector<double> KeyTimes;
  Slide->CollectKeyFrameTimes(KeyTimes);
  Slide->GetLoadState(nullptr, 0);
  // A reload from the same document keeps the tree as it is.
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  CheckTree(Slide.Get());
  Slide->SetTime(500, true);
  AskEveryObject(Slide.Get());
  Slide->IsChanged();
}

}  // namespace objecttreefuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace objecttreefuzz;
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &FuzzFactory;
    return true;
  }();
  (void)Initialized;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const TSlideTiming Timing{Size > 0 ? static_cast<int32_t>(Data[0]) * 40 : 3000, 500, 700};
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 2; ++I)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(I))) Exercise(O, Timing);
  return 0;
}
