/*
 * Fetches a picture through the slide host's file accessor, works out its frame and draws it over
 * its shadow and border. A layout pass loads the picture first, since its pixel size gives the
 * object's Size, then brings the shadow up to date, lets the base lay the object out and picks the
 * mip level. Setters that change which pixels are requested drop the image, and the next load asks
 * for it again; the frame and the shadow are then rebuilt from the new picture. Sprite sheets and
 * transition buffers take branches of their own, because a sheet shows one cell and a buffer takes
 * its size from the slide.
 */
#include "objects/VykImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/ColorProfile.h"
#include "imaging/CustomNavBar.h"
#include "imaging/PixelFormat.h"
#include "objects/ImageRequestName.h"
#include "objects/ProfileLookup.h"
#include "objects/SheetAnimation.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/Drawer3D.h"
#include "show/FileAccessor.h"
#include "show/PlaceholderImage.h"

namespace vykimage_impl {

constexpr std::u16string_view FilteringNames[] = {u"Nearest", u"Bilinear", u"Default"};

// V to the nearest integer (halves to even), within the range of an int32_t.
int32_t NearestInt(double V) {
  // NaN is the one value that differs from itself. std::clamp would let it through, and casting it
  // to an integer is undefined, so it becomes 0.
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

TFloatRect ScaledRect(const TFloatRect& R, double K) {
  return {static_cast<float>(R.Left * K), static_cast<float>(R.Top * K), static_cast<float>(R.Right * K),
          static_cast<float>(R.Bottom * K)};
}

T3DPoint ScaledAxis(const T3DPoint& A, double K) {
  return {static_cast<float>(A.X * K), static_cast<float>(A.Y * K), static_cast<float>(A.Z * K)};
}

}  // namespace vykimage_impl

TBorderParams ReadBorderKeys(const TVykObjectProps* Node) {
  TBorderParams B = DefaultBorderParams;
  B.EnableBorder = TIniItem::GetBool(Node->FindItem(u"EnableBorder"), false);
  B.EnableCrop = TIniItem::GetBool(Node->FindItem(u"EnableCrop"), false);
  B.EnableAspect = TIniItem::GetBool(Node->FindItem(u"EnableAspect"), false);
  const double Width = TIniItem::GetFloat(Node->FindItem(u"BorderWidth"), 1.5);
  // An infinite or NaN width would spread into every size computed from the frame, so it falls
  // back to the same 1.5 that a missing key gives.
  B.BorderWidth = std::isfinite(Width) ? static_cast<float>(Width) : 1.5f;
  B.BorderColor = ParseColorValue(Node->FindItem(u"BorderColor"), 0xFFFFFFFFu);
  const TFloat4 Crop = ParseFloat4(Node->FindItem(u"CropRect"), TFloat4{0, 0, 0, 0});
  B.CropRect = {Crop[0], Crop[1], Crop[2], Crop[3]};
  const double Aspect = TIniItem::GetFloat(Node->FindItem(u"Aspect"), 0);
  B.Aspect = std::isfinite(Aspect) ? static_cast<float>(Aspect) : 0.0f;
  B.AspectSize = 100;
  B.AspectOffset = {0, 0};
  return B;
}

// ---- Overrides

void TVykImage::Dispose() {
  Shadow = nullptr;
  ProfileLookup = nullptr;
  PreviousImage = nullptr;
  Image = nullptr;
  PixelStore = nullptr;
  TVykObject::Dispose();
}

// A sheet whose time has moved on to another cell counts as changed even when no setter ran.
// CommitState records the cell this compares with.
bool TVykImage::IsChanged() { return TVykObject::IsChanged() || CurrentFrame() != CommittedFrame; }

void TVykImage::UpdateLayout(bool Recursive) {
  LoadImage();
  // MipLevel is set at the end of the layout, so the shadow made here uses the level of the pass
  // before; a later pass compares the new level through Matches.
  PrepareShadow();
  // A transition buffer is as large as the slide.
  if (ReplaceWithEffectBuffer != 0) {
    // Read again on each layout, because LoadImage returns at once while an image is held and
    // would miss a change in the slide's size.
    const TPoint S = GetImageSize();
    Size = {static_cast<float>(S.X), static_cast<float>(S.Y)};
    RecomputeFrame();
  }
  TVykObject::UpdateLayout(Recursive);

  // The mip level the estimated size on screen needs.
  if (!(ScreenSize.X > 0 && ScreenSize.Y > 0)) return;
  const TPoint FrameSize{vykimage_impl::NearestInt(FloatRectWidth(FrameRect)),
                         vykimage_impl::NearestInt(FloatRectHeight(FrameRect))};
  // A sheet passes an empty size, which leaves ScreenMipLevel at 0 unless MinMipLevel raises it.
  MipLevel = ScreenMipLevel(IsSheet() ? TPoint{0, 0} : FrameSize);
}

// Finds the level for a picture shown at ScreenSize times the size factor, each side at least one
// pixel. With a ScreenSize of 300.4 by 200 and a factor of 2, MipLevelForSize is asked about 601
// by 400.
int32_t TVykImage::ScreenMipLevel(TPoint PictureSize) {
  int32_t Level = 0;
  if (PictureSize.X > 0 && PictureSize.Y > 0) {
    const double Factor = GetHost() ? GetHost()->SizeFactor : HostSizeFactor;
    const double C = std::max(std::nearbyint(ScreenSize.X * Factor), 1.0);
    const double E = std::max(std::nearbyint(ScreenSize.Y * Factor), 1.0);
    constexpr double Largest = 2147483647.0;
    // Guards the casts: a side too large for int32_t, or NaN, fails the comparison and the level
    // stays 0.
    if (C < Largest && E < Largest) Level = MipLevelForSize(PictureSize, static_cast<int32_t>(C), static_cast<int32_t>(E));
  }
  // Higher levels are smaller pictures, so this floor, set by Preload, keeps later layouts from
  // choosing a finer level than the preloaded one. The default of -1 sets no floor.
  if (MinMipLevel > 0) Level = std::max(Level, MinMipLevel);
  return Level;
}

void TVykImage::DrawContent(T3DDrawer* Drawer) {
  // Tests GetOpacity rather than GetContentOpacity, which answers 100 inside an opacity group and
  // would let a fully transparent object through.
  if (GetOpacity() == 0 || !Image || !Drawer) return;
  if (IsSheet() && !SheetFits()) return;
  const bool Sheet = IsSheet();
  // How far the picture is stretched from DrawnSize to Size: 200 over 100 gives 2, and the
  // picture's axis doubles. Shadow and border keep the unstretched axes, as they are measured in
  // the object's own pixels. A sheet is not stretched, and a zero DrawnSize counts as no stretch.
  const double EX = !Sheet && DrawnSize.X != 0 ? Size.X / DrawnSize.X : 1.0;
  const double EY = !Sheet && DrawnSize.Y != 0 ? Size.Y / DrawnSize.Y : 1.0;
  const T3DPoint AxisX = vykimage_impl::ScaledAxis(Placement.AxisX, EX);
  const T3DPoint AxisY = vykimage_impl::ScaledAxis(Placement.AxisY, EY);
  // Shadow and border lie under the picture, in the object's own pixels. Inside an opacity
  // group the group fades them with the picture.
  const TFloatPoint ContentAnchor{-ContentOrigin.X, -ContentOrigin.Y};
  if (ShadowEnable && Shadow) {
    Shadow->DistanceScale = ShadowDistanceScale();
    // Both opacities are percentages: content at 80 with a ShadowOpacity of 50 draws the shadow at
    // 40.
    Shadow->Draw(Drawer, Placement.Origin, ContentAnchor, Placement.AxisX, Placement.AxisY, ShadowDistance, ShadowAngle,
                 GetContentOpacity() * ShadowOpacity / 100, ShadowColorOut);
  }

  TDrawImageParams P = DefaultImageParams;
  GetDrawParams(P, Drawer);
  TFloatPoint Anchor;
  if (Sheet) {
    const TPoint S = Image->Params().Size;
    P.Crop = SheetFrameSource(S.X, S.Y, Animation.Columns, Animation.Rows, CurrentFrame());
    // The cell's own corner goes into the anchor, so each cell lands on the same spot: a cell
    // starting at 200 in the sheet is anchored 200 further along than one starting at 0.
    Anchor = {P.Crop.Left - ContentOrigin.X, P.Crop.Top - ContentOrigin.Y};
  } else {
    P.Crop = FrameRect;
    if (BorderParams.EnableBorder)
      Drawer->DrawBorder(Placement, ContentAnchor, BorderOffset, Size, BorderDrawColor, GetContentOpacity(),
                         Antialiased);
    // The axes already carry EX and EY, so lengths in object pixels are divided by them first.
    // With an origin of 100, a border of 10 and EX 2, the anchor moves by 55 picture pixels, which
    // the axis turns back into 110.
    Anchor = {static_cast<float>(FrameRect.Left - (ContentOrigin.X + BorderOffset.X) / EX),
              static_cast<float>(FrameRect.Top - (ContentOrigin.Y + BorderOffset.Y) / EY)};
  }
  Drawer->DrawImage(Image.Get(), Placement.Origin, Anchor, AxisX, AxisY, P);
}

TSysBitmap* TVykImage::GetProfileLookup() { return ProfileLookup.Get(); }

void TVykImage::LoadProps(TVykObjectProps* Node) {
  using namespace vykimage_impl;
  if (!Node) return;
  SetAntialiased(TIniItem::GetBool(Node->FindItem(u"Antialiased"), true));
  SetFiltering(static_cast<TFilteringMode>(TIniItem::GetIndexIn(Node->FindItem(u"Filtering"), FilteringNames, 2, true, 2)));
  SetImageName(TIniItem::GetString(Node->FindItem(u"ImageName")));
  const double Bias = TIniItem::GetFloat(Node->FindItem(u"MipLodBias"), 0);
  SetMipLodBias(std::isfinite(Bias) ? static_cast<float>(Bias) : 0.0f);
  ReplaceWithEffectBuffer = static_cast<uint8_t>(TIniItem::GetInt(Node->FindItem(u"ReplaceWithEffectBuffer"), 0));

  const TBorderParams Border = ReadBorderKeys(Node);
  // The border is drawn in the output profile once colour management is on.
  const TFColor Colour = MakeFColor(static_cast<uint8_t>(Border.BorderColor >> 16), static_cast<uint8_t>(Border.BorderColor >> 8),
                      static_cast<uint8_t>(Border.BorderColor));
  TFColor Drawn = Colour;
  if (Border.EnableBorder && !ColorManagementOff()) ConvertColor(GetOutputProfile(), Drawn, Colour);
  // The conversion covers red, green and blue only, so the alpha is taken from the value as read.
  // BorderParams keeps the unconverted colour.
  BorderDrawColor = FColorToARGB(Drawn, static_cast<uint8_t>(Border.BorderColor >> 24));
  SetBorderParams(Border);
  FrameParams = Border;

  SetAnimationParams(LoadSheetAnimation(Node));
  ImageIndex = TIniItem::GetInt(Node->FindItem(u"ImageIndex"), ImageIndexNone);
  SetRestoreAlpha(TIniItem::GetInt(Node->FindItem(u"RestoreAlpha"), 0));
  // When the setters above left the image in place, LoadImage will return at once and not pass the
  // picture's size on, so the new keys get it here.
  if (Image) Node->ApplyAspect(Image->Params().Size.X, Image->Params().Size.Y);
  TVykObject::LoadProps(Node);
}

void TVykImage::SetDefaults(bool Flag) {
  TVykObject::SetDefaults(Flag);
  Antialiased = true;
  Filtering = fm_Default;
  BorderParams = DefaultBorderParams;
  Animation = TImageAnimationParams{};
  MipLodBias = -0.5f;
  ImageIndex = ImageIndexNone;
  MinMipLevel = -1;
}

// A transition buffer reports its slide's size even before an image is loaded. Otherwise 0 by 0
// stands for no image, which RecomputeFrame takes as nothing to do.
TPoint TVykImage::GetImageSize() {
  if (ReplaceWithEffectBuffer != 0) {
    const TFloatPoint S = GetSlide()->Size;
    return {vykimage_impl::NearestInt(S.X), vykimage_impl::NearestInt(S.Y)};
  }
  return Image ? Image->Params().Size : TPoint{0, 0};
}

bool TVykImage::SizeFollowsSlide() { return ReplaceWithEffectBuffer != 0; }

void TVykImage::Preload(T3DDrawer* Drawer) {
  LoadImage();
  if (Size.X > 0 && Size.Y > 0 && Image && Drawer && Drawer->IsDeviceReady()) {
    if (!IsSheet() || SheetFits()) {
      MinMipLevel = MipLevel;
      TDrawImageParams P = DefaultImageParams;
      GetDrawParams(P, Drawer);
      Drawer->PreloadImage(Image.Get(), P);
    }
    // PrepareShadow may replace Shadow, so it has to run before the shadow is preloaded.
    PrepareShadow();
    if (Shadow) Shadow->Preload(Drawer);
  }
  // The children are drawn whatever this picture is, so they are preloaded in any case.
  TVykObject::Preload(Drawer);
}

void TVykImage::CommitState(bool Recursive) {
  CommittedFrame = CurrentFrame();
  TVykObject::CommitState(Recursive);
}

// ---- Added operations

void TVykImage::GetDrawParams(TDrawImageParams& Params, T3DDrawer* Drawer) {
  const bool Sheet = IsSheet();
  Params.Antialias = Antialiased && !Sheet;
  Params.Opacity = GetContentOpacity();
  Params.Filtering = Filtering;
  const TPixelFormat* Format = Image ? Image->Params().PixelFormat : nullptr;
  Params.Premultiplied = Format && Format->Premultiplied;
  Params.Level = MipLevel;
  Params.LODBias = MipLodBias;
  Params.SpriteGrid = Sheet;
  Params.Columns = Sheet ? Animation.Columns : 1;
  Params.Rows = Sheet ? Animation.Rows : 1;
  Params.UseColor = false;
  Params.Color = WhiteTextColor;
  // An object graded as a group leaves the grading to the group.
  if (NeedsColorGroup()) Params.Grade = TColorGradeInfo{};
  else GetColorGrade(Params.Grade, Drawer);
}

void TVykImage::LoadImage() {
  // A held image is never checked against the current keys, so whatever changes the request has to
  // call DropImage.
  if (Image) return;
  TVykSlideHost* Host = GetHost();
  if (!Host || !Host->FileAccessor) return;
  std::u16string Name;
  if (ReplaceWithEffectBuffer != 0) {
    ImageName = DesignSizeText(Host->DesignSize);
    Name = EffectBufferRequestName(ReplaceWithEffectBuffer, GetSlide()->EffectSlide, Host->DesignSize,
                                   Host->GetViewSize());
  } else {
    Name = PictureRequestName(ImageName, RestoreAlpha, Animation.Enabled);
  }
  // Kept because PrepareShadow passes it on with the bitmap when it makes a shadow.
  FRequestName = Name;
  TRef<TImage> Loaded = GetImage(Host->FileAccessor, Name);
  // On failure Image stays null and Size keeps its old value, so the next layout tries again.
  if (!Loaded) return;
  Image = std::move(Loaded);
  FShowsPlaceholder = IsPlaceholderImage(Image.Get());
  const TPoint S = Image->Params().Size;
  if (Props) Props->ApplyAspect(S.X, S.Y);
  PreviousImage = nullptr;
  ProfileLookup = nullptr;
  PixelStore = ShareRef(Image->Store());
  Size = {static_cast<float>(S.X), static_cast<float>(S.Y)};
  if (ReplaceWithEffectBuffer == 0 && PixelStore)
    ProfileLookup = MakeProfileLookup(PixelStore->ColorProfile(), GetOutputProfile());
  // Only reports the misfit; DrawContent and Preload test SheetFits themselves and skip such a
  // sheet.
  if (IsSheet() && !SheetFits())
    GetLog()->LogOnce(u"Image \"" + Name + u"\": a sheet of " + IntToStr(Animation.Columns) + u" x " +
                      IntToStr(Animation.Rows) + u" cells does not fit its " + IntToStr(S.X) + u" x " + IntToStr(S.Y) +
                      u" pixels; not drawn");
  // Size holds the whole picture up to here; this turns it into the cropped frame with its border,
  // or into one cell of a sheet.
  RecomputeFrame();
  // Another picture can have the same shadow parameters, so Matches alone would keep the old
  // picture's shadow.
  ShadowDirty = true;
}

// The group applies the object's opacity to the finished result. Applying it here too would turn
// 50 percent into 25.
float TVykImage::GetContentOpacity() { return NeedsOpacityGroup() ? 100.0f : GetOpacity(); }

// ---- Setters

void TVykImage::SetAntialiased(bool Value) {
  if (Antialiased == Value) return;
  Antialiased = Value;
  Changed = true;
}

void TVykImage::SetFiltering(TFilteringMode Value) {
  if (Filtering == Value) return;
  Filtering = Value;
  Changed = true;
}

void TVykImage::SetMipLodBias(float Value) {
  if (MipLodBias == Value) return;
  MipLodBias = Value;
  Changed = true;
}

void TVykImage::SetBorderParams(const TBorderParams& Value) {
  if (BorderParamsEqual(BorderParams, Value)) return;
  BorderParams = Value;
  Changed = true;
  RecomputeFrame();
}

void TVykImage::SetAnimationParams(const TImageAnimationParams& Value) {
  if (AnimationParamsEqual(Animation, Value)) return;
  // A GIF is loaded as a sheet of its frames only while the animation is on.
  if (Value.Enabled != Animation.Enabled) DropImage();
  Animation = Value;
  Changed = true;
  // Does nothing if the picture was just dropped, as there is no size to work from; LoadImage then
  // computes the frame when the new one arrives.
  RecomputeFrame();
}

void TVykImage::SetImageName(const std::u16string& Value) {
  if (ImageName == Value) return;
  ImageName = Value;
  DropImage();
  Changed = true;
}

void TVykImage::SetRestoreAlpha(int32_t Value) {
  if (RestoreAlpha == Value) return;
  RestoreAlpha = Value;
  DropImage();
  Changed = true;
}

// The dropped picture stays in PreviousImage until LoadImage has a successor. A second drop in a
// row finds Image empty and leaves PreviousImage as it is.
void TVykImage::DropImage() {
  if (Image) PreviousImage = std::move(Image);
  Image = nullptr;
  FShowsPlaceholder = false;
}

// ---- Frame, animation and shadow

void TVykImage::RecomputeFrame() {
  const TPoint Source = GetImageSize();
  if (Source.X <= 0 || Source.Y <= 0) return;
  if (IsSheet()) {
    // A sheet of 800 by 600 with 4 columns and 3 rows gives a Size of 200 by 200, while
    // FrameRectCopy still spans the whole sheet.
    Size = {static_cast<float>(static_cast<double>(Source.X) / Animation.Columns),
            static_cast<float>(static_cast<double>(Source.Y) / Animation.Rows)};
    BorderOffset = {0, 0};
    FrameRectCopy = {0, 0, static_cast<float>(Source.X), static_cast<float>(Source.Y)};
    return;
  }
  // The picture's own frame: no zoom, no offset.
  BorderParams.AspectSize = 100;
  BorderParams.AspectOffset = {0, 0};
  float B = 0;
  CalcImageFrameRect(FrameRectCopy, BorderParams, Source, 1.0f, B);
  // The border lies outside the frame on both sides: a frame of 300 by 200 with B at 6 makes Size
  // 312 by 212, and the picture starts at 6, 6.
  Size = {FloatRectWidth(FrameRectCopy) + 2 * B, FloatRectHeight(FrameRectCopy) + 2 * B};
  BorderOffset = {B, B};
}

float TVykImage::ShadowBlurFactor() {
  // Each mip level halves the sides. An 800 by 800 picture at level 1 measures 400 by 400 there,
  // which gives a factor of 1.
  const double K = std::ldexp(1.0, -std::clamp(MipLevel, 0, 30));
  return static_cast<float>(std::sqrt(K * K * Size.X * Size.Y) / 400.0);
}

float TVykImage::ShadowDistanceScale() { return static_cast<float>(std::sqrt(std::max(Size.X * Size.Y, 0.0f))); }

int32_t TVykImage::CurrentFrame() const { return SheetFrameAt(Animation, Props ? Props->CurrentTime : 0.0); }

bool TVykImage::SheetFits() const {
  const TPoint S = Image ? Image->Params().Size : TPoint{0, 0};
  return Animation.Columns <= S.X && Animation.Rows <= S.Y;
}

void TVykImage::PrepareShadow() {
  // Returning here leaves an earlier Shadow in place, so DrawContent tests ShadowEnable again
  // before it draws one.
  if (!ShadowEnable || !Image || !(Size.X > 0 && Size.Y > 0)) return;
  TShadowParams& SP = ShadowParams;
  SP.SetGradAlpha1(255);
  SP.SetGradAlpha2(255);
  SP.SetGradType(8);
  SP.SetMipLevel(MipLevel);
  SP.NoSource = IsSheet();
  const TPoint S = Image->Params().Size;
  const int32_t Shift = std::clamp(MipLevel, 0, 30);
  // Sheets, texts and buttons cast from the whole image (a cell of a sheet).
  const TVykObjectType Kind = Props ? Props->Kind : pot_Unknown;
  if (IsSheet() || Kind == pot_Text || Kind == pot_Button) {
    const int32_t Columns = IsSheet() ? Animation.Columns : 1, Rows = IsSheet() ? Animation.Rows : 1;
    // Sizes are whole pixels at the mip level: a sheet 1001 wide at level 1 is 500, and with 4
    // columns the cell is 125 wide.
    SP.SetRect({0, 0, static_cast<float>((S.X >> Shift) / Columns), static_cast<float>((S.Y >> Shift) / Rows)});
    SP.SetMargins(0, 0);
    SP.SetFillAlpha(255);
  } else {
    const double K = std::ldexp(1.0, -Shift);
    SP.SetRect(vykimage_impl::ScaledRect(FrameRectCopy, K));
    SP.SetMargins(static_cast<float>(BorderOffset.X * K), static_cast<float>(BorderOffset.Y * K));
    SP.SetFillAlpha(static_cast<uint8_t>(BorderParams.BorderColor >> 24));
  }
  // A shadow is kept only while the picture and its parameters are unchanged; AlongObjectAxes is
  // still copied, so that flag reaches it without a new shadow being made.
  if (Shadow && !ShadowDirty && Shadow->Matches(SP)) {
    Shadow->Params.AlongObjectAxes = SP.AlongObjectAxes;
  } else {
    TVykSlideHost* Host = GetHost();
    Shadow = TShadow::CreateForImage(Image->GetBitmap(), FRequestName, SP, ShadowBlurFactor(),
                                     Host ? Host->FileAccessor : nullptr);
  }
  ShadowDirty = false;
}
