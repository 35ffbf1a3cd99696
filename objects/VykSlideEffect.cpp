#include "objects/VykSlideEffect.h"

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "device3d/CustomTexture.h"
#include "foundation/Assert.h"
#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "objects/SlideProducer.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "scene/Effecter3D.h"
#include "scene/RenderTargetPool.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TransitionFactory.h"

namespace {

// Item as a slide; an item of any other class is an assertion failure, nil stays nil.
TVykSlide* SlideEffectSlideOf(TDrawItem* Item, const char* What) {
  if (!Item) return nullptr;
  auto* Slide = dynamic_cast<TVykSlide*>(Item);
  VYK_ASSERT(Slide != nullptr, std::string("VykSlideEffect: ") + What + " is no TVykSlide");
  return Slide;
}

// Visit(Image) for every object of Object's tree whose class is exactly TVykImage.
template <class TVisit>
void ForEachPlainImage(TVykObject* Object, TVisit&& Visit) {
  if (!Object) return;
  if (typeid(*Object) == typeid(TVykImage)) Visit(*static_cast<TVykImage*>(Object));
  for (int32_t I = 0; I < Object->ChildCount(); ++I) ForEachPlainImage(Object->GetChild(I), Visit);
}

// Background number 1 of Slide as a record for the effect slide's setters.
void CopyFirstBackground(TVykSlide& To, const TVykSlide& From) {
  const TSlideBackground& B = From.Background;
  To.SetBackgroundPicture(B.FileName);
  To.SetBackgroundSize(B.Size);
  To.SetBackgroundColor1(B.Color1);
  To.SetBackgroundColor2(B.Color2);
  To.SetBackgroundStyle(B.Style);
}

}  // namespace

TRealSlideFilter::TRealSlideFilter(TIniSection* EffectNode) {
  CaptureFirstLayers = TIniItem::GetBool(TIniList::FindItem(EffectNode, u"TransparentBg"), false);
  CustomEffBg = TIniItem::GetInt(TIniList::FindItem(EffectNode, u"CustomEffBg"), 0);
}

void TRealSlideFilter::Dispose() {
  UnbindSlideBuffers();
  EffectSlide = nullptr;
  Producer = nullptr;
  Incoming = nullptr;
  TSlideEffFilter::Dispose();
}

TVykSlide* TRealSlideFilter::Slide() const { return dynamic_cast<TVykSlide*>(EffectSlide.Get()); }

void TRealSlideFilter::Draw(TEffController*) {}

void TRealSlideFilter::AfterDraw() {
  if (EffectSlide) EffectSlide->AfterDraw();
}

void TRealSlideFilter::BindSlideBuffers(TCustom3DEffecter* Effecter) {
  TVykSlide* S = Slide();
  if (!S || !Effecter) return;
  TCustomTexture* Buffers[2] = {Effecter->GetTarget(0), Effecter->GetTarget(1)};
  ForEachPlainImage(S, [&](TVykImage& Image) {
    const uint8_t N = Image.ReplaceWithEffectBuffer;
    if (!Image.Image || (N != 1 && N != 2) || !Buffers[N - 1]) return;
    // The picture's list holds a reference of its own until the buffer is taken off again.
    Image.Image->GetAttachedList()->Add(ShareRef(Buffers[N - 1]).Detach());
    FBound.emplace_back(Image.Image, Buffers[N - 1]);
  });
}

void TRealSlideFilter::UnbindSlideBuffers() {
  for (auto& [Picture, Buffer] : FBound) {
    TList* L = Picture->GetAttachedList();
    const int32_t I = L->IndexOf(Buffer);
    if (I >= 0) static_cast<TRefObject*>(L->Extract(I))->Free();
  }
  FBound.clear();
  // The lists hold the two slides; kept past the frame, the incoming slide would hold itself
  // through its transition, this filter and the effect slide. SetSlides takes them again.
  if (TVykSlide* S = Slide()) {
    S->BgObjects1.clear();
    S->BgObjects2.clear();
  }
}

void TRealSlideFilter::Preload() {
  TVykSlide* S = Slide();
  if (S && Incoming && Incoming->PreloadedDrawer) S->Preload(Incoming->PreloadedDrawer);
}

void TRealSlideFilter::SetProgress(float AProgress) {
  TVykSlide* S = Slide();
  VYK_ASSERT(S != nullptr, "VykSlideEffect: the effect slide is no TVykSlide");
  S->SetTime(S->Start + AProgress * (S->End - S->Start), true);
  Progress = AProgress;
}

void TRealSlideFilter::SetSlides(TDrawItem* AOutgoing, TDrawItem* AIncoming) {
  TVykSlide* Out = SlideEffectSlideOf(AOutgoing, "the outgoing slide");
  TVykSlide* In = SlideEffectSlideOf(AIncoming, "the incoming slide");
  TVykSlide* S = Slide();
  VYK_ASSERT(S != nullptr, "VykSlideEffect: the effect slide is no TVykSlide");
  switch (CustomEffBg) {
    case 1:
    case 2:
      if (TVykSlide* From = CustomEffBg == 1 ? Out : In) {
        CopyFirstBackground(*S, *From);
        S->SetBackgroundObjects(From, nullptr);
      }
      break;
    case 3:
      if (Out) CopyFirstBackground(*S, *Out);
      if (In) {
        const TSlideBackground& B = In->Background;
        S->SetSecondBackground(Progress, B.Style, B.Color1, B.Color2, B.FileName, B.Size);
      }
      S->SetBackgroundObjects(Out, In);
      break;
    default:
      break;
  }
}

TRef<TDrawFilter> CreateSlideEffectFilter(TDrawItem* Item, TIniSection* Node, double) {
  TVykSlide* Slide = SlideEffectSlideOf(Item, "the slide of an effect-slide transition");
  VYK_ASSERT(Slide != nullptr, "VykSlideEffect: an effect-slide transition needs its slide");
  VYK_ASSERT(Slide->Producer != nullptr, "VykSlideEffect: the slide of an effect-slide transition has no producer");
  if (!Node) return MakeRef<TAlphaFilter>();

  const TSlideProducer* Own = Slide->Producer;
  TRef<TSlideProducer> Producer = MakeRef<TSlideProducer>(Own->Source, false, TGetEffectResourceMethod(), Own->Host);
  // The effect's design size is the producer's own: the host keeps the show's, which the
  // loader thread reads for the show's slides meanwhile.
  Producer->DesignSize = {TIniItem::GetInt(TIniList::FindItem(Node, u"opt_scr_width"), 1920),
                          TIniItem::GetInt(TIniList::FindItem(Node, u"opt_scr_height"), 1080)};
  const TPoint View{static_cast<int32_t>(std::lround(Slide->Size.X * Slide->ScaleX() * 0.01)),
                    static_cast<int32_t>(std::lround(Slide->Size.Y * Slide->ScaleY() * 0.01))};
  Producer->SetViewParams(View, Own->PercentW, Own->PercentH, Own->GetViewFlag());
  // Fitting the effect's design into the slide's pixels again can come out a pixel or two
  // short of them, and the effect slide would leave those rows uncovered: a size that close
  // is the slide's.
  TPoint& Pixels = Producer->SlidePixelSize;
  if (std::abs(Pixels.X - View.X) <= 2 && std::abs(Pixels.Y - View.Y) <= 2) Pixels = View;
  TRef<TVykSlide> Effect = Producer->ProduceEffectSlide(Node);
  Effect->EffectSlide = true;

  TRef<TRealSlideFilter> Filter = MakeRef<TRealSlideFilter>(Node);
  Filter->EffectSlide = Effect;
  Filter->Producer = Producer;
  Filter->Incoming = Slide;
  return Filter;
}

void InstallSlideEffectFilter() { SlideEffectFilterHook = &CreateSlideEffectFilter; }
