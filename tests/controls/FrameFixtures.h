#pragma once
// A recording frame device and recording handlers for the frame tree's tests and benchmark.
#include <functional>
#include <vector>

#include "controls/Controls.h"
#include "controls/DrawFrames.h"
#include "controls/FrameControls.h"
#include "controls/RootControl.h"
#include "controls/StylesStore.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"

namespace framefix {

// What the toolkit's tests need started: imaging (bitmaps, images), the file layer and the
// toolkit itself (its resources and the style-section lookup). Safe to call again.
inline bool StartControls() {
  InitializeImaging();
  InitializeFileStreams();
  InitializeControls();
  return true;
}

// Drops the loaded style stores so the next use reads "styles.txt" again; the shared control
// styles, which point into the stores, go first (the order FinalizeControls keeps).
inline void ReleaseStyles() {
  ReleaseSharedControlStyles();
  ReleaseStylesStores();
}

// Records what the tree asks of its device.
class TRecDevice : public TFrameDevice {
 public:
  TRecDevice() : TFrameDevice(96, 96) {}
  void SetUpdatePending(bool P) override { Pending.push_back(P); }
  TPoint GetOrigin(TDrawFrame*) override { return Origin; }
  void InvalidateRect(const TRect& R) override {
    if (DrawRectEmpty(R)) ++PassRequests;
    else Rects.push_back(R);
  }
  TRef<TImageTextElement> CreateTextElement(const TTextElementParams&) override { return nullptr; }
  void GetFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override { M = {}; }
  // The union of the rectangles to repaint.
  TRect Dirty() const {
    TRect U = DrawEmptySentinel;
    for (const TRect& R : Rects) U = RectUnion(U, R);
    return U;
  }
  std::vector<bool> Pending;
  std::vector<TRect> Rects;
  int32_t PassRequests = 0;
  TPoint Origin{0, 0};
};

struct TMouseEvent {
  uint8_t Kind;
  int32_t Button;
  TPoint Pos;
};

// Paints its extent in Colour, hits inside it, records what it is given.
class TRecHandler : public TFrameHandler {
 public:
  explicit TRecHandler(TRect AExtent = {0, 0, 10, 10}) : Extent(AExtent) {}
  void GetPaintExtent(TRect& E) override {
    ++ExtentQueries;
    E = RectUnion(E, Extent);
  }
  void Paint(TDrawSurface* S) override {
    ++Paints;
    S->FillRect(Extent, Colour);
  }
  int32_t HitTest(TMouseData* M) override {
    if (RefuseWheel && M->Kind == mkWheel) return 0;
    return PointInRect(Extent, M->Pos) ? 1 : 0;
  }
  void MouseInput(TMouseData* M) override {
    Events.push_back({M->Kind, M->Button, M->Pos});
    if (OnMouse) OnMouse(M);
  }
  void MouseLeave() override { ++Leaves; }
  void ShownChanged(bool Shown) override { ShownCalls.push_back(Shown); }
  void ProcessUpdate() override {
    ++Updates;
    if (OnUpdate) OnUpdate();
  }
  TRect Extent;
  uint32_t Colour = 0xFF000000;
  bool RefuseWheel = false;
  int32_t ExtentQueries = 0, Paints = 0, Leaves = 0, Updates = 0;
  std::vector<bool> ShownCalls;
  std::vector<TMouseEvent> Events;
  std::function<void(TMouseData*)> OnMouse;
  std::function<void()> OnUpdate;
};

// A key record: Action 0 key up, 1 key down, 2 character.
inline TRef<TKeyboardData> MakeKey(uint16_t Code, uint8_t Shift, uint8_t Action) {
  auto K = MakeRef<TKeyboardData>();
  K->Key = Code;
  K->Shift = Shift;
  K->Action = Action;
  return K;
}

// The deepest control of Root's active-child chain.
inline TFrameControl* FocusEnd(TFrameControl* Root) {
  TFrameControl* C = Root;
  while (C->ActiveChild) C = C->ActiveChild;
  return C;
}

}  // namespace framefix
