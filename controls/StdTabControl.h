#pragma once
// The tab control's behaviour independent of its look: TFrameTabControl (pages shown one at
// a time, switched by a strip of tabs) and TFramePage (one page with its tab), and the factory
// hook through which the program makes tab controls.
#include <cstdint>

#include "controls/FrameCaption.h"
#include "controls/FrameControls.h"

// Automatic size flags: the width, the height follow the pages' content.
enum : int32_t { tasWidth = 1, tasHeight = 2 };
// Layout modes: the strip scrolls, the tabs shrink to fit.
enum : int32_t { tlmScrolling = 0, tlmShrinking = 1 };
// Tab alignments: at the start, centred while the tabs fit.
enum : int32_t { taStart = 0, taCentred = 1 };

// One page of a tab control; answers no hit test itself (its children do).
class TFramePage : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  int32_t HitTest(TMouseData* Mouse) override;
  virtual TFrameControl* GetTabButton() = 0;
  // The tab's caption control, on which the tab text is set.
  virtual TFrameCaption* GetCaption() = 0;
  virtual bool IsTabVisible() = 0;
  virtual void SetTabVisible(bool Value) = 0;
};

// A control that shows one of its pages at a time.
class TFrameTabControl : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  virtual TFramePage* GetPage(int32_t Index) = 0;
  virtual int32_t GetPageCount() = 0;
  virtual void SetTabPosition(int32_t Value) = 0;
  virtual int32_t GetTabPosition() = 0;
  virtual void SetTabAlignment(int32_t Value) = 0;
  virtual int32_t GetTabAlignment() = 0;
  virtual TFramePage* GetActivePage() = 0;
  virtual void SetActivePage(TFramePage* Page) = 0;
  virtual int32_t GetLayoutMode() = 0;
  virtual void SetLayoutMode(int32_t Value) = 0;
  virtual int32_t GetFixedTabWidth() = 0;
  virtual void SetFixedTabWidth(int32_t Value) = 0;
  virtual int32_t GetAutoSize() = 0;
  virtual void SetAutoSize(int32_t Flags) = 0;
  // The area beneath the pages whose controls show on every page.
  virtual TFramePage* GetPageArea() = 0;
  // A new page at the end, not activated.
  virtual TFramePage* AddPage() = 0;
};

// Makes a tab control on Frame (a fresh frame, such as a parent's CreateChildFrame).
using TCreateTabControlFunc = TFrameTabControl* (*)(TDrawFrame* Frame);
// Nil until InitializeControls sets it to CreateThemedTabControl.
extern TCreateTabControlFunc TabControlFunc;
