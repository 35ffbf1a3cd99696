#pragma once
// Nodes of the draw tree. The 3D drawer asks each TDrawItem, through its virtual operations,
// for the effects that wrap it (blur or sharpening, opacity group, colour grading) and then
// lets it draw its content.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "scene/transitions/DrawFilter.h"

class T3DDrawer;
class TCustom3DEffecter;
class TCustomColoringTexture;
class TEffController;

// The colour grading of an item: Lut1(c) + (Lut2(c) - Lut1(c)) x Amount.
struct TColorGradeInfo {
  float Amount = 0;
  // Not counted: the item that fills the record owns them. Nil when absent.
  TCustomColoringTexture* Lut1 = nullptr;
  TCustomColoringTexture* Lut2 = nullptr;
  // 0 no grading, 1 volume lookup tables, 2 per-channel curve tables.
  uint8_t Kind = 0;
};

// A node of the draw tree; the answers below are those of an item that only draws itself.
class TDrawItem : public TRefObject {
 public:
  // Changed or ChildChanged.
  virtual bool IsChanged();
  // 0; positive blurs the item, negative sharpens it.
  virtual float GetBlur();
  // 100 (percent).
  virtual float GetOpacity();
  virtual bool NeedsOpacityGroup();
  virtual bool NeedsColorGroup();
  // The blur filters' area-view option; false.
  virtual bool GetBlurOption();
  // 1 (Gaussian).
  virtual int32_t GetBlurMode();
  // 0.5.
  virtual double GetBokeh();
  // 0.
  virtual double GetBlurAngle();
  // No grading: Amount 0, no tables, Kind 0.
  virtual void GetColorGrade(TColorGradeInfo& Info, T3DDrawer* Drawer);
  // Called after the frame that drew this item ended; empty.
  virtual void AfterDraw();
  // Draws the item's content through the drawer.
  virtual void Draw(T3DDrawer* Drawer) = 0;
  // Prepares the second half of an overturn; empty.
  virtual void PrepareDraw(T3DDrawer* Drawer, double A, double B);

  bool Changed = false;
  bool ChildChanged = false;
  // Set on the two slides of a transition while they are captured for an effect slide.
  bool EffectCapture = false;
};

// A node that draws a transition filter into the controller the effecter handed back.
class TEffectItem : public TDrawItem {
 public:
  void Dispose() override;
  // Filter.Draw(Capture); nothing without a filter.
  void Draw(T3DDrawer* Drawer) override;

  TRef<TDrawFilter> Filter;
  TEffController* Capture = nullptr;  // the effecter's, not owned
};

// The transition filter of effect slides; implemented with the slide objects.
class TSlideEffFilter : public TDrawFilter {
 public:
  void Dispose() override;

  virtual void BindSlideBuffers(TCustom3DEffecter* Effecter) = 0;
  virtual void UnbindSlideBuffers() = 0;
  virtual void Preload() = 0;
  // Progress 0..1.
  virtual void SetProgress(float Progress) = 0;
  virtual void SetSlides(TDrawItem* Outgoing, TDrawItem* Incoming) = 0;

  // Copied into both slides' EffectCapture while they are captured.
  bool CaptureFirstLayers = false;
  // The slide drawn in place of the transition.
  TRef<TDrawItem> EffectSlide;
};
