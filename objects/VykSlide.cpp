#include "objects/VykSlide.h"

#include "foundation/Assert.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "imaging/Image.h"
#include "imaging/SysBitmap.h"
#include "show/VykFilter.h"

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

// ---- Stubs, filled in step by step.
void TVykSlide::Load(TIniList*, TIniList*, TIniList*, bool, int32_t ASlideNumber, double AOwnTransition,
                     double ANextTransition, bool) {
  SlideNumber = ASlideNumber;
  OwnTransition = AOwnTransition;
  NextTransition = ANextTransition;
}

void TVykSlide::Draw(T3DDrawer* Drawer) { TVykObject::Draw(Drawer); }

void TVykSlide::UpdateLayout(bool Recursive) { TVykObject::UpdateLayout(Recursive); }

void TVykSlide::Preload(T3DDrawer* Drawer) { TVykObject::Preload(Drawer); }

void TVykSlide::SetBackgroundPicture(const std::u16string& FileName) { Background.FileName = FileName; }
void TVykSlide::SetBackgroundSize(float Value) { Background.Size = Value; }
void TVykSlide::SetBackgroundColor1(TFColor Value) { Background.Color1 = Value; }
void TVykSlide::SetBackgroundColor2(TFColor Value) { Background.Color2 = Value; }
void TVykSlide::SetBackgroundStyle(uint8_t Value) { Background.Style = Value; }

void TVykSlide::SetSecondBackground(float Progress, uint8_t Style, TFColor Color1, TFColor Color2,
                                    const std::u16string& FileName, float Size) {
  SecondProgress = Progress;
  SecondBackground.Style = Style;
  SecondBackground.Color1 = Color1;
  SecondBackground.Color2 = Color2;
  SecondBackground.FileName = FileName;
  SecondBackground.Size = Size;
}

void TVykSlide::SetBackgroundObjects(TVykSlide*, TVykSlide*) {}

TFloatPoint TVykSlide::BackgroundOutputSize(TPoint, TFloatPoint, float) { return {0, 0}; }
TPoint TVykSlide::ReducedBackgroundSize(TPoint Picture, TFloatPoint) { return Picture; }
TImage* TVykSlide::GetBackgroundPicture(const TSlideBackground&, TFloatPoint& OutputSize) {
  OutputSize = {0, 0};
  return nullptr;
}

void TVykSlide::LoadBackground(TIniList*, TIniList*) {}
void TVykSlide::PrepareScreenSizes() {}
void TVykSlide::DrawBackground(T3DDrawer*, const TSlideBackground&, int32_t, const TFloatPoint*) {}
void TVykSlide::DrawBackgroundObjects(T3DDrawer*, const std::vector<TRef<TVykObject>>&) {}
