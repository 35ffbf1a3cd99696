#pragma once
// Draw items for tests of code that draws through the scene drawer: every answer the drawer
// asks for is a field, and the items draw a solid box, a gradient box, throw, or record the
// calls they get and what the drawer was doing when it drew them.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "device3d/Screen3D.h"
#include "foundation/FloatTypes.h"
#include "scene/DrawItem.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"

namespace drawitem_doubles {

// A draw item whose answers are its fields; Draw draws its content, then calls OnDraw (for
// children, or anything else a test wants drawn inside the item).
class TTestDrawItem : public TDrawItem {
 public:
  float GetBlur() override { return Blur; }
  float GetOpacity() override { return Opacity; }
  bool NeedsOpacityGroup() override { return OpacityGroup; }
  bool NeedsColorGroup() override { return ColorGroup; }
  bool GetBlurOption() override { return BlurOption; }
  int32_t GetBlurMode() override { return BlurMode; }
  double GetBokeh() override { return Bokeh; }
  double GetBlurAngle() override { return BlurAngle; }
  void GetColorGrade(TColorGradeInfo& Info, T3DDrawer*) override { Info = Grade; }
  void AfterDraw() override { ++AfterDrawCount; }
  void Draw(T3DDrawer* Drawer) override {
    ++DrawCount;
    DrawContent(Drawer);
    if (OnDraw) OnDraw(Drawer);
  }
  virtual void DrawContent(T3DDrawer*) {}

  float Blur = 0;
  float Opacity = 100;
  bool OpacityGroup = false;
  bool ColorGroup = false;
  bool BlurOption = false;
  int32_t BlurMode = 1;
  double Bokeh = 0.5;
  double BlurAngle = 0;
  TColorGradeInfo Grade{};
  std::function<void(T3DDrawer*)> OnDraw;
  int32_t DrawCount = 0;
  int32_t AfterDrawCount = 0;
};

// A flat box of one colour over Rect (plane units of the view), sharp edges.
class TSolidBoxItem : public TTestDrawItem {
 public:
  TSolidBoxItem(const TFloatRect& Rect, uint32_t Color) : Rect(Rect), Color(Color) {}
  void DrawContent(T3DDrawer* Drawer) override {
    TDrawBoxParams P = DefaultBoxParams;
    P.Color1 = Color;
    P.Size = {Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
    Drawer->DrawBox({Rect.Left, Rect.Top, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  }
  TFloatRect Rect;
  uint32_t Color;
};

// A box over Rect graded from Color1 to Color2 by a fill mode of the box drawing (0..7).
class TGradientItem : public TTestDrawItem {
 public:
  TGradientItem(const TFloatRect& Rect, uint32_t Color1, uint32_t Color2, int32_t Mode)
      : Rect(Rect), Color1(Color1), Color2(Color2), Mode(Mode) {}
  void DrawContent(T3DDrawer* Drawer) override {
    TDrawBoxParams P = DefaultBoxParams;
    P.Mode = Mode;
    P.Color1 = Color1;
    P.Color2 = Color2;
    P.Size = {Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
    Drawer->DrawBox({Rect.Left, Rect.Top, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  }
  TFloatRect Rect;
  uint32_t Color1, Color2;
  int32_t Mode;
};

// The exception a TThrowingItem throws.
class EDrawItemFailed : public std::runtime_error {
 public:
  EDrawItemFailed() : std::runtime_error("draw item failed") {}
};

// Draws a white box over Rect (so the failure happens with something drawn), then throws
// EDrawItemFailed.
class TThrowingItem : public TTestDrawItem {
 public:
  explicit TThrowingItem(const TFloatRect& Rect = {0, 0, 8, 8}) : Rect(Rect) {}
  void DrawContent(T3DDrawer* Drawer) override {
    TDrawBoxParams P = DefaultBoxParams;
    P.Color1 = 0xFFFFFFFFu;
    P.Size = {Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
    Drawer->DrawBox({Rect.Left, Rect.Top, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
    throw EDrawItemFailed();
  }
  TFloatRect Rect;
};

// What the drawer was doing when it called a recorder's Draw.
struct TDrawSnapshot {
  bool InEffect;
  int32_t DrawDepth;
  T3DViewInfo View;
  T3DPoint Camera;
  int32_t TargetDepth;  // entries on the screen's render-target stack
  bool Sharpening;      // a sharpening pass is open
};

// Records the name of every operation the drawer calls, in order, and a snapshot per Draw.
class TRecordingItem : public TTestDrawItem {
 public:
  bool IsChanged() override { return Note("IsChanged", TTestDrawItem::IsChanged()); }
  float GetBlur() override { return Note("GetBlur", Blur); }
  float GetOpacity() override { return Note("GetOpacity", Opacity); }
  bool NeedsOpacityGroup() override { return Note("NeedsOpacityGroup", OpacityGroup); }
  bool NeedsColorGroup() override { return Note("NeedsColorGroup", ColorGroup); }
  bool GetBlurOption() override { return Note("GetBlurOption", BlurOption); }
  int32_t GetBlurMode() override { return Note("GetBlurMode", BlurMode); }
  double GetBokeh() override { return Note("GetBokeh", Bokeh); }
  double GetBlurAngle() override { return Note("GetBlurAngle", BlurAngle); }
  void GetColorGrade(TColorGradeInfo& Info, T3DDrawer* Drawer) override {
    Calls.push_back("GetColorGrade");
    TTestDrawItem::GetColorGrade(Info, Drawer);
  }
  void AfterDraw() override {
    Calls.push_back("AfterDraw");
    TTestDrawItem::AfterDraw();
  }
  void Draw(T3DDrawer* Drawer) override {
    Calls.push_back("Draw");
    T3DScreen* S = Drawer->Screen;
    Snapshots.push_back({Drawer->InEffect, Drawer->DrawDepth, Drawer->View, Drawer->Camera,
                         S && S->TargetStack ? S->TargetStack->Count() : 0, Drawer->SharpenTarget != nullptr});
    TTestDrawItem::Draw(Drawer);
  }
  // How often the drawer called Name.
  int Count(const std::string& Name) const {
    int N = 0;
    for (const std::string& C : Calls) N += C == Name;
    return N;
  }

  std::vector<std::string> Calls;
  std::vector<TDrawSnapshot> Snapshots;

 private:
  template <class T>
  T Note(const char* Name, T Value) {
    Calls.push_back(Name);
    return Value;
  }
};

}  // namespace drawitem_doubles
