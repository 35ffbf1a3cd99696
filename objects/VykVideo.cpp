/*
 * Plays a video on a slide: the object takes frames from a named wrapper that the host lists, and
 * draws them with border, shadow, rotation, chroma key and colour grade. LoadProps reads the keys,
 * attaches the wrapper, then sets file, timing and geometry in that order, because each step needs
 * the one before. While drawing, DrawContent turns slide time into video time and borrows one
 * frame in HeldFrame; AfterDraw gives it back, and so must anything else that drops the wrapper.
 * With a Clip, timing comes from the clip instead of the object's own fields.
 */
#include "objects/VykVideo.h"

#include <algorithm>
#include <cmath>

#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "imaging/ColorProfile.h"
#include "imaging/CustomNavBar.h"
#include "media/FrameSource.h"
#include "objects/ColorGradeTables.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/ExtractorWrapper.h"
#include "objects/ObjectFactory.h"
#include "objects/SlideRoutines.h"
#include "objects/VideoClip.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykVideoExtractor.h"
#include "scene/DrawVideoParams.h"
#include "scene/Drawer3D.h"
#include "show/PlaceholderImage.h"
#include "show/VykUtils.h"
#include "text/FrameRect.h"

namespace vykvideo_impl {

// LoadProps stores the position of the name it finds as the Deinterlace value, BobEven being 2, so
// the order here is part of the meaning.
constexpr std::u16string_view DeinterlaceNames[] = {u"Auto", u"Wave", u"BobEven", u"BobOdd"};

// A number key; a value that is no finite number reads as Default.
double VideoKeyNumber(const TVykObjectProps* Node, std::u16string_view Key, double Default) {
  const double V = TIniItem::GetFloat(Node->FindItem(Key), Default);
  return std::isfinite(V) ? V : Default;
}

// The multiplier as stored: one that is not above 0 or not finite plays at the normal rate.
double SaneMultiplier(double F) { return F > 0 && std::isfinite(F) ? F : 1.0; }

T3DPoint VideoEdge(const T3DPoint& From, const T3DPoint& To) { return {To.X - From.X, To.Y - From.Y, To.Z - From.Z}; }
T3DPoint VideoAxisTimes(const T3DPoint& A, double K) {
  return {static_cast<float>(A.X * K), static_cast<float>(A.Y * K), static_cast<float>(A.Z * K)};
}

// Angles are compared as they stand, not normalised: -90 or 450 does not count as a quarter turn.
bool IsQuarterTurn(int32_t Rotation) { return Rotation == 90 || Rotation == 270; }

}  // namespace vykvideo_impl

using namespace vykvideo_impl;

// ---- Overrides

void TVykVideo::Dispose() {
  // The borrowed frame goes back while the wrapper is still attached; once LetGoOfWrapper has
  // cleared Extractor there is nothing left to return it to.
  if (HeldFrame.Texture && Extractor) Extractor->ReleaseFrame();
  HeldFrame = {};
  Clip = nullptr;
  LetGoOfWrapper();
  PlaceholderImage = nullptr;
  ShadowImage = nullptr;
  FProfileTable = nullptr;
  FPlainGrade = nullptr;
  FPlainGradeTable = nullptr;
  TVykObject::Dispose();
}

// Ends the loan DrawContent began. Until this runs, further draws reuse the frame in HeldFrame
// instead of fetching another.
void TVykVideo::AfterDraw() {
  if (HeldFrame.Texture) {
    TFrameSource* S = Source();
    const double Rate = S ? S->Params.FrameRate : 0.0;
    // The decoder lags when the frame shown is further from the one wanted than the frames
    // one display interval spans: the object asks for another frame.
    const double Frames = DisplayRate > 0 ? std::nearbyint(Rate / DisplayRate) : 0.0;
    // With 25 frames a second on a 60 Hz display, 25 / 60 rounds to 0, so a lag of one frame
    // already asks for a redraw; at 120 frames a second two frames of lag are tolerated.
    const double Lag = std::abs(static_cast<double>(HeldFrame.Shown) - HeldFrame.Wanted);
    if (std::isfinite(Frames) && Lag > Frames) Changed = true;
    if (Extractor) Extractor->ReleaseFrame();
    HeldFrame = {};
  }
  TVykObject::AfterDraw();
}

void TVykVideo::Draw(T3DDrawer* Drawer) {
  // A fully transparent group draws neither itself nor its children, so the commit is recursive
  // here. On the normal path the object commits only itself, and the children are handled through
  // DrawChild.
  if (NeedsOpacityGroup() && GetOpacity() <= 0) {
    CommitState(true);
    return;
  }
  // Drawn whatever the visibility: DrawContent keeps the extractor fed.
  DrawContent(Drawer);
  CommitState(false);
  for (int32_t I = 0; I < ChildCount(); ++I) DrawChild(Drawer, GetChild(I));
}

// Seeks ahead of the draw, after the buffers are prepared. A clip is positioned by RawTime, an
// object without one by Time.
void TVykVideo::PrepareDraw(T3DDrawer* Drawer, double Time, double RawTime) {
  if (Extractor && Extractor->Extractor && EffDuration() > 0 && Drawer) {
    Extractor->PrepareBuffers(Drawer);
    Extractor->SeekTo(VideoTimeAt(Clip ? RawTime : Time), true);
  }
  TVykObject::PrepareDraw(Drawer, Time, RawTime);
}

void TVykVideo::DrawContent(T3DDrawer* Drawer) {
  if (!Drawer) return;
  TFrameSource* S = Source();
  double V = 0;
  // Extractor needs no null test of its own here, since Source() returns a source only through it.
  // The inner Extractor->Extractor may still be missing when the file cannot be played.
  if (S && EffDuration() > 0 && Extractor->Extractor) {
    // Drawn: the textures the frames of the next draws are decoded into ahead.
    Extractor->PrepareBuffers(Drawer, VideoFrameTextures);
    V = CurrentVideoTime();
    if (!HeldFrame.Texture) {
      // The exact-frame mode waits for the very frame of this moment.
      if (Drawer->Mode == 1) Extractor->SeekTo(V, true);
      TVideoFrameItem Item;
      if (Extractor->GetFrame(Item, V, DisplayRate))
        HeldFrame = {Item.Texture.Get(), Item.WantedFrame, Item.DecodedFrame};
    }
  }
  // This test comes after the frame was fetched on purpose: a hidden object keeps its decoding
  // going and still holds a frame, which AfterDraw returns.
  if (!Active || !IsVisibleSide() || Hidden || GetOpacity() == 0) return;

  // Within an opacity group the object's own opacity is left out of its parts, which are drawn at
  // 100.
  const float Opacity = NeedsOpacityGroup() ? 100.0f : GetOpacity();
  T3DPoint C[4];
  GetCorners(C, 3, 0);
  PrepareShadow();
  if (ShadowEnable && ShadowImage) {
    const TFloatRect& R = ShadowImage->Params.Rect;
    // The square root of the shadow's area serves as its mean side: a 400 by 100 rectangle gives
    // 200. The max keeps a negative area away from the root.
    ShadowImage->DistanceScale = std::sqrt(std::max((R.Right - R.Left) * (R.Bottom - R.Top), 0.0f));
    ShadowImage->Draw(Drawer, C[0], {0, 0}, VideoEdge(C[0], C[1]), VideoEdge(C[0], C[3]), ShadowDistance,
                      ShadowAngle, Opacity * ShadowOpacity / 100.0f, ShadowColorOut);
  }

  // The anchor is the negated ContentOrigin, so that content drawn from Placement.Origin starts at
  // ContentOrigin.
  const TFloatPoint ContentAnchor{-ContentOrigin.X, -ContentOrigin.Y};
  if (HeldFrame.Texture) {
    const float FW = FloatRectWidth(FrameRect), FH = FloatRectHeight(FrameRect);
    // Written as a negated comparison so that a NaN size is turned away too, before SX and SY
    // divide by it.
    if (!(FW > 0) || !(FH > 0)) return;
    TDrawVideoParams P;
    P.Opacity = Opacity;
    P.Antialias = Antialiased;
    P.Src = FrameRect;
    const TFrameInterval Shown = Extractor->Extractor->FrameTimes(HeldFrame.Shown);
    // The choice of field gets both the wanted time V and the middle of the frame really shown;
    // for a frame lasting from 40 to 80 that middle is 60.
    P.Deinterlace = DeinterlaceField(ResolveDeinterlace(Deinterlace, S->Params), V, (Shown.T1 + Shown.T2) / 2);
    SetChromaKeyParams(Chroma, S->Params.Matrix, S->Params.FullRange, P);
    // An object graded as a group passes an empty grade, so its key-frame grade is not applied to
    // the frame here.
    if (NeedsColorGroup()) P.Grade = TColorGradeInfo{};
    else GetColorGrade(P.Grade, Drawer);
    // The planes of a YUV frame are converted through a lookup volume: without a grade of
    // the key frames (an object without any, or graded as a group) the plain table does it.
    if (!P.Grade.Lut1 && !S->Params.RGBFrames) {
      // Made again for another table: another file's matrix or range, another profile.
      TSysBitmap* Lookup = GetProfileLookup();
      // Comparing addresses is enough because FPlainGradeTable holds a reference: the old table
      // cannot be freed and its address reused by a different one.
      if (!FPlainGrade || FPlainGradeTable.Get() != Lookup) {
        FPlainGrade = MakeRef<TColorGradeWrapper>(nullptr);
        FPlainGradeTable = ShareRef(Lookup);
      }
      TCustomColorGradeTexture* Plain = FPlainGrade->GetTexture(Drawer->Screen, 3, Lookup);
      P.Grade = {0.0f, Plain, Plain, 1};
    }
    if (BorderParams.EnableBorder)
      Drawer->DrawBorder(Placement, ContentAnchor, BorderOffset, Size, BorderDrawColor, Opacity, Antialiased);
    // The frame fills the inside of the border; a quarter turn lays the frame's width along
    // the object's height.
    const int32_t Rotation = AppliedRotation();
    const bool Quarter = IsQuarterTurn(Rotation);
    const double InnerW = Size.X - 2.0 * BorderOffset.X, InnerH = Size.Y - 2.0 * BorderOffset.Y;
    // A 1920 by 1080 frame turned by 90 in a borderless object of 607.5 by 1080 gets SX = 1080 /
    // 1920 and SY = 607.5 / 1080, both 0.5625, so it is not distorted.
    const double SX = (Quarter ? InnerH : InnerW) / FW, SY = (Quarter ? InnerW : InnerH) / FH;
    const T3DPoint& AX = Placement.AxisX;
    const T3DPoint& AY = Placement.AxisY;
    T3DPoint FrameX = VideoAxisTimes(AX, SX), FrameY = VideoAxisTimes(AY, SY);
    // The frame's X axis now runs along the object's Y and its Y axis against the object's X, so
    // the frame's first corner lands at the far X end. For 270 both signs are reversed. A value
    // that is none of the three leaves the frame unturned.
    if (Rotation == 90) {
      FrameX = VideoAxisTimes(AY, SX);
      FrameY = VideoAxisTimes(AX, -SY);
    } else if (Rotation == 180) {
      FrameX = VideoAxisTimes(AX, -SX);
      FrameY = VideoAxisTimes(AY, -SY);
    } else if (Rotation == 270) {
      FrameX = VideoAxisTimes(AY, -SX);
      FrameY = VideoAxisTimes(AX, SY);
    }
    // The middle of the frame lands on the middle of the object.
    const double MX = ContentOrigin.X + Size.X * 0.5, MY = ContentOrigin.Y + Size.Y * 0.5;
    const T3DPoint& O = Placement.Origin;
    const T3DPoint Middle{static_cast<float>(O.X + AX.X * MX + AY.X * MY), static_cast<float>(O.Y + AX.Y * MX + AY.Y * MY),
                          static_cast<float>(O.Z + AX.Z * MX + AY.Z * MY)};
    // The anchor is in frame pixels and is the centre of the cropped rectangle, not of the full
    // frame, so a one-sided crop stays centred in the object.
    const TFloatPoint Anchor{(FrameRect.Left + FrameRect.Right) * 0.5f, (FrameRect.Top + FrameRect.Bottom) * 0.5f};
    Drawer->DrawVideo(HeldFrame.Texture, Middle, Anchor, FrameX, FrameY, P);
  } else if (!S && PlaceholderImage) {
    TDrawImageParams P = DefaultImageParams;
    P.Opacity = Opacity;
    P.Antialias = Antialiased;
    const TPoint PS = PlaceholderImage->Params().Size;
    P.Crop = {0, 0, static_cast<float>(PS.X), static_cast<float>(PS.Y)};
    Drawer->DrawImage(PlaceholderImage.Get(), Placement.Origin, ContentAnchor, Placement.AxisX, Placement.AxisY, P);
  }
}

// The returned pointer is kept alive by FProfileTable only, so it holds until the next call or
// Dispose; a caller that needs it longer must take a reference, as DrawContent does. Without a
// source the table is the one for BT601 planes of limited range.
TSysBitmap* TVykVideo::GetProfileLookup() {
  TFrameSource* S = Source();
  FProfileTable = GetSharedColorTable(S && S->Params.RGBFrames, S ? S->Params.Matrix : TYUVMatrix::BT601,
                                      S && S->Params.FullRange, GetOutputProfile());
  return FProfileTable.Get();
}

void TVykVideo::LoadProps(TVykObjectProps* Node) {
  if (!Node) return;
  TVykSlideHost* Host = GetHost();
  // The wrapper's name takes the object's key, which the common keys read last.
  ObjectKey = Node->Guid;
  // 1. The clip and the timing keys every object reads.
  ClipGUID = TIniItem::GetString(Node->FindItem(u"ClipGUID"));
  // A clip key with no node in the Tracks section is dropped, and the object then plays the file
  // named by its own keys.
  if (!ClipGUID.empty() &&
      !FindVideoClipNode(Host && Host->FindSection ? Host->FindSection(u"Tracks") : nullptr, ClipGUID))
    ClipGUID.clear();
  Mute = TIniItem::GetBool(Node->FindItem(u"Mute"), false);
  AutoRotate = TIniItem::GetBool(Node->FindItem(u"AutoRotate"), false);
  StartVykTime = VideoKeyNumber(Node, u"StartVYKTime", 0);
  FpsMultiplier = SaneMultiplier(VideoKeyNumber(Node, u"FPSMultiplier", 1));

  // 2. The wrapper, on the first load or when the key changed.
  const bool Matches = Extractor && Extractor->Name == WrapperName();
  // A wrapper kept from an earlier load has a clip whose values may have changed, so it is read
  // again below; AttachWrapper has otherwise just fetched the clip.
  const bool Reread = Matches;
  if (!Matches) AttachWrapper();

  // 3 and 4. The file and its timing.
  const double KeyDuration = VideoKeyNumber(Node, u"Duration", 0);
  const double KeyStart = VideoKeyNumber(Node, u"StartVideoTime", 0);
  if (Clip) {
    if (Reread) Clip->Load();
    // Naming the file the wrapper already has brings this object's frame size and placeholder up
    // to date. It also overwrites Duration, so the key values are stored afterwards, straight into
    // the fields, because the setters would change the clip.
    SetFileName(Extractor->FileName);
    Duration = KeyDuration;
    StartVideoTime = KeyStart;
  } else {
    // The flag goes in before the name, so it is already set when the wrapper is given the file.
    // The two timing setters come last because they check their values against the length of that
    // file.
    SetLoadFromDisk(TIniItem::GetBool(Node->FindItem(u"LoadFromDisk"), false));
    SetFileName(TIniItem::GetString(Node->FindItem(u"FileName")));
    SetDuration(KeyDuration);
    SetStartVideoTime(KeyStart);
  }

  // 5. The border, drawn in the output profile once colour management is on.
  Antialiased = TIniItem::GetBool(Node->FindItem(u"Antialiased"),
                                  TIniItem::GetBool(Node->FindItem(u"AntialiasedBorder"), true));
  TBorderParams Border = ReadBorderKeys(Node);
  const TFColor Colour = MakeFColor(static_cast<uint8_t>(Border.BorderColor >> 16),
                                    static_cast<uint8_t>(Border.BorderColor >> 8), static_cast<uint8_t>(Border.BorderColor));
  // Only the colour that is drawn is converted; BorderParams keeps the key's colour, and the alpha
  // byte passes through unchanged.
  TFColor Drawn = Colour;
  if (Border.EnableBorder && !ColorManagementOff()) ConvertColor(GetOutputProfile(), Drawn, Colour);
  BorderDrawColor = FColorToARGB(Drawn, static_cast<uint8_t>(Border.BorderColor >> 24));
  // The crop is turned before the comparison below, so BorderParams holds the turned one and a
  // reload with the same keys compares equal.
  if (AutoRotate && Source()) Border.CropRect = RotatedCrop(Border.CropRect, Source()->Params.Rotation);
  if (!BorderParamsEqual(Border, BorderParams)) {
    BorderParams = Border;
    Changed = true;
    RecomputeFrame();
  }

  // 6. Deinterlacing, the chroma key and the image index.
  Deinterlace = static_cast<uint8_t>(TIniItem::GetIndexIn(Node->FindItem(u"DeinterlaceType"), DeinterlaceNames, 3, true, 0));
  WaitForConvert = TIniItem::GetBool(Node->FindItem(u"WaitForConvert"), false);
  Chroma.Enable = TIniItem::GetBool(Node->FindItem(u"ChromaEnable"), false);
  Chroma.KeyColor = ParseColorValue(Node->FindItem(u"Chromakey"), 0xFF000000u);
  Chroma.Delta = VideoKeyNumber(Node, u"ChromaDelta", 0);
  Changed = true;
  ImageIndex = TIniItem::GetInt(Node->FindItem(u"ImageIndex"), ImageIndexNone);

  // 7. The aspect factors from the image size, then the keys every kind shares.
  const TPoint S = GetImageSize();
  if (S.X > 0 && S.Y > 0) Node->ApplyAspect(S.X, S.Y);
  TVykObject::LoadProps(Node);
}

// Time is compared with the moment Props still holds, before the base call. With the slide
// starting at 5000 and CurrentTime 200, a call with 5200 leaves Changed alone and one with 5240
// sets it.
void TVykVideo::Animate(double Time, bool Recursive) {
  const double Now = GetSlideTime(stStart) + (Props ? Props->CurrentTime : 0.0);
  if (Time != Now) Changed = true;
  TVykObject::Animate(Time, Recursive);
}

void TVykVideo::SetDefaults(bool Flag) {
  TVykObject::SetDefaults(Flag);
  // A stand-by length only: SetFileName replaces it with that of the source.
  Duration = 10000;
  StartVykTime = 0;
  StartVideoTime = 0;
  FpsMultiplier = 1;
  Antialiased = true;
  BorderParams = DefaultBorderParams;
  PixelAspect = 1.0;
  BorderOffset = {0, 0};
  Deinterlace = diAuto;
  DisplayRate = 60.0;
  Chroma = TVideoChroma{};
  ImageIndex = ImageIndexNone;
}

// The stored frame size, before crop, pixel aspect and rotation; 0 by 0 without a source, which
// LoadProps checks before applying the aspect.
TPoint TVykVideo::GetImageSize() {
  const TFrameSource* S = Source();
  return S ? TPoint{S->Params.Width, S->Params.Height} : TPoint{0, 0};
}

int32_t TVykVideo::GetLoadState(T3DDrawer* Drawer, double Time) {
  int32_t Own = lsNotLoaded;
  if (Extractor) {
    if (Drawer) Extractor->PrepareBuffers(Drawer);
    const double SlideEnd = GetSlideTime(stEnd) - GetSlideTime(stStart);
    // Time counts from the slide's start. For a slide from 5000 to 9000 SlideEnd is 4000, so a
    // clip asked about 4500 has nothing to load. A duration under 10 also counts as complete.
    if (EffDuration() < 10 || (Clip && (Time < 0 || Time > SlideEnd))) Own = lsComplete;
    // A file that cannot be played shows its placeholder: nothing to wait for.
    else if (!Extractor->Extractor) Own = lsComplete;
    else Own = Extractor->FrameState(VideoTimeAt(Time));
  }
  return CombineLoadStates(Own, TVykObject::GetLoadState(Drawer, Time));
}

// ---- Setters

void TVykVideo::SetFileName(const std::u16string& Name) {
  // The wrapper is attached on demand. Without a host there is none, and the name is dropped.
  if (!Extractor) AttachWrapper();
  if (!Extractor) return;
  if (Clip) Clip->SetFileName(Name);
  else Extractor->SetFileName(Name);
  // Objects that share an image index must take the new geometry together; one without an index
  // measures only itself.
  if (ImageIndex != ImageIndexNone) RecomputeSharing();
  else RecomputeFrame();
  Changed = true;
  Duration = VideoSourceDuration(Source());
  PlaceholderImage = nullptr;
  if (Extractor->Error != 0) {
    PlaceholderImage = MakePlaceholderImage(FileName(), Extractor->Error == 1, true);
    if (PlaceholderImage) {
      const TPoint PS = PlaceholderImage->Params().Size;
      // With no usable source RecomputeFrame leaves the size as it was, so the object takes the
      // size of its placeholder.
      SetSize({static_cast<float>(PS.X), static_cast<float>(PS.Y)});
    }
  }
}

void TVykVideo::SetLoadFromDisk(bool Value) {
  if (!Extractor) AttachWrapper();
  if (Clip) Clip->SetLoadFromDisk(Value);
  else if (Extractor) Extractor->LoadFromDisk = Value;
}

void TVykVideo::SetDuration(double D) {
  if (Clip) {
    Clip->SetDuration(D);
    return;
  }
  // With a source of 8000, a value of 9000 or -1 becomes 8000 and 5000 stays. 0 is kept as well,
  // and DrawContent then fetches no frame. Without a wrapper the value is stored unchecked.
  Duration = D;
  if (Extractor) {
    const double Full = VideoSourceDuration(Source());
    if (D < 0 || D > Full || !std::isfinite(D)) Duration = Full;
  }
}

void TVykVideo::SetStartVideoTime(double S) {
  if (Clip) {
    Clip->SetStartVideoTime(S);
    return;
  }
  StartVideoTime = S;
  if (Extractor) {
    const double Full = VideoSourceDuration(Source());
    // An impossible start falls back to the beginning, unlike an impossible duration, which falls
    // back to the full length.
    if (S < 0 || S > Full || !std::isfinite(S)) StartVideoTime = 0;
  }
}

// ---- Timing

double TVykVideo::EffDuration() const { return Clip ? Clip->Duration : Duration; }
double TVykVideo::EffStartVykTime() const { return Clip ? Clip->StartVykTime : StartVykTime; }
double TVykVideo::EffStartVideoTime() const { return Clip ? Clip->StartVideoTime : StartVideoTime; }
// The check is made here again because a clip's multiplier does not go through the one in
// LoadProps.
double TVykVideo::EffFpsMultiplier() const { return SaneMultiplier(Clip ? Clip->FpsMultiplier : FpsMultiplier); }

// Gathers the effective timing and maps a time counted from the slide's start to a time in the
// video.
double TVykVideo::VideoTimeAt(double T) {
  TVideoTiming Timing;
  Timing.StartVykTime = EffStartVykTime();
  Timing.FpsMultiplier = EffFpsMultiplier();
  Timing.StartVideoTime = EffStartVideoTime();
  Timing.Duration = EffDuration();
  // For a clip that began on a slide starting at 5000, a slide starting at 9000 gets an offset of
  // 4000, which lets the clip's timing span slides.
  Timing.ClipOffset = Clip ? GetSlideTime(stStart) - Clip->SlideStart : 0.0;
  Timing.FirstDelta = Props ? Props->GetDeltaTime(0) : 0.0;
  // The leading :: is needed: inside the class the bare name finds this one-argument method and
  // hides the free function.
  return ::VideoTimeAt(Timing, T);
}

double TVykVideo::CurrentVideoTime() { return VideoTimeAt(Props ? Props->CurrentTime : 0.0); }

TFrameSource* TVykVideo::Source() const { return Extractor ? Extractor->Source.Get() : nullptr; }

std::u16string TVykVideo::FileName() const { return Extractor ? Extractor->FileName : std::u16string(); }

// ---- Geometry

int32_t TVykVideo::AppliedRotation() const {
  const TFrameSource* S = Source();
  return AutoRotate && S ? S->Params.Rotation : 0;
}

void TVykVideo::RecomputeFrame() {
  const TFrameSource* S = Source();
  // Without a usable source the earlier frame, size and border offset all stay.
  if (!S || S->Params.Width <= 0 || S->Params.Height <= 0) return;
  const TVideoParams& P = S->Params;
  switch (P.AspectKind) {
    case 1:
      // Gives the pixel width that makes the whole frame 4:3: for 720 by 576 it is 576 x 1.333333
      // / 720, about 1.0667, so 720 pixels are drawn 768 wide. Case 2 does the same for 16:9.
      PixelAspect = P.Height * 1.333333 / P.Width;
      break;
    case 2:
      PixelAspect = P.Height * 1.777778 / P.Width;
      break;
    default:
      PixelAspect = 1.0;
  }
  float B = 0;
  CalcImageFrameRect(FrameRect, BorderParams, {P.Width, P.Height}, static_cast<float>(PixelAspect), B);
  const double W = FloatRectWidth(FrameRect) * PixelAspect + 2.0 * B, H = FloatRectHeight(FrameRect) + 2.0 * B;
  DrawnSize = {static_cast<float>(W), static_cast<float>(H)};
  BorderOffset = {B, B};
  if (IsQuarterTurn(AppliedRotation()) && W > 0) {
    // A quarter turn keeps the height and takes the width from the turned proportions: 1920 by
    // 1080 becomes 1080 x 1080 / 1920 = 607.5 wide and 1080 high.
    DrawnSize = {static_cast<float>(H * H / W), static_cast<float>(H)};
    BorderOffset = {static_cast<float>(B * W / H), static_cast<float>(B * W / H)};
  }
  SetSize(DrawnSize);
}

// Meant for an object with a real ImageIndex, as SetFileName checks: with ImageIndexNone the
// comparison below would match each video that has no index.
void TVykVideo::RecomputeSharing() {
  TVykSlide* Slide = GetSlide();
  if (!Slide) {
    RecomputeFrame();
    return;
  }
  // Depth first over the slide's tree, without recursion: a show may nest deeply.
  std::vector<TVykObject*> Pending{Slide};
  while (!Pending.empty()) {
    TVykObject* O = Pending.back();
    Pending.pop_back();
    if (auto* V = dynamic_cast<TVykVideo*>(O)) {
      const bool SameClip = !ClipGUID.empty() && V->ClipGUID == ClipGUID;
      if (V == this || SameClip || V->ImageIndex == ImageIndex) {
        V->RecomputeFrame();
        V->Changed = true;
      }
    }
    // Children are pushed last to first, so the first child is popped next and the walk keeps the
    // tree's order.
    for (int32_t I = O->ChildCount() - 1; I >= 0; --I) Pending.push_back(O->GetChild(I));
  }
}

void TVykVideo::PrepareShadow() {
  if (!ShadowEnable || !(Size.X > 0) || !(Size.Y > 0)) return;
  TShadowParams& SP = ShadowParams;
  SP.SetGradAlpha1(255);
  SP.SetGradAlpha2(255);
  SP.SetGradType(8);
  // The rectangle is the area inside the border, and the border's width goes in as margins.
  SP.SetRect({0, 0, Size.X - 2 * BorderOffset.X, Size.Y - 2 * BorderOffset.Y});
  SP.SetMipLevel(0);
  SP.SetMargins(BorderOffset.X, BorderOffset.Y);
  SP.SetFillAlpha(static_cast<uint8_t>(BorderParams.BorderColor >> 24));
  // DrawContent calls this on each visible draw, so an image that still fits the parameters is
  // kept and a new one is made only after a change.
  if (ShadowImage && ShadowImage->Matches(SP)) return;
  ShadowImage = nullptr;
  TVykSlideHost* Host = GetHost();
  if (Host && Host->FileAccessor) ShadowImage = TShadow::CreateNormalized(SP, Host->FileAccessor);
}

// ---- The wrapper

std::u16string TVykVideo::WrapperName() {
  TVykSlide* Slide = GetSlide();
  const int32_t Number = Slide ? Slide->LoopIndex : 0;
  // In loop 2 a clip with the key A gives "2:A". Objects showing the same clip in the same loop
  // therefore meet at one wrapper, while an object without a clip gets one under its own task key.
  return IntToStr(Number) + u":" + (ClipGUID.empty() ? GetTaskKey() : ClipGUID);
}

void TVykVideo::AttachWrapper() {
  TVykSlideHost* Host = GetHost();
  if (!Host) return;
  const std::u16string Name = WrapperName();
  TRef<TExtractorWrapper> Wrapper;
  if (TRef<TAbstractExtractorWrapper> Found = Host->FindExtractor(Name))
    Wrapper = ShareRef(dynamic_cast<TExtractorWrapper*>(Found.Get()));
  if (!Wrapper) {
    Wrapper = MakeRef<TExtractorWrapper>(Host, Name);
    Host->AddExtractor(Wrapper.Get());
  }
  // Order matters: the frame goes back to the old wrapper, the old clip and wrapper are let go,
  // and only then is the new one stored, since LetGoOfWrapper clears Extractor. The local
  // reference keeps the new wrapper alive meanwhile.
  if (HeldFrame.Texture && Extractor) Extractor->ReleaseFrame();
  HeldFrame = {};
  Clip = nullptr;
  LetGoOfWrapper();
  Extractor = Wrapper;
  if (ClipGUID.empty()) return;
  // The wrapper's first clip is reused, so objects showing the same clip share one set of timing
  // values; a new clip is made only when there is none.
  if (auto* First = dynamic_cast<TVideoClip2*>(Wrapper->Clips ? Wrapper->Clips->First() : nullptr)) {
    Clip = ShareRef(First);
    Clip->Load();
  } else {
    Clip = MakeRef<TVideoClip2>(Wrapper.Get(), Host);
  }
}

void TVykVideo::LetGoOfWrapper() {
  if (!Extractor) return;
  // The host's list holds a reference of its own: when this object is the wrapper's last
  // user the wrapper leaves the list and goes, with its decoding thread and textures, instead
  // of living on until the show closes (a looping show names new wrappers on every run).
  TVykSlideHost* Host = Extractor->Host;
  if (Host)
    Host->LetGoOfExtractor(std::move(Extractor));
  // Clears the member explicitly after the move; without a host, this line is what gives up the
  // reference.
  Extractor = nullptr;
}
