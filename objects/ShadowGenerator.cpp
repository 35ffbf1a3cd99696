#include "objects/ShadowGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/BitmapStore.h"
#include "imaging/FrameworkServices.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmapUtils.h"
#include "imaging/loaders/DecodeLimits.h"
#include "show/FileAccessor.h"

namespace {

// A coordinate rounded to the nearest integer (halves to even), kept where an int holds it.
int32_t ShadowCoord(double V) {
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -1073741824.0, 1073741824.0));
}

// The halvings behind a factor (a power of 2).
int32_t ShadowHalvingsOf(double F) { return std::max(0, std::ilogb(F)); }

TRef<TSysBitmap> ShadowNewBitmap(int32_t W, int32_t H) {
  TRef<TSysBitmap> B = CreateSysBitmap(std::max(W, 1), std::max(H, 1), PixelFormatA8R8G8B8);
  VYK_ASSERT(B, "");
  return B;
}

// The A8R8G8B8 bitmap of Image at Level; nil (logged) for a level outside 0..ShadowMaxMipLevel.
TSysBitmap* ShadowSourceLevel(TImage& Image, int32_t Level, const std::u16string& Name) {
  if (Level < 0 || Level > ShadowMaxMipLevel) {
    GetLog()->LogOnce(u"Shadow: mip level " + IntToStr(Level) + u" of \"" + Name + u"\" refused");
    return nullptr;
  }
  return dynamic_cast<TSysBitmap*>(
      Image.Store()->GetLevelBitmap(Level, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
}

// The source image of a shadow: a generated image when a callback of the source makes one,
// else the show's file; nil when neither exists (the shared images would answer a
// placeholder card, whose rectangle must not cast the shadow).
TRef<TImage> ShadowLoadSource(TFileAccessor* Accessor, const std::u16string& Name) {
  if (!Accessor) return nullptr;
  if (TRef<TImage> Generated = Accessor->Source()->FindCallbackImage(Name)) return Generated;
  if (!Accessor->OpenStream(Name)) return nullptr;
  return GetImage(Accessor, Name);
}

// Reduces View by F into Work at Place (Work itself when Place is nil), checking the size of
// the separate bitmap first.
void ShadowPlaceSource(TSysBitmap& View, TSysBitmap& Work, double F, const TShadowParams& P, bool Separate) {
  if (!Separate) {
    ShadowReduceInto(View, Work, F);
    return;
  }
  const int64_t TW = std::max(ShadowCoord((P.Rect.Right - P.Rect.Left) / F), 1);
  const int64_t TH = std::max(ShadowCoord((P.Rect.Bottom - P.Rect.Top) / F), 1);
  if (!DecodeSizeAllowed(TW, TH) || TW * TH > ShadowMaxSourcePixels) {
    GetLog()->LogOnce(u"Shadow: source area of " + IntToStr(TW) + u" x " + IntToStr(TH) + u" pixels refused for \"" +
                      P.SourceName + u"\"");
    return;
  }
  TRef<TSysBitmap> Target = ShadowNewBitmap(static_cast<int32_t>(TW), static_cast<int32_t>(TH));
  ShadowReduceInto(View, *Target, F);
  const TRect Place{ShadowCoord(P.MarginX / F), ShadowCoord(P.MarginY / F),
                    ShadowCoord(Work.Width() - P.MarginX / F), ShadowCoord(Work.Height() - P.MarginY / F)};
  if (Place.Right - Place.Left == Target->Width() && Place.Bottom - Place.Top == Target->Height()) {
    Work.CopyFrom(Place, *Target, {0, 0}, 0);
    return;
  }
  // Rounding can leave the place a pixel off the target's size: scale it in through a bitmap
  // of the place's size, kept within the working bitmap.
  const TRect Clip{std::max(Place.Left, 0), std::max(Place.Top, 0), std::min(Place.Right, Work.Width()),
                   std::min(Place.Bottom, Work.Height())};
  if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return;
  TRef<TSysBitmap> Scaled = ShadowNewBitmap(Place.Right - Place.Left, Place.Bottom - Place.Top);
  BilinearResize(*Scaled, *Target);
  Work.CopyFrom(Clip, *Scaled, {Clip.Left - Place.Left, Clip.Top - Place.Top}, 0);
}

// Casts the source's alpha into Work (step 3 of a shadow): nothing when it cannot be had.
void ShadowCastSource(TSysBitmap& Work, double F, const TShadowParams& P, TFileAccessor* Accessor) {
  TRef<TImage> Source = ShadowLoadSource(Accessor, P.SourceName);
  if (!Source) return;
  TSysBitmap* Level = ShadowSourceLevel(*Source, P.MipLevel, P.SourceName);
  if (!Level) return;
  const TRect View{std::max(ShadowCoord(P.Rect.Left), 0), std::max(ShadowCoord(P.Rect.Top), 0),
                   std::min(ShadowCoord(P.Rect.Right), Level->Width()),
                   std::min(ShadowCoord(P.Rect.Bottom), Level->Height())};
  if (View.Right <= View.Left || View.Bottom <= View.Top) return;
  TRef<TCropBitmap> Crop = MakeRef<TCropBitmap>(View, Level, false);
  ShadowPlaceSource(*Crop, Work, F, P, P.MarginX > 0 || P.MarginY > 0);
}

// The blur of a working bitmap reduced by F for a shadow of Size, as Blur makes it.
double ShadowWorkBlur(double Size, double F) {
  const double B = Size / F;
  return B >= 0 ? std::min(B, static_cast<double>(ShadowMaxBlur)) : 0.0;
}

// The pixels of the shadow of a W x H working size blurred by Blur: the drop shadow pads it by
// ceil((Blur + 1) x 2.5) all round.
double ShadowBlurredArea(float W, float H, double Blur) {
  const double Pad = std::ceil((Blur + 1) * 2.5);
  return (std::max(ShadowCoord(W), 1) + 2 * Pad) * (std::max(ShadowCoord(H), 1) + 2 * Pad);
}

}  // namespace

void ShadowFillRamp(TSysBitmap& Bitmap, uint8_t Kind, uint8_t A, uint8_t B, void* Sender) {
  const int32_t W = Bitmap.Width(), H = Bitmap.Height(), S = W + H, D = B - A;
  for (int32_t Y = H - 1; Y >= 0; --Y) {
    TFColorA* Row = Bitmap.Line32(Y);
    for (int32_t X = 0; X < W; ++X) {
      int32_t V = A;
      switch (Kind) {
        case 0: V = A + (X + Y) * D / S; break;
        case 1: V = A + (W - 1 - X + Y) * D / S; break;
        case 2: V = A + (W + H - 2 - X - Y) * D / S; break;
        case 3: V = A + (H - 1 - Y + X) * D / S; break;
        case 4: V = A + (H - 1 - Y) * D / H; break;
        case 5: V = A + Y * D / H; break;
        case 6: V = A + X * D / W; break;
        case 7: V = A + (W - 1 - X) * D / W; break;
        default: break;
      }
      Row[X] = {0, 0, 0, static_cast<uint8_t>(V)};
    }
    if (!LoadCallBack(Sender)) return;
  }
}

void ShadowReduceInto(TSysBitmap& View, TSysBitmap& Target, double F) {
  const int32_t Halvings = ShadowHalvingsOf(F);
  if (Halvings == 0) {
    if (View.Width() == Target.Width() && View.Height() == Target.Height())
      Target.CopyFrom({0, 0, Target.Width(), Target.Height()}, View, {0, 0}, 0);
    else
      BilinearResize(Target, View);
    return;
  }
  TRef<TSysBitmap> Held;
  TSysBitmap* Current = &View;
  for (int32_t K = 1; K < Halvings && (Current->Width() > 1 || Current->Height() > 1); ++K) {
    const int32_t Shift = std::min(K, 30);
    TRef<TSysBitmap> Next = ShadowNewBitmap(View.Width() >> Shift, View.Height() >> Shift);
    DownsampleHalf32(*Current, *Next);
    Held = std::move(Next);
    Current = Held.Get();
  }
  DownsampleHalf32(*Current, Target);
}

TShadowGenerator::TShadowGenerator(const TResampleProgress& Progress)
    : Producer(MakeRef<TShadowProducer>(Progress)) {}

void TShadowGenerator::Dispose() {
  Producer = nullptr;
  TRefObject::Dispose();
}

TRef<TSysBitmap> TShadowGenerator::NewWorkBitmap(const TShadowParams& Params, float W0, float H0, double& F) {
  if (!std::isfinite(W0) || !std::isfinite(H0)) {
    TShadowParams Named = Params;
    GetLog()->LogOnce(u"Shadow: working size of " + ShadowImageName(Named) + u" is no finite number; refused");
    return nullptr;
  }
  float W = W0, H = H0;
  F = ShadowReduceSize(W, H);
  TRef<TSysBitmap> Work = ShadowNewBitmap(ShadowCoord(W), ShadowCoord(H));
  Work->FillRect({0, 0, Work->Width(), Work->Height()}, static_cast<uint32_t>(Params.FillAlpha) << 24);
  return Work;
}

TRef<TImage> TShadowGenerator::Blur(const TShadowParams& Params, TRef<TSysBitmap> Work, double F,
                                    const std::u16string& Name) {
  VYK_ASSERT(ImageFromBitmapHook, "");
  TRef<TImage> WorkImage = ImageFromBitmapHook(Work.Detach(), true, Name);
  if (!WorkImage) return nullptr;
  double Size = Params.Size / F;
  if (!(Size >= 0)) Size = 0;
  if (Size > ShadowMaxBlur) {
    GetLog()->LogOnce(u"Shadow: blur " + FloatToStrTrim(Size, 2) + u" cut to " + FloatToStrTrim(ShadowMaxBlur, 0) +
                      u" for \"" + Name + u"\"");
    Size = ShadowMaxBlur;
  }
  std::lock_guard Guard(FProducerLock);
  Producer->SetBlur(Size);
  Producer->SetColor(0xFFFFFFFFu);
  Producer->GetCurves().SetPreset(Params.CurvePreset);
  if (TRef<TImage> Shadow = Producer->MakeShadow(*WorkImage)) return Shadow;
  // Stopped: the working image is the shadow for now (a nil answer would become a shared
  // "Image not found" card).
  return WorkImage;
}

TRef<TImage> TShadowGenerator::MakeShadow(const TShadowParams& Params, TFileAccessor* Accessor) {
  TShadowParams P = Params;
  P.Key.clear();
  const std::u16string Name = ShadowImageName(P);
  double F = 1;
  TRef<TSysBitmap> Work = NewWorkBitmap(P, P.Rect.Right - P.Rect.Left + 2 * P.MarginX,
                                        P.Rect.Bottom - P.Rect.Top + 2 * P.MarginY, F);
  if (!Work) return nullptr;
  if (P.SourceName != ShadowNoSource) {
    ShadowCastSource(*Work, F, P, Accessor);
  } else if (P.GradAlpha1 != 255) {
    ShadowFillRamp(*Work, P.GradType, P.GradAlpha1, P.GradAlpha2, this);
  } else if (P.GradAlpha2 == 255) {
    Work->FillRect({ShadowCoord(P.MarginX / F), ShadowCoord(P.MarginY / F), ShadowCoord(Work->Width() - P.MarginX / F),
                    ShadowCoord(Work->Height() - P.MarginY / F)},
                   0xFF000000u);
  } else {
    ShadowFillRamp(*Work, P.GradType, P.GradAlpha1, P.GradAlpha2, this);
  }
  return Blur(P, std::move(Work), F, Name);
}

TRef<TImage> TShadowGenerator::MakeTextShadow(const TShadowParams& Params, TList* LineImages) {
  TShadowParams P = Params;
  P.Key.clear();
  const std::u16string Name = ShadowImageName(P);
  // Every line's working size first: what the shadows cover together is bounded before any
  // is made.
  struct TTextShadowLine {
    TImage* Image;
    float W, H;
    double F, Blur;
  };
  std::vector<TTextShadowLine> Lines;
  for (int32_t I = 0; LineImages && I < LineImages->Count(); ++I) {
    auto* Line = dynamic_cast<TImage*>(LineImages->Get(I));
    if (!Line) continue;
    const TPoint Size = Line->Params().Size;
    TTextShadowLine L{Line, static_cast<float>(Size.X), static_cast<float>(Size.Y), 1, 0};
    L.F = ShadowReduceSize(L.W, L.H);
    L.Blur = ShadowWorkBlur(P.Size, L.F);
    Lines.push_back(L);
  }
  // The pixels the shadows cover with every line's blur times K.
  auto Covered = [&Lines](double K) {
    double Sum = 0;
    for (const TTextShadowLine& L : Lines) Sum += ShadowBlurredArea(L.W, L.H, L.Blur * K);
    return Sum;
  };
  double K = 1;
  if (const double Full = Covered(1); Full > ShadowMaxTextPixels) {
    while (K > 1.0 / 512 && Covered(K) > ShadowMaxTextPixels) K /= 2;
    if (Covered(K) > ShadowMaxTextPixels) K = 0;
    GetLog()->LogOnce(u"Shadow: " + IntToStr(static_cast<int32_t>(Lines.size())) + u" line shadows of \"" + Name +
                      u"\" would cover " + FloatToStrTrim(Full, 0) + u" pixels; blur reduced to " +
                      FloatToStrTrim(K * 100, 4) + u" %");
  }
  TRef<TShadowList> List = MakeRef<TShadowList>();
  double Used = 0;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const TTextShadowLine& L = Lines[I];
    Used += ShadowBlurredArea(L.W, L.H, L.Blur * K);
    if (Used > ShadowMaxTextPixels) {
      GetLog()->LogOnce(u"Shadow: lines " + IntToStr(static_cast<int32_t>(I) + 1) + u" to " +
                        IntToStr(static_cast<int32_t>(Lines.size())) + u" of \"" + Name + u"\" left without shadow");
      break;
    }
    double F = 1;
    TRef<TSysBitmap> Work = NewWorkBitmap(P, static_cast<float>(L.Image->Params().Size.X),
                                          static_cast<float>(L.Image->Params().Size.Y), F);
    if (!Work) continue;
    if (TSysBitmap* Level = ShadowSourceLevel(*L.Image, P.MipLevel, Name))
      if (Level->Width() > 0 && Level->Height() > 0) ShadowReduceInto(*Level, *Work, F);
    // Blur divides the size by the line's factor again.
    TShadowParams Blurred = P;
    if (K < 1) Blurred.Size = static_cast<float>(L.Blur * K * F);
    TRef<TShadow> S = MakeRef<TShadow>();
    S->Params = P;
    S->Image = Blur(Blurred, std::move(Work), F, Name);
    List->Add(S.Detach());
  }
  TRef<TImage> Result = ImageFromBitmapHook(ShadowNewBitmap(16, 16).Detach(), true, Name);
  if (Result) Result->Store()->AddTag(List.Detach());
  return Result;
}
