#include "objects/SlideProducer.h"

#include "foundation/Assert.h"
#include "objects/VykDialog.h"

TSlideProducer::TSlideProducer(TVykSource* ASource, bool AOwnsSource, TGetEffectResourceMethod EffectResource,
                               TVykSlideHost* AHost) {
  VYK_ASSERT(ASource != nullptr, u"TSlideProducer.Create needs a source");
  (void)EffectResource;
  Source = ASource;
  OwnsSource = AOwnsSource;
  Host = AHost;
}

void TSlideProducer::Dispose() { TRefObject::Dispose(); }

void TSlideProducer::SetViewParams(TPoint AViewSize, float APercentW, float APercentH, bool ACover) {
  ViewSize = AViewSize;
  PercentW = APercentW;
  PercentH = APercentH;
  Cover = ACover;
}

void TSlideProducer::SetScreenSize(TPoint Size) { DesignSize = Size; }

TRect TSlideProducer::CalcSlideRect(TPoint) const { return TRect{0, 0, 0, 0}; }

bool TSlideProducer::GetSlideSize(TFloatPoint& Size) const {
  Size = {0, 0};
  return false;
}

void TSlideProducer::FindSlideRange(double, int32_t& First, int32_t& Last) { First = Last = -1; }

TRef<TDrawContainer> TSlideProducer::Produce(int32_t) { return nullptr; }

TRef<TVykDialog> TSlideProducer::ProduceDialog(const std::u16string&) { return nullptr; }

TRef<TVykSlide> TSlideProducer::ProduceEffectSlide(TIniList*) { return nullptr; }

TPoint TSlideProducer::HostViewSize() { return TPoint{0, 0}; }

TIniSection* TSlideProducer::HostFindSection(const std::u16string&) { return nullptr; }

void TSlideProducer::UpdateSlidePixelSize() {}
