/*
 * Keeps one shared styles object per palette and lets a window's root control take a counted
 * reference to it on first request.
 */
#include "controls/RootControl.h"

#include "controls/StylesStore.h"

namespace {
namespace rootcontrol_impl {

TRef<TControlStyles> GSharedStyles[2];

}  // namespace rootcontrol_impl
}  // namespace

using namespace rootcontrol_impl;

TControlStyles* SharedControlStyles(uint8_t Palette, TFrameDevice* Device) {
  TRef<TControlStyles>& Slot = GSharedStyles[Palette ? 1 : 0];
  // The first Device given settles the scale for later callers too; without a device or a store
  // the slot stays empty and the next call tries again.
  if (!Slot && Device)
    if (TStylesStore* Store = GetStylesStore(Palette ? 1 : 0)) Slot = MakeRef<TControlStyles>(Store, Device);
  return Slot.Get();
}

void ReleaseSharedControlStyles() {
  for (TRef<TControlStyles>& S : GSharedStyles) S = nullptr;
}

TRootControl::TRootControl(TDrawFrame* AFrame, uint8_t APalette) : TFrameControl(AFrame), Palette(APalette) {}

void TRootControl::Dispose() {
  Styles = nullptr;
  TFrameControl::Dispose();
}

TControlStyles* TRootControl::GetControlStyles() {
  if (!Styles && Frame)
    Styles = ShareRef(SharedControlStyles(Palette, Frame->Device));
  return Styles.Get();
}
