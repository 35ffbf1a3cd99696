#pragma once
// TThemedTabControl: the tab control drawn by a TFrameTabControlTheme. Its tabs sit in a
// strip that scrolls with two arrows when they do not fit (or, in the shrinking layout,
// share its width); the pages are child controls of the tab control, only the active one
// visible and enabled; the page area beneath them holds what every page shows.
#include <cstdint>
#include <vector>

#include "controls/StdTabControl.h"
#include "controls/TabControlTheme.h"

class TThemedTabControl;
class TThemedPage;

// A control drawn from one state image the subclass renders; hot and pressed states.
class TPushControl : public TFrameControl {
 public:
  explicit TPushControl(TDrawFrame* Frame) : TFrameControl(Frame) {}
  void Dispose() override;

  TRef<TImage> Image;         // made on demand, dropped on every state change
  TPoint ImageOffset{0, 0};   // where the image is drawn
  uint8_t Shown = 1;
  uint8_t Hot = 0;
  uint8_t Pressed = 0;

  // Renders Image and ImageOffset for the current state.
  virtual void CreateImage() = 0;
  // The image's rectangle clipped to the control (empty without an image).
  virtual TRect GetImageRect();
  virtual void SetPressed(bool Value);

  // The image, made when the control is shown and has a positive size; nil otherwise.
  TImage* EnsureImage();
  // Drops the image and repaints.
  virtual void DropImage();
  void SetHot(bool Value);
  void Resized() override;
  void MouseLeave() override;
  void MouseInput(TMouseData* Mouse) override;
};

// One tab of the strip. The tab control paints it; hidden tabs answer no hit test.
class TThemedTabButton : public TPushControl {
 public:
  TThemedTabButton(TDrawFrame* Frame, TThemedTabControl* AOwner, TThemedPage* APage);
  void Dispose() override;

  TThemedTabControl* Owner;  // not owned
  TThemedPage* Page;         // not owned
  uint8_t EdgeStyle = tesSingle;
  TFrameCaption* Caption = nullptr;  // a child control
  int32_t ClipFlags = 0;             // tcf... bits
  int32_t AssignedWidth = 0;

  // State flags: selected when its page is active, hot.
  int32_t StateFlags();
  // FixedTabWidth when > 0, else the theme's width for the caption.
  int32_t PreferredTabWidth();
  // The preferred width while the owner measures, else AssignedWidth.
  int32_t TabWidth();
  // Places the caption at the caption rectangle moved by the state's offset.
  void PlaceCaption();
  void SetClipFlags(int32_t Value);
  void SetEdgeStyle(uint8_t Value);

  void CreateImage() override;
  void DropImage() override;
  void Paint(TDrawSurface* Surface) override { (void)Surface; }
  void GetFont(TFontParams& Font) override;
  int32_t HitTest(TMouseData* Mouse) override;
  void MouseInput(TMouseData* Mouse) override;
  void Resized() override;
  // The caption freed on its own: the tab forgets it.
  void ChildRemoved(TFrameControl* Child) override;
  int32_t GetPreferredWidth() override { return PreferredTabWidth(); }
};

// One of the two scroll arrows of the strip: 0 scrolls toward the end, 1 toward the start.
class TThemedTabArrow : public TPushControl {
 public:
  TThemedTabArrow(TDrawFrame* Frame, TThemedTabControl* AOwner, uint8_t AIndex);

  TThemedTabControl* Owner;  // not owned
  uint8_t Index;
  uint8_t Held = 0;
  int64_t LastStep = 0;  // milliseconds of the 64-bit tick count

  // Scrolls the strip by one tab.
  void Step();
  void CreateImage() override;
  void Paint(TDrawSurface* Surface) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  void DoUpdate() override;
};

// What the pages and the page area share: the owner and the bounds of the children, kept up
// to date for the automatic size.
class TThemedPageBase : public TFramePage {
 public:
  TThemedPageBase(TDrawFrame* Frame, TThemedTabControl* AOwner);
  TThemedTabControl* Owner;  // not owned; nil once the owner is gone
  TRect ContentBounds{0, 0, 0, 0};
  // The union of the children's bounds.
  void UpdateContentBounds();
  void ChildAdded(TFrameControl* Child) override;
  void ChildRemoved(TFrameControl* Child) override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// A page of a themed tab control.
class TThemedPage : public TThemedPageBase {
 public:
  TThemedPage(TDrawFrame* Frame, TThemedTabControl* AOwner, TThemedTabButton* ATab);
  void Dispose() override;

  TThemedTabButton* TabButton;  // not owned (a child of the tab control)
  uint8_t TabVisible = 1;
  uint8_t TabHidden = 0;  // scrolled out of the strip
  uint8_t Active = 0;

  // Stores the flag, places the tab's caption for the state, enables the page when active.
  void SetActive(bool Value);
  TFrameControl* GetTabButton() override { return TabButton; }
  TFrameCaption* GetCaption() override { return TabButton ? TabButton->Caption : nullptr; }
  bool IsTabVisible() override { return TabVisible != 0; }
  void SetTabVisible(bool Value) override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// The area beneath the pages.
class TCommonThemedPage : public TThemedPageBase {
 public:
  using TThemedPageBase::TThemedPageBase;
  TFrameControl* GetTabButton() override { return nullptr; }
  TFrameCaption* GetCaption() override { return nullptr; }
  bool IsTabVisible() override { return true; }
  void SetTabVisible(bool Value) override { (void)Value; }
};

// The themed tab control.
class TThemedTabControl : public TFrameTabControl {
 public:
  explicit TThemedTabControl(TDrawFrame* Frame);
  void Dispose() override;

  int32_t LayoutMode = tlmScrolling;
  TRef<TFrameTabControlTheme> Theme;
  std::vector<TThemedPage*> Pages;  // tab order; the pages are child controls
  int32_t TabPosition = tpTop;
  TRef<TImage> BackgroundImage;
  TPoint BackgroundOffset{0, 0};
  TThemedTabArrow* Arrows[2] = {nullptr, nullptr};
  uint8_t RelayoutLock = 0;
  int32_t TabAlignment = taStart;
  int32_t AutoSizeFlags = 0;
  int32_t FixedTabWidth = 0;
  int32_t ScrollOffset = 0;
  TThemedPage* ActivePage = nullptr;
  TCommonThemedPage* PageArea = nullptr;
  uint8_t Measuring = 0;
  uint8_t Disposing = 0;

  // ---- TFrameTabControl ----
  TFramePage* GetPage(int32_t Index) override;
  int32_t GetPageCount() override { return static_cast<int32_t>(Pages.size()); }
  void SetTabPosition(int32_t Value) override;
  int32_t GetTabPosition() override { return TabPosition; }
  void SetTabAlignment(int32_t Value) override { TabAlignment = Value; }
  int32_t GetTabAlignment() override { return TabAlignment; }
  TFramePage* GetActivePage() override { return ActivePage; }
  // Only a page of this control (or nil).
  void SetActivePage(TFramePage* Page) override;
  int32_t GetLayoutMode() override { return LayoutMode; }
  void SetLayoutMode(int32_t Value) override;
  int32_t GetFixedTabWidth() override { return FixedTabWidth; }
  void SetFixedTabWidth(int32_t Value) override;
  int32_t GetAutoSize() override { return AutoSizeFlags; }
  void SetAutoSize(int32_t Flags) override;
  TFramePage* GetPageArea() override { return PageArea; }
  TFramePage* AddPage() override;

  // ---- layout ----
  // Lays the strip out again (nothing while RelayoutLock is held).
  void Relayout();
  // Scrolls a cut or hidden tab into view (nothing for a fully shown one).
  void ScrollTabIntoView(TThemedPage* Page);
  // The page rectangle for the current size.
  TRect GetPageRect();
  // The strip's rectangle (with ArrowsShown narrowed by the arrows).
  TRect GetStripRect(bool ArrowsShown);
  int32_t TabHeight() { return Theme ? Theme->TabHeight(this) : 22; }
  // Follows the content of the pages when AutoSizeFlags is not 0.
  void DoAutoSize();
  // Drops the background and the tabs' images.
  void DropImages();
  // A page is going away: forget it.
  void PageGone(TThemedPage* Page);

  // ---- overrides ----
  void KeyInputUnhandled(TKeyboardData* Key) override;
  void ChildRemoved(TFrameControl* Child) override;
  void Resized() override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;

 private:
  void LayoutScrolling();
  void LayoutShrinking();
  void AssignEdgeStyles(const TRect& Strip);
  std::vector<TThemedPage*> VisibleTabPages();
};

// CreateThemedTabControl: a TThemedTabControl on Frame (a fresh frame).
TFrameTabControl* CreateThemedTabControl(TDrawFrame* Frame);
