// Any bytes as a project file whose first object container becomes a slide of the library's
// own kinds (boxes, frames, splitters and pictures, made by the factory the program installs),
// on a host whose show holds three small pictures ("a.png" with alpha, "b.png" without,
// "anim.gif" of three frames). The slide is laid out at a row of times at a size taken from
// the first byte (one of them the design size), every box is asked for its drawing record and
// its shadow, every picture for its drawing record, frame and size, and the mouse is moved,
// pressed and released over a grid; then the tree is reloaded and laid out again. Besides
// crashes, leaks and undefined behaviour it catches box and picture keys that make a size or a
// count no check bounds before it is spent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Image.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectMouse.h"
#include "objects/Objects.h"
#include "objects/VykBox.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/DrawParams.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"

namespace {
namespace objectkeysfuzz {

const uint8_t FuzzPngA[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e, 0x7e, 0x00, 0x00, 0x00,
    0x15, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xfc, 0xcf, 0xc0, 0x50, 0xcf, 0x80, 0x04, 0x98, 0x18, 0xd0,
    0x00, 0x61, 0x01, 0x00, 0x63, 0xd1, 0x01, 0x86, 0x0b, 0x0f, 0xcc, 0xed, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const uint8_t FuzzPngB[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xf0, 0xca, 0xea, 0x34, 0x00, 0x00, 0x00,
    0x11, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x64, 0xf8, 0xcf, 0x00, 0x07, 0x4c, 0x0c, 0x48, 0x00, 0x00,
    0x18, 0x36, 0x01, 0x03, 0x95, 0x0e, 0xed, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
    0x60, 0x82};
const uint8_t FuzzGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41,
    0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04,
    0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x80, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84,
    0x8f, 0x09, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04,
    0x00, 0x04, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x3b};

// The show's files, by the names the tree may ask for (any letter case).
class TFuzzShowSource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    std::u16string Lower;
    for (char16_t C : Name) Lower.push_back(C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C);
    if (Lower == u"a.png") return Of(FuzzPngA, sizeof FuzzPngA);
    if (Lower == u"b.png") return Of(FuzzPngB, sizeof FuzzPngB);
    if (Lower == u"anim.gif") return Of(FuzzGif, sizeof FuzzGif);
    return nullptr;
  }

 private:
  static TRef<TStream> Of(const uint8_t* Data, size_t Size) {
    return MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  }
};

// Texts and buttons stand in as a small card: their generators have targets of their own.
TRef<TImage> FuzzStandIns(void*, TFileSource*, const std::u16string& Name) {
  for (std::u16string_view Prefix : {GenCustomButtonPrefix, GenButtonPrefix, GenTextPrefix, GenTextWithSizePrefix})
    if (Name.starts_with(Prefix)) return ImageFromBitmapHook(CreateSysBitmap(8, 4, PixelFormatA8R8G8B8).Detach(), true, Name);
  return nullptr;
}

TPoint FuzzViewSize(void*) { return {320, 180}; }
TIniSection* FuzzNoSection(void*, const std::u16string&) { return nullptr; }

struct TFuzzShow {
  TRef<TFileAccessor> Accessor;
  TRef<TCallbackHandle> StandIns;
  TRef<TVykSlideHost> Host;
};

TFuzzShow& Show() {
  static TFuzzShow* S = [] {
    auto* N = new TFuzzShow;
    N->Accessor = MakeRef<TFileAccessor>(MakeRef<TFuzzShowSource>().Get());
    // Asked before the host's resolver, which registers after it.
    N->StandIns = N->Accessor->Source()->AddImageCallback(TImageCallbackMethod(&FuzzStandIns, nullptr));
    N->Host = MakeRef<TVykSlideHost>(N->Accessor.Get(), false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                                     TFindSectionMethod(&FuzzNoSection, nullptr), TGetEffectResourceMethod());
    N->Host->DesignSize = {640, 360};
    return N;
  }();
  return *S;
}

// What the drawer and the layout ask of every object, without a device.
void AskEveryObject(TVykObject* O) {
  if (auto* Box = dynamic_cast<TVykBox*>(O)) {
    Box->GetBoxParams(nullptr);
    Box->HasVisibleFill();
    Box->PrepareShadow();
    Box->GetSize();
  }
  if (auto* Picture = dynamic_cast<TVykImage*>(O)) {
    TDrawImageParams P = DefaultImageParams;
    Picture->GetDrawParams(P, nullptr);
    Picture->CurrentFrame();
    Picture->GetImageSize();
    Picture->IsChanged();
  }
  O->Preload(nullptr);
  for (int32_t I = 0; I < O->ChildCount(); ++I) AskEveryObject(O->GetChild(I));
}

void Mouse(TVykSlide* Slide) {
  TVykActionInfo Action;
  const TFloatPoint S = Slide->Size;
  for (int32_t Event : {omeMove, omePress, omeRelease})
    for (float Y = 0; Y <= S.Y; Y += S.Y / 6)
      for (float X = 0; X <= S.X; X += S.X / 8) ObjectTreeMouseEvent(Slide, Event == omeMove ? ssLeft : 0, X, Y, 1, Event, Action, true);
  std::u16string Name;
  TPoint Size{};
  FindFirstIndexedImage(Slide, Name, Size);
  FindIndexedImage(Slide, 1, Name, Size);
}

void Exercise(TIniObject* Root, const TSlideTiming& Timing, TFloatPoint SlideSize) {
  TRef<TVykSlide> Slide = TVykSlide::Create(Show().Host.Get(), 0, nullptr);
  Slide->SetSize(SlideSize);
  Slide->End = Timing.SlideLength;
  Slide->OwnTransition = Timing.PrevEffect;
  Slide->NextTransition = Timing.NextEffect;
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  for (double T : {0.0, 250.0, 1000.0, 4000.0, 36e6}) {
    Slide->SetTime(T, true);
    AskEveryObject(Slide.Get());
    Slide->CommitState(true);
  }
  Mouse(Slide.Get());
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  Slide->SetTime(500, true);
  AskEveryObject(Slide.Get());
}

}  // namespace objectkeysfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace objectkeysfuzz;
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &CreateSlideObject;
    return true;
  }();
  (void)Initialized;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const uint8_t First = Size > 0 ? Data[0] : 0;
  // The design size itself, or another.
  const TFloatPoint SlideSize = (First & 1) ? TFloatPoint{640, 360} : TFloatPoint{160, 120};
  const TSlideTiming Timing{static_cast<int32_t>(First) * 40, 500, 700};
  if (Ini->Sections()->GetCount() > 0)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(0))) Exercise(O, Timing, SlideSize);
  return 0;
}
