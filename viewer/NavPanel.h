#pragma once
// The navigation panel: loads a bar's skin from the show, makes the bar, connects it to the
// engine's playing callbacks, places the bar's picture (and the video bar's exit picture)
// in the view, carries mouse events into bar pixels and turns a clicked button into an action.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "imaging/CustomNavBar.h"
#include "imaging/Image.h"
#include "scene/DrawParams.h"
#include "show/FileAccessor.h"
#include "show/VykAction.h"

// The action of a mouse event the panel consumed without a command.
constexpr int32_t vatNavPanelEvent = 20;

// The overlay's image callback: the picture, its drawing parameters, where it goes, and the
// overlay's entry index (-1 the first time; the overlay fills it in).
using TNavPanelImageEvent =
    TMethod<void(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index)>;

// The navigation panel between the overlay and one navigation bar.
class TNavPanel : public TRefObject {
 public:
  TNavPanel();
  void Dispose() override;

  void SetArea(float AViewScale, const TFloatPoint& AAreaAnchor, const TFloatPoint& AObjectAnchor, const TRect& AArea);
  // (Re)creates the bar from the skin SkinName of the show; without a skin, or with a
  // faulty one (logged), the panel has no bar.
  void LoadBar(const std::u16string& SkinName, double ADuration, double Volume, bool UseVideoScale, bool ExitButton);
  void Update(double Time);
  // X, Y in view pixels; Action receives what the event produced (empty when nothing).
  void MouseDown(int32_t Button, int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction);
  void MouseMove(int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction);
  void MouseUp(int32_t Button, int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction);
  bool HitTest(int32_t X, int32_t Y) const;
  bool InExitZone(int32_t Y);

  // The bar's callbacks. The bar's picture is placed in Area (a video bar's at its pixel size,
  // a grid bar's at ViewScale percent of the area's height), made smaller where it would reach
  // past the area.
  void BarImageChanged(TCustomNavBar* Sender, const TRect& DirtyRect);
  void ExitImageChanged(TCustomNavBar* Sender, const TRect& Rect);
  void BarAction(TCustomNavBar* Sender, int32_t Index);
  void LoadSkinImage(TCustomNavBar* Sender, const std::u16string& FileName, TRef<TSysBitmap>& Bitmap);
  double GetDuration() { return Duration; }
  bool GetExitHover() { return InExit; }

  bool Pressed = false;
  TRef<TImage> BarImage, ExitImage;
  int32_t BarIndex = -1, ExitIndex = -1;
  TRef<TCustomNavBar> Bar;
  TRect BarRect{}, ExitRect{};
  float ViewScale = 10;
  TFloatPoint AreaAnchor{0, 0}, ObjectAnchor{0, 0};
  TRect Area{};
  bool LayoutValid = false;
  bool Hovered = false;
  bool InExit = false;
  TVykActionInfo Action;
  double Duration = 0;
  bool VideoStyle = false;
  TRef<TStringList> ButtonNames;
  bool ShowBackground = false;
  int32_t Hue = 0;
  TNavBarBoolQuery OnIsPlaying;
  TNavBarDoubleEvent OnSeek;
  TNavBarDoubleEvent OnSetVolume;
  TNavBarNotifyEvent OnTogglePause;
  TRef<TFileAccessor> FileAccessor;
  TNavPanelImageEvent OnBarImage, OnExitImage;

 private:
  // Runs one mouse event (Kind 1 press, 0 move, 2 release) when Acts, as the handlers share it.
  void RunMouse(bool Acts, int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind, TVykActionInfo& AAction);
};

// The skin name up to and including its last path delimiter ("/" when the name starts with
// "/", else "\\"); empty when the name has none.
std::u16string SkinFolder(const std::u16string& SkinName);
// Largest skin text the panel reads, in bytes.
constexpr int64_t NavSkinMaxTextSize = 1 << 20;
