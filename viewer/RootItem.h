#pragma once
// The root of every frame's draw tree: the slides to show at the current time, the
// transition between two of them and the overlay, with their times, an optional sharpening
// pass and bars in the show's hider colour around the slide area.
#include <cstdint>
#include <vector>

#include "device3d/Screen3D.h"
#include "foundation/Ref.h"
#include "scene/DrawItem.h"

class TDrawContainer;
class TVykFilter;

// The frame's slides, their transition and the overlay.
class TRootItem : public TDrawItem {
 public:
  // DrawBars: fill the bands outside the slide area when there is no overlay.
  explicit TRootItem(bool DrawBars);
  // Releases both lists and the transition.
  void Dispose() override;

  // Chooses the items of the frame from Count slide entries (sorted by start time) and sets
  // their times; false when there is nothing to draw. Kind is the engine's and not read.
  bool Prepare(TDrawContainer* const* Slides, int32_t Kind, int32_t Count, TDrawItem* Overlay);
  // Puts Item at Index of Items; a change from the previous frame's item marks Changed.
  void SetItem(int32_t Index, TDrawItem* Item);
  // Stores the transition holder; a time other than the last one marks Changed.
  void SetTransition(TVykFilter* Effect);

  // The change flags, else any item's.
  bool IsChanged() override;
  // Every item's AfterDraw, then the transition filter's.
  void AfterDraw() override;
  void Draw(T3DDrawer* Drawer) override;
  // The slides (with their transition), the sharpening pass and the overlay or the bars.
  void DrawContent(T3DDrawer* Drawer);
  // View with the item's size and its origin centring it in the viewport, when the item is a
  // slide object; View itself otherwise.
  T3DViewInfo ItemView(TDrawItem* Item) const;
  // Fills the bands between the drawer's current 2D area and the screen with HiderColor.
  void FillMargins(T3DDrawer* Drawer) const;

  // The two change flags are TDrawItem's Changed and ChildChanged.
  // [outgoing, incoming, overlay] during a transition, else [slide, overlay]; the overlay
  // may be nil.
  std::vector<TRef<TDrawItem>> Items;
  std::vector<TRef<TDrawItem>> PrevItems;
  bool DrawBars;
  TRef<TVykFilter> Transition;
  double TransitionTime = 0;
  double SlideTime = 0;
  bool HasTransition = false;
  // Viewport: the view rectangle; Area: the slide rectangle; Size: the slide size; Origin:
  // where the slide is placed in the view. Written by the engine before each Prepare.
  T3DViewInfo View{};
  uint8_t HiderColor[3] = {0, 0, 0};
  float UnsharpAmount = 0;
  double TimeOffset = 0;
};
