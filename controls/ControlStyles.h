#pragma once
// The states and colours plain controls use, gathered from a style store at one scale
// (TColorStyles), and the same at a device's DPI scale (TControlStyles).
#include <cstdint>

#include "controls/DrawFrames.h"
#include "controls/StylesStore.h"
#include "imaging/FontParams.h"

// The common states, fonts and colours of a store at one scale.
class TColorStyles : public TRefObject {
 public:
  TColorStyles(TStylesStore* AStore, float Scale);
  // Reads every field at Scale.
  void Build(float Scale);
  TStyleItem* GetStyleItem(const TByteString& Name) { return Store->GetItem(Name); }
  bool IsDark() const { return Store->IsDark(); }

  TStylesStore* Store;
  TStyleState* DefState = nullptr;   // default.def
  TStyleState* TextState = nullptr;  // txt.def
  TStyleState* SelState = nullptr;   // txt.sel
  TStyleState* InfoState = nullptr;  // default.info
  TFontParams Font, TextFont, SelFont, DimFont, DimTextFont;
  uint32_t DefBack = 0, TextBack = 0, SelBack = 0;
  uint32_t DefFrame = 0, TextFrame = 0, SelFrame = 0;
  uint32_t Light3D = 0, HiLight3D = 0, Shadow3D = 0, DkShadow3D = 0;
  uint32_t InfoBack = 0, DlgBack = 0, ShadeColour = 0, AccentColour = 0;

 protected:
  // For TControlStyles, which builds once its scale is known.
  explicit TColorStyles(TStylesStore* AStore) : Store(AStore) {}
};

// The styles of one window: built at scale 0, then at the device's DPI / 96.
class TControlStyles : public TColorStyles {
 public:
  TControlStyles(TStylesStore* AStore, TFrameDevice* Device);
  void Dispose() override;
  double ScaleX = 1;
  double ScaleY = 1;
  // The styled-control layer's cache of this window, released with it.
  TRef<TRefObject> Cache;
};
