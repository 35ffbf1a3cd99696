#pragma once
// TFrameBevel: a control that wraps one content control and keeps the two in step: the bevel
// sizes the content to its inner rectangle, follows the content when it is resized from
// outside, and moves as a whole when the content is moved. TDefFrameBevel has no border.
#include <cstdint>

#include "controls/FrameControls.h"

// A wrapper that keeps its first child (the content) in step with itself.
class TFrameBevel : public TFrameControl {
 public:
  // MouseTransparent set.
  explicit TFrameBevel(TDrawFrame* Frame);

  TFrameControl* Content = nullptr;  // the first child; nil once it is disposed
  uint8_t BindSize = 0;
  uint8_t BindMove = 0;
  int32_t MoveLock = 0;  // non-zero while the bevel positions the content
  uint8_t MouseTransparent = 1;
  uint8_t Adjusting = 0;     // the bevel follows a change of its content
  uint8_t SizingContent = 0;  // the bevel sizes its content

  // The content's rectangle inside a bevel of Size.
  virtual void GetContentRect(TRect& R, TPoint Size) = 0;
  // The bevel's size and the content's offset for a content of ContentSize.
  virtual void GetOuterSize(TPoint ContentSize, TPoint& Offset, TPoint& Size) = 0;

  // The first child becomes Content; the bevel hears its events 0, 8 and 10.
  void ChildAdded(TFrameControl* Child) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // With BindSize the content is sized to the inner rectangle (unless the resize came from it).
  void Resized() override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// The bevel without a border: the content fills it.
class TDefFrameBevel : public TFrameBevel {
 public:
  using TFrameBevel::TFrameBevel;
  void GetContentRect(TRect& R, TPoint Size) override;
  void GetOuterSize(TPoint ContentSize, TPoint& Offset, TPoint& Size) override;
};

// Makes a bevel on Frame (a fresh frame, such as a parent's CreateChildFrame).
using TCreateBevelFunc = TFrameBevel* (*)(TDrawFrame* Frame);
// Nil until InitializeControls sets it to CreateDefFrameBevel.
extern TCreateBevelFunc BevelFunc;
TFrameBevel* CreateDefFrameBevel(TDrawFrame* Frame);
