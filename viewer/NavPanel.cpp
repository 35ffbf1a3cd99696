/*
 * Connects a navigation bar to the show: it loads the skin, places the bar's bitmaps in the show
 * area and turns mouse input into actions. SetArea comes before LoadBar, which sizes the bar from
 * Area, and image changes are ignored until the layout is valid. The bar answers through events
 * while LoadBar or RunMouse is still running. BarAction leaves its result in Action, which
 * RunMouse clears beforehand and copies to the caller afterwards.
 */
#include "viewer/NavPanel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "appframe/DrawRect.h"
#include "appframe/Screen.h"
#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Stream.h"
#include "imaging/ImageLoaders.h"
#include "imaging/PixelFormat.h"
#include "viewer/Anchors.h"
#include "viewer/BarRects.h"
#include "viewer/NavSkin.h"

namespace {

// Rounded to the nearest integer and kept inside Int32: sizes come from show values (NaN: 0).
int32_t PanelRound(double V) {
  // NaN is the one value unequal to itself. It would pass through clamp, and converting it to an
  // integer is undefined.
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

// The action types of the grid bar's action names.
struct TPanelActionRow {
  std::u16string_view Name;
  int32_t Type;
};
constexpr TPanelActionRow PanelActions[] = {{u"home", vatGotoSlide}, {u"forward", vatNextSlide},
                                            {u"backward", vatPrevSlide}, {u"print", vatPrint},
                                            {u"pause", vatPause},       {u"help", vatHelp},
                                            {u"exit", vatExit}};

// W x H made smaller, its shape kept, where it is wider or taller than Area (a bar sized by
// the height of a portrait screen would reach past its sides).
TPoint PanelFitInside(int32_t W, int32_t H, const TRect& Area) {
  const double AW = static_cast<double>(Area.Right) - Area.Left, AH = static_cast<double>(Area.Bottom) - Area.Top;
  // With an empty size or area there is no usable ratio, so the size is returned as it is.
  if (W <= 0 || H <= 0 || !(AW > 0) || !(AH > 0) || (W <= AW && H <= AH)) return {W, H};
  // The tighter side decides: 1600 x 200 in an area of 800 x 600 gives min(0.5, 3) = 0.5, so 800 x
  // 100. A very thin side is kept at 1 pixel or more.
  const double K = std::min(AW / W, AH / H);
  return {std::max(1, PanelRound(W * K)), std::max(1, PanelRound(H * K))};
}

}  // namespace

// A name starting with a slash is split at slashes, others at backslashes. The delimiter stays:
// "/skins/bar/a.ini" gives "/skins/bar/". A name without one gives an empty folder.
std::u16string SkinFolder(const std::u16string& SkinName) {
  const char16_t Delimiter = !SkinName.empty() && SkinName[0] == u'/' ? u'/' : u'\\';
  const std::size_t P = SkinName.rfind(Delimiter);
  return P == std::u16string::npos ? std::u16string() : SkinName.substr(0, P + 1);
}

TNavPanel::TNavPanel() : ButtonNames(new TStringList) {}

void TNavPanel::Dispose() {
  BarImage = nullptr;
  ExitImage = nullptr;
  Bar = nullptr;
  ButtonNames = nullptr;
  FileAccessor = nullptr;
  TRefObject::Dispose();
}

// Only stores the values; the rectangles are worked out when the bar next reports a changed image.
void TNavPanel::SetArea(float AViewScale, const TFloatPoint& AAreaAnchor, const TFloatPoint& AObjectAnchor,
                        const TRect& AArea) {
  ViewScale = AViewScale;
  AreaAnchor = AAreaAnchor;
  ObjectAnchor = AObjectAnchor;
  Area = AArea;
  LayoutValid = true;
}

// A skin that is missing, too large or malformed is logged and leaves the panel without a bar; the
// other methods check for that.
void TNavPanel::LoadBar(const std::u16string& SkinName, double ADuration, double Volume, bool UseVideoScale,
                        bool ExitButton) {
  // The wrappers show the old bar's bitmaps without owning them: they go first.
  BarImage = nullptr;
  ExitImage = nullptr;
  Bar = nullptr;
  Duration = ADuration;
  VYK_ASSERT(FileAccessor, "TNavPanel.LoadBar: no file accessor");
  TRef<TStream> Stream;
  try {
    Stream = FileAccessor->OpenStream(SkinName);
  } catch (const std::exception&) {
    Stream = nullptr;
  }
  if (!Stream) {
    GetLog()->Log(u"Navigation bar skin not found: " + SkinName);
    return;
  }
  TRef<TIniFile> Ini(new TIniFile);
  try {
    // Checked before parsing, so an oversized skin is never read into the ini file object.
    if (Stream->GetSize() > NavSkinMaxTextSize) {
      GetLog()->Log(u"Navigation bar skin too large: " + SkinName);
      return;
    }
    Ini->LoadFromStream(Stream.Get());
  } catch (const std::exception&) {
    GetLog()->Log(u"Navigation bar skin cannot be read: " + SkinName);
    return;
  }
  VideoStyle = Ini->ReadBool(NavSkinKeys::Common, NavSkinKeys::VideoStyle, false);
  if (!CreateNavBar) return;
  TRef<TCustomNavBar> NewBar = CreateNavBar(VideoStyle ? u"video" : u"");
  if (!NewBar) return;
  TCustomNavBar& B = *NewBar;
  // The exit button needs both the caller's wish and a video style skin; otherwise its two events
  // stay unset, and InExitZone reports false.
  const bool WithExit = ExitButton && VideoStyle;
  // The events must be set before loading: LoadSkin already requests pictures through OnLoadImage,
  // and SetItems can report a finished image.
  B.OnImageChanged = MakeMethod<&TNavPanel::BarImageChanged>(this);
  B.OnExitImageChanged = WithExit ? MakeMethod<&TNavPanel::ExitImageChanged>(this) : TNavBarRectEvent();
  B.OnLoadImage = MakeMethod<&TNavPanel::LoadSkinImage>(this);
  B.OnAction = MakeMethod<&TNavPanel::BarAction>(this);
  B.OnIsPlaying = OnIsPlaying;
  B.OnSeek = OnSeek;
  B.OnSetVolume = OnSetVolume;
  B.OnTogglePause = OnTogglePause;
  B.OnGetDuration = MakeMethod<&TNavPanel::GetDuration>(this);
  B.OnGetExitHover = WithExit ? MakeMethod<&TNavPanel::GetExitHover>(this) : TNavBarBoolQuery();
  B.ShowBackground = ShowBackground;
  B.Hue = Hue;
  Bar = NewBar;
  try {
    B.LoadSkin(Ini.Get(), SkinFolder(SkinName));
    B.SetWidth(Area.Right - Area.Left);
    // ViewScale is a percentage: an area 1080 high at 10 gives a height of 108. The other branch
    // follows the screen density, so 144 pixels per inch gives 1.5.
    if (UseVideoScale) B.SetHeight(PanelRound((Area.Bottom - Area.Top) * static_cast<double>(ViewScale) * 0.01));
    else B.SetScale(GetScreen()->PixelsPerInch().Y / 96.0);
    std::vector<int32_t> Indices;
    for (int32_t I = 0; I < ButtonNames->GetCount(); ++I) {
      const int32_t Index = B.Actions->IndexOf(ButtonNames->Get(I));
      // Names for which the skin has no action are dropped, and the rest keep the order of
      // ButtonNames.
      if (Index >= 0) Indices.push_back(Index);
    }
    B.SetItems(Indices, static_cast<int32_t>(Indices.size()));
    B.Update(0);
    B.SetVolume(Volume);
  } catch (const ENavSkinTooLarge& E) {
    GetLog()->Log(E.Message() + SkinName);
    // As at the start, the image wrappers go before the bar whose bitmaps they show.
    BarImage = nullptr;
    ExitImage = nullptr;
    Bar = nullptr;
  } catch (const ENavSkinError& E) {
    GetLog()->Log(E.Message());
    BarImage = nullptr;
    ExitImage = nullptr;
    Bar = nullptr;
  }
}

void TNavPanel::Update(double Time) {
  if (Bar) Bar->Update(Time);
}

bool TNavPanel::HitTest(int32_t X, int32_t Y) const {
  // ExitRect may still hold the place of an earlier video style bar, so it counts only in that
  // style.
  return BarRectHolds(BarRect, X, Y) || (VideoStyle && BarRectHolds(ExitRect, X, Y));
}

bool TNavPanel::InExitZone(int32_t Y) {
  // The upper half of the area belongs to the exit button: in an area from 0 to 1080, Y = 539 is
  // inside and 540 is not.
  InExit = Bar && Bar->OnGetExitHover && (Area.Top + Area.Bottom) / 2.0 > Y;
  return InExit;
}

// When Acts is false the bar is not told, and only Hovered is refreshed. Otherwise the point goes
// to the exit image or the bar image, and the handlers fill Action during the call.
void TNavPanel::RunMouse(bool Acts, int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind,
                         TVykActionInfo& AAction) {
  Action = TVykActionInfo{};
  if (!Acts) {
    Hovered = HitTest(X, Y);
    AAction = Action;
    return;
  }
  if (Bar) {
    TSysBitmap* Target = nullptr;
    TRect Rect{};
    if (InExitZone(Y) && Bar->ExitImage && !DrawRectEmpty(ExitRect)) {
      Target = Bar->ExitImage.Get();
      Rect = ExitRect;
    } else if (Bar->Image && !DrawRectEmpty(BarRect)) {
      Target = Bar->Image.Get();
      Rect = BarRect;
    }
    if (Target) {
      // Scales from the displayed rectangle to the bitmap: for a bitmap 800 wide shown 400 wide
      // from 100, X = 300 gives 800 * 200 / 400 = 400. The empty-rectangle tests above keep the
      // divisors from being zero.
      const int32_t BX = PanelRound(static_cast<double>(Target->Width()) * (X - Rect.Left) / (Rect.Right - Rect.Left));
      const int32_t BY = PanelRound(static_cast<double>(Target->Height()) * (Y - Rect.Top) / (Rect.Bottom - Rect.Top));
      // Holds the bar until MouseEvent returns, even if a handler replaces Bar meanwhile.
      TRef<TCustomNavBar> Keep = Bar;
      Keep->MouseEvent(Kind == 0 ? 1 : Button, Shift, BX, BY, Kind);
    }
  }
  Hovered = HitTest(X, Y);
  // A hit on the panel that triggers no button is still reported, so the caller can tell it from a
  // hit elsewhere.
  if (Hovered && Action.Type == vatNone) Action.Type = vatNavPanelEvent;
  AAction = Action;
}

void TNavPanel::MouseDown(int32_t Button, int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction) {
  const bool Acts = Button == 1 && (HitTest(X, Y) || Hovered);
  if (Acts) Pressed = true;
  RunMouse(Acts, Button, Shift, X, Y, 1, AAction);
}

void TNavPanel::MouseMove(int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction) {
  // Hovered lets the first move outside reach the bar, which then resets its buttons; Pressed
  // keeps a drag going beyond the edges.
  RunMouse(HitTest(X, Y) || Hovered || Pressed, 1, Shift, X, Y, 0, AAction);
}

void TNavPanel::MouseUp(int32_t Button, int32_t Shift, int32_t X, int32_t Y, TVykActionInfo& AAction) {
  // A release outside must still reach the bar after a press, or it would go on treating the
  // button as held.
  const bool Acts = Button == 1 && (HitTest(X, Y) || Hovered || Pressed);
  if (Acts) Pressed = false;
  RunMouse(Acts, Button, Shift, X, Y, 2, AAction);
}

void TNavPanel::BarImageChanged(TCustomNavBar* Sender, const TRect&) {
  if (!OnBarImage || !LayoutValid || !Sender->Image) return;
  const int32_t W = Sender->Image->Width(), H = Sender->Image->Height();
  if (VideoStyle) {
    const TPoint S = PanelFitInside(W, H, Area);
    // The video style bar sits at the lower left at its bitmap's own size, reduced only if it does
    // not fit.
    BarRect = AnchoredRect(TFloatPoint{0, 100}, TFloatPoint{0, 100}, Area, S.X, S.Y);
  } else {
    const int32_t Height = PanelRound((Area.Bottom - Area.Top) * static_cast<double>(ViewScale) / 100);
    // The width keeps the bitmap's shape: an area 1000 high at scale 5 gives a height of 50, and a
    // 600 x 60 bitmap then gives a width of 500.
    const int32_t Width = H > 0 ? PanelRound(static_cast<double>(Height) * W / H) : 0;
    const TPoint S = PanelFitInside(Width, Height, Area);
    BarRect = AnchoredRect(AreaAnchor, ObjectAnchor, Area, S.X, S.Y);
  }
  // A new wrapper is made for each change. Without the hook, OnBarImage receives null together
  // with the rectangle.
  BarImage = ImageFromBitmapHook ? ImageFromBitmapHook(Sender->Image.Get(), false, u"NavBar") : nullptr;
  OnBarImage(BarImage.Get(), DefaultImageParams, BarRect, BarIndex);
}

void TNavPanel::ExitImageChanged(TCustomNavBar* Sender, const TRect&) {
  if (!OnExitImage || !LayoutValid || !Sender->ExitImage) return;
  const int32_t W = Sender->ExitImage->Width(), H = Sender->ExitImage->Height();
  // Placed in the upper right corner, one bitmap pixel to one area unit.
  ExitRect = TRect{Area.Right - W, Area.Top, Area.Right, Area.Top + H};
  ExitImage = ImageFromBitmapHook ? ImageFromBitmapHook(Sender->ExitImage.Get(), false, u"NavBarExit") : nullptr;
  OnExitImage(ExitImage.Get(), DefaultImageParams, ExitRect, ExitIndex);
}

// In video style, -1 means pause and -2 means exit. Other values are slot numbers, followed
// through Items to an action name and then to its type. A name missing from the table leaves
// Action as RunMouse cleared it.
void TNavPanel::BarAction(TCustomNavBar* Sender, int32_t Index) {
  if (VideoStyle && Index == -1) {
    SetActionInfo(Action, vatPause, 0, u"");
    return;
  }
  if (VideoStyle && Index == -2) {
    SetActionInfo(Action, vatExit, 0, u"");
    return;
  }
  if (Index < 0 || Index >= static_cast<int32_t>(Sender->Items.size())) return;
  const std::u16string Name = StrLower(Sender->Actions->Get(Sender->Items[static_cast<std::size_t>(Index)]));
  for (const TPanelActionRow& Row : PanelActions)
    if (Row.Name == Name) {
      SetActionInfo(Action, Row.Type, 0, u"");
      return;
    }
}

// Each failure is logged and leaves Bitmap null, which the grid bar's cache accepts as a picture
// with nothing to paint.
void TNavPanel::LoadSkinImage(TCustomNavBar*, const std::u16string& FileName, TRef<TSysBitmap>& Bitmap) {
  VYK_ASSERT(FileAccessor, "TNavPanel.LoadSkinImage: no file accessor");
  Bitmap = nullptr;
  try {
    TRef<TStream> Stream = FileAccessor->OpenStream(FileName);
    if (!Stream) {
      GetLog()->Log(u"Navigation bar picture not found: " + FileName);
      return;
    }
    TRef<TImage> Picture = LoadImage(Stream.Get(), FileName);
    TBitmap* Level0 = Picture ? Picture->GetBitmap() : nullptr;
    if (!Level0 || Level0->Width() < 1 || Level0->Height() < 1) {
      GetLog()->Log(u"Navigation bar picture cannot be read: " + FileName);
      return;
    }
    // Copied into a 32-bit bitmap because the grid bar's cache rejects other pixel sizes. The copy
    // also outlives the decoded picture, which is released on return.
    TRef<TSysBitmap> Copy = CreateDirectSysBitmap(Level0->Width(), Level0->Height(), PixelFormatA8R8G8B8);
    Copy->AssignFrom(*Level0);
    Bitmap = std::move(Copy);
  } catch (const std::exception&) {
    GetLog()->Log(u"Navigation bar picture cannot be read: " + FileName);
    Bitmap = nullptr;
  }
}
