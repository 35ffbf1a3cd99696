#pragma once
// The overlay of a playing show: the topmost draw item of every frame. It carries the show's
// logo (placed on the show's rectangle), the navigation panel's pictures (in window pixels,
// where the panel hit-tests them) with the margins around the show's rectangle, and a stack
// of dialog slides that actions open above the show; it routes the mouse to the dialogs and
// the panel first, fades dialogs in and out and hides the panel while the pointer is still.
#include <cstdint>
#include <string>
#include <vector>

#include "appframe/InputTypes.h"
#include "foundation/FloatTypes.h"
#include "foundation/Locks.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/CustomNavBar.h"
#include "imaging/Image.h"
#include "scene/DrawItem.h"
#include "scene/DrawParams.h"
#include "show/VykAction.h"
#include "viewer/OverlayOptions.h"

class T3DDrawer;
class TColorGradeWrapper;
class TColorProfile;
class TFileAccessor;
class TIniFile;
class TMouseMoveDetector;
class TNavPanel;
class TRootItem;
class TSysBitmap;
class TVykDialog;
class TVykObject;

// One picture of the overlay: where and how it is drawn in the overlay's 2D area.
struct TBmpData {
  // Nil: the entry is skipped.
  TRef<TImage> Image;
  TDrawImageParams DrawParams;
  // Top-left in the 2D area.
  TFloatPoint Position{0, 0};
  TFloatPoint Origin{0, 0};
  // (scale x, 0) and (0, scale y).
  TFloatPoint AxisX{1, 0};
  TFloatPoint AxisY{0, 1};
};

// Data drawing Image (its level 0) with Params into Rect.
void FillBmpData(TBmpData& Data, TImage* Image, const TDrawImageParams& Params, const TRect& Rect);

// The overlay: logo, navigation pictures and dialogs above the slides.
class TThirdSlide : public TDrawItem {
 public:
  // Empty images, a new detector and dialog list; content changed.
  TThirdSlide();
  // Releases the dialogs, the panel, the logo and its grading, the detector.
  void Dispose() override;

  // Dialogs centred in the view; the show's pictures (the logo) mapped from design coordinates
  // onto the view's area, which is the show's rectangle; the margins around that rectangle;
  // then the panel's pictures one to one in the viewport's pixels. The view is restored on
  // every path. Clears both change flags.
  void Draw(T3DDrawer* Drawer) override;
  // Once per engine step, Time the engine clock in milliseconds: the dialog fade, the
  // panel's update and the auto-hide fade.
  void Tick(double Time);
  // An open dialog pauses the show.
  bool IsBlocking() const;
  // Kind 0 move, 1 press, 2 release, 3 none (dialogs and the detector only); any other kind
  // is an assertion. X, Y in view pixels.
  void MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, int32_t Kind, TVykActionInfo& Action,
                  TVykObject*& HitObject, bool& Handled);
  // 0 without a panel; 2 with the pointer over it; else 1 while the pointer is awake, 0 idle.
  int32_t NavPanelState();
  // The auto-hide has the panel still to fade: shown while the pointer is idle (the tick that
  // starts the fade out is still to come), hidden while it is awake or over the panel, or its
  // opacity not yet at the end of its fade. False without a panel or without auto-hide.
  bool NavPanelFading();
  // The view changed size: the panel is laid out again in the new view and its pictures are
  // made again. The options come from building: a resize takes no project lock.
  void Resize(const TPoint& NewSize, bool ACover, bool FullScreen);

  // Dialog stack (bottom first). ShowDialog takes over Dialog's reference.
  void ShowDialog(TRef<TVykDialog> Dialog);
  void CloseDialog(int32_t Index);
  // Index -1: the top one; no dialog there is an assertion.
  void RemoveDialog(int32_t Index);
  // The top dialog or nil.
  TVykDialog* LastDialog() const;
  // A dialog is open: one that is not closing (a closing one takes no more keys while it
  // fades out).
  bool HasOpenDialog() const;
  // A dialog's fade in or out is still to run or running: one just shown (its fade starts
  // after its first frame, at 0), one not yet ticked to its full opacity, or one closing (it
  // goes after its fade).
  bool DialogFadePending() const;
  // The dialog named Name (its index in Index), or nil (Index -1).
  TVykDialog* FindDialog(const std::u16string& Name, int32_t& Index) const;
  void DismissPausingDialogs();

  // Image list. An index outside the list is ignored.
  int32_t AddImage(TImage* Image, const TDrawImageParams& Params, const TRect& Rect);
  void UpdateImage(int32_t Index, TImage* Image, const TDrawImageParams& Params, const TRect& Rect);
  void ClearImage(int32_t Index);
  // The panel's picture callbacks.
  void BarImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index);
  void ExitImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index);
  // Loads the logo FileName and appends its entry; -1 (logged) when it cannot be shown.
  // Position is an AnchorOffsets code, Offset and Size percent of the design size.
  int32_t AddLogo(const std::u16string& FileName, int32_t Position, float Offset, float Size,
                  const TDrawImageParams& Params, TColorProfile* OutputProfile);
  // Builds the panel from Settings (CreateThirdSlide's last step).
  void CreateNavPanel(bool ExitWanted);
  // The entries of the panel (the bar and exit pictures) when Panel, else the others, in
  // index order in the drawer's current view; the logo at its anchored place in ShowSeen.
  void DrawPictures(T3DDrawer* Drawer, bool Panel);
  // The show's rectangle in the view (ViewSize) as the slides take it: centred, fitted, or
  // covering the view with Cover; (0, 0, 0, 0) when empty.
  TRect ShowRect() const;
  // Where the panel lays its pictures out, in view pixels: the whole view with WindowBottom,
  // else the show's rectangle within the view.
  TRect PanelArea() const;

  bool WindowBottom = true;
  TRect DesignRect{0, 0, 1920, 1080};
  TPoint ViewSize{0, 0};
  TRootItem* RootItem = nullptr;  // not owned
  // The show's overlay options, read once when the overlay is built (the option document
  // itself is not kept: the loader's thread reads it under the project lock).
  TOverlayOptions Settings;
  TRef<TNavPanel> NavPanel;
  TRect BarRect{0, 0, 0, 0};
  double Duration = 0;
  double Volume = 0;
  TRef<TMouseMoveDetector> MouseDetector;
  TNavBarBoolQuery OnIsPlaying;
  TNavBarDoubleEvent OnSeek;
  TNavBarDoubleEvent OnSetVolume;
  TNavBarNotifyEvent OnTogglePause;
  std::vector<TBmpData> Images;
  bool AutoHide = false;
  int32_t FadeOutTime = 1000;
  int32_t FadeInTime = 500;
  float PanelOpacity = 100;
  int32_t BarIndex = 999;
  int32_t ExitIndex = 999;
  int32_t LogoIndex = -1;
  TFileAccessor* FileAccessor = nullptr;  // not owned
  TRef<TImage> LogoImage;
  // The logo's placement (AnchorOffsets' anchors) and size in design pixels.
  TFloatPoint LogoAreaAnchor{0, 0}, LogoObjectAnchor{0, 0};
  TPoint LogoSize{0, 0};
  // The part of DesignRect the view shows, as the last frame found it: all of it unless a
  // covering show reaches past the view.
  TRect ShowSeen{0, 0, 1920, 1080};
  TRef<TSysBitmap> LogoLookup;
  TRef<TColorGradeWrapper> LogoGrade;
  std::vector<TRef<TVykDialog>> Dialogs;
  int64_t DialogFadeStart = 0;  // ms of the 64-bit tick count
  int64_t DialogFadeEnd = 0;
  bool DialogFadeRestart = false;
  bool DialogClosing = false;
  int32_t DialogFadeIndex = -1;
  float DialogFade = 0;
  bool Cover = false;
  bool PanelHidden = false;
  int64_t PanelFadeStart = 0;  // ms of the 64-bit tick count
  int64_t PanelFadeEnd = 0;
  bool HideNavigation = false;

 private:
  // Gives the panel its area in the view and loads its bar again (with the exit picture when
  // ExitWanted).
  void LayOutPanel(bool ExitWanted);
  // Bar or exit picture: fills entry Index (appended when -1) and records it in Own.
  void PanelImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index,
                         int32_t& Own);
};

// Builds the overlay of a show from its "Main" options (FileAccessor, Options and the
// section are required: assertion). NoNavigation suppresses the panel; OutputProfile may be
// nil; ProjectLock, when given, is held while the options are read (only here).
TRef<TThirdSlide> CreateThirdSlide(TFileAccessor* FileAccessor, TIniFile* Options, double Duration, double Volume,
                                   const TPoint& ViewSize, TNavBarBoolQuery OnIsPlaying, TNavBarDoubleEvent OnSeek,
                                   TNavBarDoubleEvent OnSetVolume, TNavBarNotifyEvent OnTogglePause,
                                   bool NoNavigation, TRootItem* RootItem, TColorProfile* OutputProfile,
                                   TCriticalSection* ProjectLock = nullptr);
