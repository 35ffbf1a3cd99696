#include "objects/VykButton.h"

#include <algorithm>
#include <cmath>

#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/CaseFolding.h"
#include "objects/ProjectLockHold.h"
#include "objects/SlideProducer.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "show/FileAccessor.h"

namespace vykbutton_impl {

constexpr std::u16string_view CustomThemePrefix = u"CustomBtn:";
constexpr std::u16string_view FallbackButtonSet = u"Aqua";
constexpr int32_t CaptionScaleXRow = 4, CaptionScaleYRow = 5;

// V to the nearest integer within 0 .. the largest int32_t (0 for a value that is no number).
int32_t ButtonPixels(double V) {
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), 0.0, 2147483647.0));
}

// A finite value of Item, else Default.
float ButtonFloatKey(const TVykObjectProps* Node, std::u16string_view Key, float Default) {
  const double V = TIniItem::GetFloat(Node->FindItem(Key), Default);
  return std::isfinite(V) ? static_cast<float>(V) : Default;
}

}  // namespace vykbutton_impl

// ---- Overrides

void TVykButton::Dispose() {
  // The current image is one of them or the base's; either way the base releases it.
  PressedImage = nullptr;
  HoverImage = nullptr;
  NormalImage = nullptr;
  TVykImage::Dispose();
}

void TVykButton::UpdateLayout(bool Recursive) {
  LoadImage();
  PrepareShadow();
  // A button scales by the parent's height (Scale x PH / DH): fitting into the parent when it
  // is no wider than the parent's aspect and covering it otherwise, the fit scale is PH / DH
  // either way, so the button keeps its size in pixels whatever the parent's width.
  const TFloatPoint ParentSize = GetParentSize();
  const double DW = Size.X, DH = Size.Y;
  if (DH > 0 && ParentSize.Y > 0) FitMode = DW / DH <= ParentSize.X / ParentSize.Y ? 1 : 2;
  // The whole image is the frame.
  FrameRect = {0, 0, Size.X, Size.Y};
  FrameRectCopy = FrameRect;
  DrawnSize = Size;
  BorderOffset = {0, 0};
  TVykObject::UpdateLayout(false);

  // The mip level of the size on screen.
  if (Image && ScreenSize.X > 0 && ScreenSize.Y > 0) MipLevel = ScreenMipLevel(Image->Params().Size);
  if (Recursive)
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->UpdateLayout(true);
}

void TVykButton::LoadProps(TVykObjectProps* Node) {
  using namespace vykbutton_impl;
  DropImage();
  Changed = true;
  if (!Node) return;
  SetTheme(TIniItem::GetString(Node->FindItem(u"Theme")));
  SetBtnOpacity(ButtonFloatKey(Node, u"BtnOpacity", 100));
  SetHue(TIniItem::GetInt(Node->FindItem(u"Hue"), 0));
  SetSaturation(TIniItem::GetInt(Node->FindItem(u"Saturation"), 0));
  SetLightness(TIniItem::GetInt(Node->FindItem(u"Lightness"), 0));
  TVykImage::LoadProps(Node);
  SetBtnMinWidth(ButtonFloatKey(Node, u"BtnMinWidth", BtnMinWidth));
  SetBtnOffsetX(ButtonFloatKey(Node, u"BtnOffsetX", 100));
  // A button has no crop or border of its own: its image is the whole frame.
  SetBorderParams(DefaultBorderParams);
  FrameParams = DefaultBorderParams;
}

void TVykButton::Animate(double ATime, bool Recursive) {
  Time = ATime;
  TVykImage::Animate(ATime, Recursive);
}

void TVykButton::SetDefaults(bool Flag) {
  TVykImage::SetDefaults(Flag);
  ButtonState = bsNormal;
  BtnOpacity = 100;
}

void TVykButton::Preload(T3DDrawer* Drawer) {
  const uint8_t Shown = ButtonState;
  // Hover and pressed first: a state image is kept once chosen.
  for (uint8_t State : {bsHover, bsPressed}) {
    ButtonState = State;
    StylesChanged = true;
    LoadImage();
    (State == bsHover ? HoverImage : PressedImage) = Image;
    if (Image && Drawer && Drawer->IsDeviceReady()) {
      TDrawImageParams P = DefaultImageParams;
      GetDrawParams(P, Drawer);
      Drawer->PreloadImage(Image.Get(), P);
    }
  }
  ButtonState = bsNormal;
  StylesChanged = true;
  TVykImage::Preload(Drawer);
  NormalImage = Image;
  if (Shown != bsNormal) SetButtonState(Shown);
}

void TVykButton::LoadImage() {
  UpdateButtonWidth();
  if (NoButtonSet) {
    // Nothing to make an image of: the caption is drawn alone, and without an image the button
    // takes the size its caption fills at its share of the height.
    if (!Image) SizeForCaption();
    StylesChanged = false;
    return;
  }
  if (Image && !StylesChanged) return;
  TRef<TImage> Chosen = ButtonState == bsHover     ? HoverImage
                        : ButtonState == bsPressed ? PressedImage
                        : ButtonState == bsNormal  ? NormalImage
                                                   : nullptr;
  if (!Chosen) {
    TVykSlideHost* Host = GetHost();
    if (!Host || !Host->FileAccessor) return;
    const std::u16string Name =
        TVykSlideHost::BuildButtonImageName(Theme, ButtonState, ButtonWidth, Hue, Saturation, Lightness);
    SetRequestName(Name);
    Chosen = GetImage(Host->FileAccessor, Name);
    PreviousImage = nullptr;
    ShadowDirty = true;
  }
  Changed = true;
  if (!Chosen) return;
  Image = std::move(Chosen);
  PixelStore = ShareRef(Image->Store());
  const TPoint S = Image->Params().Size;
  SetSize({static_cast<float>(S.X), static_cast<float>(S.Y)});
  StylesChanged = false;
}

float TVykButton::GetContentOpacity() { return GetOpacity() * BtnOpacity / 100.0f; }

float TVykButton::ShadowBlurFactor() {
  return static_cast<float>(Size.Y * std::ldexp(1.0, -std::clamp(MipLevel, 0, 30)) / 400.0 * 1.1);
}

float TVykButton::ShadowDistanceScale() { return Size.Y * 3; }

// ---- Setters

void TVykButton::SetTheme(const std::u16string& Name) {
  if (SameTextFolded(Name, Theme)) return;
  Theme = Name;
  ApplyTheme();
}

void TVykButton::SetButtonState(uint8_t State) {
  if (ButtonState == State) return;
  ButtonState = State;
  StylesChanged = true;
  ChildChanged = true;
  LoadImage();
}

void TVykButton::SetBtnOpacity(float Value) {
  if (BtnOpacity == Value) return;
  BtnOpacity = Value;
  Changed = true;
}

void TVykButton::SetBtnOffsetX(float Value) {
  if (BtnOffsetX == Value) return;
  BtnOffsetX = Value;
  Changed = true;
}

void TVykButton::SetBtnMinWidth(float Value) {
  if (BtnMinWidth == Value) return;
  BtnMinWidth = Value;
  Changed = true;
}

void TVykButton::SetHue(int32_t Value) {
  if (Hue == Value) return;
  Hue = Value;
  StylesChanged = true;
  Changed = true;
}

void TVykButton::SetSaturation(int32_t Value) {
  if (Saturation == Value) return;
  Saturation = Value;
  StylesChanged = true;
  Changed = true;
}

void TVykButton::SetLightness(int32_t Value) {
  if (Lightness == Value) return;
  Lightness = Value;
  StylesChanged = true;
  Changed = true;
}

// ---- Theme, caption and width

void TVykButton::ApplyTheme() {
  using namespace vykbutton_impl;
  TVykSlideHost* Host = GetHost();
  if (!Host) return;
  TRef<TButtonProducer> Producer;
  if (Theme.starts_with(CustomThemePrefix)) {
    Producer = Host->GetButtonProducer(Theme);
    if (!Producer) return;
    Producer->LoadTheme(Theme.substr(CustomThemePrefix.size()), Host->FileAccessor);
  } else {
    if (!Host->FileAccessor) return;
    const std::u16string Delimiter(1, PathDelimiterOf(Host->ButtonsPath));
    auto OpenSet = [&](const std::u16string& Name) {
      return Host->FileAccessor->OpenStream(Host->ButtonsPath + Name + Delimiter + u"btn.ini");
    };
    TRef<TStream> Stream = OpenSet(Theme);
    if (!Stream) {
      // A missing file, not a value of the show: said each time, since it may come back.
      GetLog()->Log(u"Button set \"" + Theme + u"\" not found; \"" + std::u16string(FallbackButtonSet) +
                    u"\" is used");
      Theme = FallbackButtonSet;
      Stream = OpenSet(Theme);
      if (!Stream) {
        GetLog()->Log(u"Button set \"" + Theme + u"\" not found either; the button keeps its look");
        NoButtonSet = true;
        return;
      }
    }
    Producer = Host->GetButtonProducer(Theme);
    if (!Producer) return;
    Producer->LoadFromIni(Stream.Get(), Theme);
  }
  NoButtonSet = false;
  ButtonWidth = Producer->Ini.NormalWidth;
  ButtonHeight = Producer->Ini.NormalHeight;
  SetFiltering(static_cast<TFilteringMode>(std::min<uint8_t>(Producer->Ini.Filtering, fm_Default)));
  if (!Image) {
    BtnOffsetX = 100;
    BtnMinWidth = Producer->Ini.BtnMinWidth;
  }
  ApplyThemeToCaption(*Producer);
  StylesChanged = true;
  Changed = true;
  DropImage();
}

void TVykButton::ApplyThemeToCaption(TButtonProducer& Producer) {
  TVykText* C = GetCaption();
  if (!C) return;
  if (!Image) SetCaptionScale(100 - Producer.Ini.BtnOffset);
  C->SetTextColor(Producer.Ini.TextColor);
  C->SetTextColorHover(Producer.Ini.TextColor);
  C->SetTextColorClick(Producer.Ini.TextColor);
  C->UpdateDisplayColors();
}

void TVykButton::Reload(TVykObjectProps* Node, bool Flag) {
  TVykImage::Reload(Node, Flag);
  // Only a producer the theme loaded: a set that was not found has none, and its caption keeps
  // its own look.
  TVykSlideHost* Host = GetHost();
  if (!Host || !Host->ButtonProducerHost) return;
  if (TRef<TButtonProducer> Producer = Host->ButtonProducerHost->Find(Theme)) ApplyThemeToCaption(*Producer);
}

void TVykButton::SetCaptionScale(float Scale) {
  using namespace vykbutton_impl;
  TVykText* C = GetCaption();
  if (!C || !C->Props || C->Props->KeyFrames.Count != 1) return;
  TProjectLockHold Hold(this);
  TVykKeyFrame* K = C->Props->KeyFrames.GetItem(0);
  float Current = 0;
  const bool Has = TVykKeyFrame::GetFieldValue(K, CaptionScaleXRow, Current);
  if (!Has || Current != Scale) {
    K->SetFieldValue(CaptionScaleXRow, Scale);
    K->SetFieldValue(CaptionScaleYRow, Scale);
    C->Props->EvaluateAt(Time - C->GetSlideTime(0), false);
    C->Changed = true;
  }
}

void TVykButton::UpdateButtonWidth() {
  using namespace vykbutton_impl;
  TVykText* C = GetCaption();
  const int32_t H = ButtonHeight;
  if (!C || H <= 0) return;
  const TFloatPoint M = C->Image ? C->MeasuredSize : C->MeasureText();
  const double A = M.Y > 0 && std::isfinite(M.X / M.Y) ? M.X / M.Y : 0.0;
  double T = 0;
  if (C->Props && C->Props->KeyFrames.Count > 0) {
    // Laid out on every frame, the button reads the caption's scale from the project, under
    // its lock. The loader holds that lock while it makes a slide (opening its videos, say),
    // which takes a while on a busy machine: once read, a frame goes on with the scale it read
    // last rather than stand still for it, and reads it again on the next frame that finds
    // the lock free.
    if (TProjectLockHold Hold(this, std::isnan(CaptionScaleRead)); Hold.Held()) {
      float ScaleX = 100;
      TVykKeyFrame::GetFieldValue(C->Props->KeyFrames.GetItem(0), CaptionScaleXRow, ScaleX);
      CaptionScaleRead = ScaleX;
    }
    T = 100 - CaptionScaleRead;
  }
  const int32_t W1 = ButtonPixels(H * static_cast<double>(BtnMinWidth) / 100);
  const int32_t W2 =
      ButtonPixels(H * static_cast<double>(BtnOffsetX) / 100 + (H - ButtonPixels(H * T / 100)) * A);
  const int32_t Wanted = std::max({H, W1, W2});
  // A width from a show's percentages or a long caption never exceeds what a slide can show.
  ButtonWidth = std::min(Wanted, MaxSlidePixels);
  if (Wanted > MaxSlidePixels && Wanted != WidthCutLogged) {
    WidthCutLogged = Wanted;
    GetLog()->LogOnce(u"Button \"" + ObjectKey.ToUnicode() + u"\": a width of " + IntToStr(Wanted) +
                      u" pixels cut to " + IntToStr(MaxSlidePixels));
  }
  if (Image && ButtonWidth != Image->Params().Size.X) StylesChanged = true;
}

void TVykButton::SizeForCaption() {
  using namespace vykbutton_impl;
  TVykText* C = GetCaption();
  if (!C) return;
  const TFloatPoint M = C->Image ? C->MeasuredSize : C->MeasureText();
  float Share = 100;
  if (C->Props && C->Props->KeyFrames.Count > 0) {
    TProjectLockHold Hold(this);
    TVykKeyFrame::GetFieldValue(C->Props->KeyFrames.GetItem(0), CaptionScaleYRow, Share);
  }
  if (!(Share > 0) || !std::isfinite(Share)) Share = 100;
  if (!(M.X > 0) || !(M.Y > 0)) return;
  const double K = 100.0 / Share;
  const TFloatPoint Want{static_cast<float>(std::min(M.X * K, double{MaxSlidePixels})),
                         static_cast<float>(std::min(M.Y * K, double{MaxSlidePixels}))};
  if (!SameFloatPoint(Want, Size)) SetSize(Want);
}

TVykText* TVykButton::GetCaption() const { return Caption; }
