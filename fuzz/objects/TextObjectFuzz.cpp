// Any bytes as a project file whose first object container becomes a slide of the library's
// own kinds (texts and buttons among them): the text and button keys and the "Text" values
// with their macros are read, every text measured and asked for its image on a show that
// answers every vector-text name with outlines in a synthetic font (so no installed font is
// consulted), then the slide is timed, laid out, hit-tested, reloaded and released. The first
// byte chooses how many lines the show's vector texts have, so texts whose outlines and lines
// disagree are tried too. Besides crashes, leaks and undefined behaviour it catches texts
// whose render scale runs away or whose image breaks the size limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "fuzz/objects/SynthTextSource.h"
#include "objects/ObjectFactory.h"
#include "objects/Objects.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

namespace {
namespace textobjectfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

TPoint FuzzViewSize(void*) { return {640, 360}; }
TIniSection* FuzzNoSection(void*, const std::u16string&) { return nullptr; }

// Every text that asked for an image keeps within the limits.
void CheckTexts(TVykObject* O) {
  if (auto* T = dynamic_cast<TVykText*>(O)) {
    Check(std::isfinite(T->RenderScale) && T->RenderScale >= 0);
    const TFloatPoint S = T->MeasuredSize;
    if (T->RenderScale > 0 && !T->Rasterize) {
      Check(T->RenderScale * S.X <= TextImageMaxSide && T->RenderScale * S.Y <= TextImageMaxSide);
      Check(static_cast<double>(T->RenderScale) * T->RenderScale * S.X * S.Y <= TextImageMaxArea * 1.0001);
    }
    Check(T->Lines && T->Lines->GetCount() >= 1);
  }
  for (int32_t I = 0; I < O->ChildCount(); ++I) CheckTexts(O->GetChild(I));
}

void Exercise(TIniObject* Root, const TSlideTiming& Timing, int32_t LineCount) {
  TRef<synth_source::TSynthTextSource> Source = MakeRef<synth_source::TSynthTextSource>(LineCount);
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(Accessor.Get(), false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                             TFindSectionMethod(&FuzzNoSection, nullptr), TGetEffectResourceMethod());
  Host->SlideCount = 5;
  TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
  Slide->SetSize({640, 360});
  Slide->End = Timing.SlideLength;
  Slide->OwnTransition = Timing.PrevEffect;
  Slide->NextTransition = Timing.NextEffect;
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  const double Times[] = {-10, 0, 250, 1000, 1e9};
  for (double T : Times) {
    Slide->SetTime(T, true);
    for (float Y = 0; Y <= 360; Y += 90)
      for (float X = 0; X <= 640; X += 160) {
        TFloatPoint Local{};
        Slide->HitTest(X, Y, Local, nullptr);
      }
    CheckTexts(Slide.Get());
    Slide->CommitState(true);
  }
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  Slide->SetTime(500, true);
  CheckTexts(Slide.Get());
  Slide = nullptr;
  Host = nullptr;
}

}  // namespace textobjectfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace textobjectfuzz;
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    InitializeText();
    ObjectFactoryHook = &CreateSlideObject;
    return true;
  }();
  (void)Initialized;
  if (Size > 65536) return 0;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const TSlideTiming Timing{3000, 500, 700};
  const int32_t Lines = Size > 0 ? Data[0] % 4 + 1 : 1;
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 2; ++I)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(I))) Exercise(O, Timing, Lines);
  GlyphFontCache->Clear();
  return 0;
}
