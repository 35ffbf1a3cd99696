#include "objects/VykSlide.h"

#include "foundation/Assert.h"
#include "foundation/NumberText.h"

TRef<TVykSlide> TVykSlide::Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer) {
  VYK_ASSERT(Host != nullptr, u"xqVykObjects4: TVykSlide.Create needs a slide host");
  TRef<TVykSlide> Slide(new TVykSlide);
  Slide->OwnProps = MakeRef<TVykObjectProps>();
  Slide->Construct(nullptr, Slide->OwnProps.Get(), false);
  Slide->LoopIndex = Index;
  Slide->Host = Host;
  Slide->Producer = Producer;
  Slide->PosMode = 0;
  return Slide;
}

void TVykSlide::Dispose() {
  TVykObject::Dispose();
  OwnProps = nullptr;
  Host = nullptr;
  Producer = nullptr;
}

double TVykSlide::GetSlideTime(int32_t Kind) {
  switch (Kind) {
    case stStart:
      return Start;
    case stStartAfterTransition:
      return Start + OwnTransition;
    case stEnd:
      return End;
    case stEndWithTransition:
      return End + NextTransition;
    default:
      VYK_FAIL(u"TVykSlide.GetSlideTime: no slide time of kind " + IntToStr(Kind));
  }
}

TFloatPoint TVykSlide::GetParentSize() { return Size; }

T3DBasis TVykSlide::GetParentPlacement() {
  T3DBasis B{};
  Basis3DInit(B, {Size.X / 2, Size.Y / 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return B;
}

bool TVykSlide::PointToLocal(TFloatPoint, float&, float&) { return false; }

void TVykSlide::Animate(double Time, bool Recursive) {
  SlideTime = Time - Start;
  TVykObject::Animate(Time, Recursive);
}

TVykSlideHost* TVykSlide::GetHost() { return Host; }

TVykSlide* TVykSlide::GetSlide() { return this; }

void TVykSlide::SetTime(double Time, bool Recursive) {
  if (Time == LastTime && !BlurOption && !IsChanged()) return;
  TVykObject::SetTime(Time, Recursive);
  LastTime = Time;
}

float TVykSlide::GetSlideOpacity() { return 100.0f; }
