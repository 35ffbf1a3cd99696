/*
 * Gives the neutral answers of a node that wants no effect, so a subclass overrides only what it
 * needs, and lets the filter nodes drop their references before the base class is disposed.
 */
#include "scene/DrawItem.h"

bool TDrawItem::IsChanged() { return Changed || ChildChanged; }
float TDrawItem::GetBlur() { return 0.0f; }
float TDrawItem::GetOpacity() { return 100.0f; }
bool TDrawItem::NeedsOpacityGroup() { return false; }
bool TDrawItem::NeedsColorGroup() { return false; }
bool TDrawItem::GetBlurOption() { return false; }
int32_t TDrawItem::GetBlurMode() { return 1; }
double TDrawItem::GetBokeh() { return 0.5; }
double TDrawItem::GetBlurAngle() { return 0.0; }

void TDrawItem::GetColorGrade(TColorGradeInfo& Info, T3DDrawer*) { Info = TColorGradeInfo{}; }

void TDrawItem::AfterDraw() {}

void TDrawItem::PrepareDraw(T3DDrawer*, double, double) {}

void TEffectItem::Dispose() {
  // Clearing Filter also turns a later Draw into a no-op.
  Filter = nullptr;
  TDrawItem::Dispose();
}

void TEffectItem::Draw(T3DDrawer*) {
  if (Filter) Filter->Draw(Capture);
}

void TSlideEffFilter::Dispose() {
  EffectSlide = nullptr;
  TDrawFilter::Dispose();
}
