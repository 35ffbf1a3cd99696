// Any bytes as a project file whose first object container becomes a slide: image kinds make
// image objects, every other kind a plain object they can nest in. The image keys are read,
// every picture is loaded (each name answers a small generated image whose size follows the
// name, a shadow name its shadow), and the tree is timed, laid out, estimated on screen and
// laid out again at a row of times, on an ordinary slide and on an effect slide. Besides
// crashes, leaks and undefined behaviour it catches animation counts that outgrow the sheet,
// frames outside it, cell rectangles outside the drawer's grid and mip levels below the one
// preloaded.
#include <algorithm>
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
#include "objects/Objects.h"
#include "objects/SheetAnimation.h"
#include "objects/ShadowGenerator.h"
#include "objects/ShadowParams.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"

namespace {
namespace imagekeysfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

class TPlainObject : public TVykObject {};

TRef<TVykObject> FuzzImageFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Unknown) return nullptr;
  if (Kind == pot_StaticImage || Kind == pot_AniImage) return TVykObject::Create<TVykImage>(Parent, Props);
  return TVykObject::Create<TPlainObject>(Parent, Props);
}

TRef<TFileAccessor>& FuzzAccessor() {
  static TRef<TFileAccessor> Accessor;
  return Accessor;
}

// Every name is a picture of 1 to 48 pixels a side (from the name's hash), half transparent;
// shadow names are shadows.
TRef<TImage> FuzzPicture(void*, TFileSource*, const std::u16string& Name) {
  if (Name.starts_with(ShadowNamePrefix))
    return MakeRef<TShadowGenerator>(TResampleProgress())->MakeShadow(ParseShadowName(Name), FuzzAccessor().Get());
  uint32_t H = 2166136261u;
  for (char16_t C : Name) H = (H ^ C) * 16777619u;
  const int32_t W = 1 + static_cast<int32_t>(H % 48), Ht = 1 + static_cast<int32_t>((H >> 8) % 48);
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(W, Ht, PixelFormatA8R8G8B8);
  if (!Bitmap || !ImageFromBitmapHook) return nullptr;
  Bitmap->FillRect({0, 0, W, Ht}, 0x80FF8040u);
  return ImageFromBitmapHook(Bitmap.Detach(), true, Name);
}

TPoint FuzzViewSize(void*) { return {640, 360}; }
TIniSection* FuzzNoSection(void*, const std::u16string&) { return nullptr; }

// The invariants of every image object of the tree.
void CheckImages(TVykObject* O) {
  if (auto* I = dynamic_cast<TVykImage*>(O)) {
    const TImageAnimationParams& A = I->Animation;
    Check(A.Columns >= 1 && A.Rows >= 1);
    Check(A.Count >= 0 && A.Count <= std::min<int64_t>(static_cast<int64_t>(A.Columns) * A.Rows, SheetMaxFrames));
    Check(A.Durations.size() == static_cast<std::size_t>(A.Count));
    const int32_t Frame = I->CurrentFrame();
    Check(Frame >= 0 && Frame <= std::max(A.Count - 1, 0));
    Check(I->MipLevel >= 0 && I->MipLevel >= I->MinMipLevel);
    if (I->Image && I->IsSheet() && I->SheetFits()) {
      const TPoint S = I->Image->Params().Size;
      const TFloatRect R = SheetFrameSource(S.X, S.Y, A.Columns, A.Rows, Frame);
      Check(R.Left >= 0 && R.Top >= 0 && R.Right <= S.X + 2.0f * A.Columns && R.Bottom <= S.Y + 2.0f * A.Rows);
    }
    TDrawImageParams P = DefaultImageParams;
    I->GetDrawParams(P, nullptr);
    Check(P.Columns >= 1 && P.Rows >= 1);
    I->GetImageSize();
    I->Preload(nullptr);
  }
  for (int32_t K = 0; K < O->ChildCount(); ++K) CheckImages(O->GetChild(K));
}

void Exercise(TIniObject* Root, const TSlideTiming& Timing, bool EffectSlide) {
  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(FuzzAccessor().Get(), false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                             TFindSectionMethod(&FuzzNoSection, nullptr), TGetEffectResourceMethod());
  TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
  Slide->SetSize({640, 360});
  Slide->EffectSlide = EffectSlide;
  Slide->End = Timing.SlideLength;
  Slide->OwnTransition = Timing.PrevEffect;
  Slide->NextTransition = Timing.NextEffect;
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  const double Times[] = {-10, 0, 250, 1000, 4000, 1e9, 3.6e7};
  for (double T : Times) {
    Slide->SetTime(T, true);
    Slide->ResetScreenSize();
    Slide->AccumulateScreenSize();
    Slide->FinishScreenSize(true, false);
    Slide->UpdateLayout(true);
    CheckImages(Slide.Get());
    Slide->IsChanged();
    Slide->CommitState(true);
  }
  // A reload reads the keys again over the loaded pictures.
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  Slide->SetTime(500, true);
  CheckImages(Slide.Get());
}

}  // namespace imagekeysfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace imagekeysfuzz;
  static TRef<TCallbackHandle> Pictures;
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &FuzzImageFactory;
    FuzzAccessor() = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Pictures = FuzzAccessor()->Source()->AddImageCallback(TImageCallbackMethod(&FuzzPicture, nullptr));
    return true;
  }();
  (void)Initialized;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const TSlideTiming Timing{Size > 0 ? static_cast<int32_t>(Data[0]) * 40 : 3000, 500, 700};
  if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetCount() > 0 ? Ini->Sections()->GetSection(0) : nullptr))
    for (bool Effect : {false, true}) Exercise(O, Timing, Effect);
  return 0;
}
