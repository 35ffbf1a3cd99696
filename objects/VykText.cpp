#include "objects/VykText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/CommaList.h"
#include "foundation/IniEscape.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/Bitmap.h"
#include "imaging/ColorProfile.h"
#include "imaging/CustomNavBar.h"
#include "objects/ProjectLockHold.h"
#include "objects/TextMacros.h"
#include "objects/VykButton.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/Drawer3D.h"
#include "show/FileAccessor.h"
#include "text/RectList.h"
#include "text/TextBitmapStore.h"
#include "text/TextKeys.h"

namespace vyktext_impl {

constexpr std::u16string_view TextAlignNames[] = {u"Left", u"Center", u"Right"};
// Scale.X and Scale.Y of the key frames.
constexpr int32_t ScaleXRow = 4, ScaleYRow = 5;

// The renderer's margin around a text: one pixel on each side.
constexpr float TextMargin = 2.0f;

double Fraction(double V) { return std::isfinite(V) ? V - std::floor(V) : 0.0; }

bool AnimatesScale(const TVykKeyFrame* K) { return K && (K->Groups & (1u << fgScale)) != 0; }

T3DPoint AddScaled(T3DPoint P, T3DPoint A, double K) {
  return {static_cast<float>(P.X + A.X * K), static_cast<float>(P.Y + A.Y * K), static_cast<float>(P.Z + A.Z * K)};
}

// Axis V of a glyph (in text pixels) carried into the object's placement.
T3DPoint PlacedAxis(const T3DBasis& B, T3DPoint V) {
  return AddScaled(AddScaled(AddScaled({0, 0, 0}, B.AxisX, V.X), B.AxisY, V.Y), B.AxisZ, V.Z);
}

// The declared size: "Size", two comma-separated integers (missing parts 0).
TFloatPoint DeclaredSize(const TVykObjectProps* Props) {
  TCommaList List;
  TIniItem::GetList(Props ? Props->FindItem(u"Size") : nullptr, List);
  return {static_cast<float>(List.GetInt(0, 0)), static_cast<float>(List.GetInt(1, 0))};
}

// The lines field of a "Text" value. A project file keeps a multi-line text in the escaped
// one-line form ("\n" a line break, "\\" a backslash); a value that is not well-formed escaped
// text (a lone backslash, as in a Windows path) stands as it is. The Unicode line and paragraph
// separators break lines too.
std::u16string TextValueLines(const TByteString& Raw) {
  TByteString Bytes;
  if (!TryUnescapeIniBytes(Raw, 0, Raw.Length(), Bytes)) Bytes = Raw;
  std::u16string Text = Bytes.ToUnicode();
  constexpr std::u16string_view Separators = u"\u2028\u2029";
  for (size_t I = Text.find_first_of(Separators); I != std::u16string::npos; I = Text.find_first_of(Separators, I + 2))
    Text.replace(I, 1, u"\r\n");
  return Text;
}

}  // namespace vyktext_impl

double FitTextRenderScale(double Scale, TFloatPoint Size, const TTextCanvasMeasure& Canvas) {
  if (!std::isfinite(Scale) || !(Scale > 0)) return 0;
  const double W = std::max(static_cast<double>(Size.X), 0.0), H = std::max(static_cast<double>(Size.Y), 0.0);
  // Ends at 0 for a size that is no finite number, which fits at no scale.
  while (Scale > 0 && (!TextCanvasAccepted(Scale * W + TextCanvasSlack, Scale * H + TextCanvasSlack) ||
                       Scale * Scale * W * H > TextImageMaxArea))
    Scale /= 2;
  // The estimate holds for the width; a height of many lines rounds by up to half a pixel at
  // scale 1, which the measured canvas settles.
  if (Canvas)
    for (int32_t Halvings = 0; Halvings < 64 && Scale > 0; ++Halvings) {
      const TFloatPoint C = Canvas(Scale);
      if (TextCanvasAccepted(C.X, C.Y)) break;
      Scale /= 2;
    }
  return Scale;
}

// ---- Overrides

void TVykText::Dispose() {
  if (IsButtonCaption())
    if (auto* Button = dynamic_cast<TVykButton*>(Parent); Button && Button->Caption == this) Button->Caption = nullptr;
  GlyphAnimator = nullptr;
  Lines = nullptr;
  ExpandedLines = nullptr;
  MacroParser = nullptr;
  Exif.Clear();
  Iptc = nullptr;
  VectorTextStoreClear(VectorStore);
  TVykImage::Dispose();
}

void TVykText::UpdateLayout(bool Recursive) {
  if (Rasterize) {
    TVykImage::UpdateLayout(Recursive);
    return;
  }
  if (TVykSlide* Slide = GetSlide(); Slide && Slide->IsMeasuring()) return;
  LoadImage();
  PrepareShadow();

  const TFloatPoint ParentSize = GetParentSize();
  const double TH = FloatRectHeight(TextBounds);
  const double C = ScaleY() / 100.0 * ParentSize.Y;
  if (TH > 0 && std::isfinite(C / TH)) {
    EffScaleY = C / TH;
    EffScaleX = std::fabs(ScaleY()) < 0.0001 ? ScaleX() * (C / TH) * 0.0001 : ScaleX() * (C / TH) / ScaleY();
  } else {
    EffScaleX = EffScaleY = 0;
  }
  const T3DBasis OldPlacement = Placement;
  const TFloatPoint OldOrigin = ContentOrigin;
  ComputeBasis();
  ComputeOrigin(ParentSize);
  const TFloatPoint A = Center();
  ContentOrigin = {static_cast<float>(-Size.X * (A.X * 0.005 + 0.5)), static_cast<float>(-Size.Y * (A.Y * 0.005 + 0.5))};
  Hidden = (ChildInvis && !IsVisibleSide()) || (Parent && Parent->Hidden);
  if (!ChildChanged) {
    const bool GlyphsMoved = GlyphAnimationChanged();
    ChildChanged = GlyphsMoved || GlyphAnimState || !SameBasis3D(Placement, OldPlacement) ||
                   !SameFloatPoint(ContentOrigin, OldOrigin) || DrawnValuesChanged();
  }
  if (Recursive)
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->UpdateLayout(true);
}

bool TVykText::PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) {
  if (!TVykImage::PointToLocal(Point, LocalX, LocalY)) return false;
  if (Rasterize) return true;
  TTextBitmapStore* Store = TextStore();
  if (!Store) return true;
  auto* Rects = Store->FindTag<TRectListWrapper>();
  if (!Rects) {
    Image->GetBitmap();  // renders the text and attaches its line rectangles
    Rects = Store->FindTag<TRectListWrapper>();
    if (!Rects) return true;
  }
  const auto X = static_cast<int32_t>(std::lround(LocalX - ContentOrigin.X));
  const auto Y = static_cast<int32_t>(std::lround(LocalY - ContentOrigin.Y));
  return RectListContains(Rects->List, X, Y);
}

void TVykText::DrawContent(T3DDrawer* Drawer) {
  using namespace vyktext_impl;
  if (Rasterize) {
    TVykImage::DrawContent(Drawer);
    return;
  }
  if (!Image || !Drawer || GetOpacity() == 0) return;
  // The image pixel that lies at the object's origin.
  const TFloatPoint Anchor{FImageOrigin.X + TextOffset.X - ContentOrigin.X, FImageOrigin.Y + TextOffset.Y - ContentOrigin.Y};
  TDrawImageParams P = DefaultImageParams;
  GetDrawParams(P, Drawer);
  TTextBitmapStore* Store = TextStore();
  if (GlyphAnimator && Store) {
    GlyphAnimator->SetTime(static_cast<float>(GlyphProgress()));
    const int32_t N = std::min(GlyphAnimator->GlyphCount(), TxtBmpListCount(Store->Glyphs));
    const float Opacity = P.Opacity;
    for (int32_t I = 0; I < N; ++I) {
      TTxtBmpItem* Item = TxtBmpListItem(Store->Glyphs, I);
      const TGlyphDrawParams& G = GlyphAnimator->DrawParams(I);
      if (!Item || !Item->Image || !(G.Opacity > 0)) continue;
      const T3DPoint Origin = AddScaled(AddScaled(AddScaled(Placement.Origin, Placement.AxisX, G.Position.X - Anchor.X),
                                                  Placement.AxisY, G.Position.Y - Anchor.Y),
                                        Placement.AxisZ, G.Position.Z);
      P.Opacity = Opacity * G.Opacity;
      P.Crop = {0, 0, 0, 0};
      Drawer->DrawImage(Item->Image.Get(), Origin, G.Center, PlacedAxis(Placement, G.AxisX),
                        PlacedAxis(Placement, G.AxisY), P);
    }
    return;
  }
  if (ShadowEnable && Shadow) {
    Shadow->DistanceScale = ShadowDistanceScale();
    Shadow->Draw(Drawer, Placement.Origin, Anchor, Placement.AxisX, Placement.AxisY, ShadowDistance, ShadowAngle,
                 GetContentOpacity() * ShadowOpacity / 100, ShadowColorOut);
  }
  P.Crop = {0, 0, 0, 0};
  Drawer->DrawImage(Image.Get(), Placement.Origin, Anchor, Placement.AxisX, Placement.AxisY, P);
}

TSysBitmap* TVykText::GetProfileLookup() { return nullptr; }

void TVykText::LoadProps(TVykObjectProps* Node) {
  using namespace vyktext_impl;
  if (!Node) return;
  const TFColor Normal = ParseColorBytes(Node->FindItem(u"TextColor"), WhiteTextColor);
  SetTextColor(Normal);
  SetTextColorHover(ParseColorBytes(Node->FindItem(u"TextColorHover"), Normal));
  SetTextColorClick(ParseColorBytes(Node->FindItem(u"TextColorClick"), Normal));
  const TIniItem* Font = Node->FindItem(u"FontName");
  SetFontName(Font ? TIniItem::GetString(Font) : std::u16string(u"Arial"));
  SetFontStyle(ParseFontStyleBits(Node->FindItem(u"FontStyle")));
  SetTextAlign(static_cast<uint8_t>(TIniItem::GetIndexIn(Node->FindItem(u"TextAlign"), TextAlignNames, 2, true, 1)));
  SetLineSpacing(TIniItem::GetInt(Node->FindItem(u"LineSpacing"), 0));
  SetRasterize(TIniItem::GetBool(Node->FindItem(u"Rasterize"), false));
  RasterizedGUID = TIniItem::GetString(Node->FindItem(u"RasterizedGUID"));
  SetIsComment(TIniItem::GetBool(Node->FindItem(u"IsComment"), false));
  UpdateDisplayColors();
  TVykImage::LoadProps(Node);
}

void TVykText::UpdateDisplayColors() {
  using namespace vyktext_impl;
  // In the output profile; a hover or click colour equal to the normal one takes its
  // conversion.
  if (ColorManagementOff()) {
    DisplayColor = TextColor;
    DisplayColorHover = TextColorHover;
    DisplayColorClick = TextColorClick;
  } else {
    TColorProfile* Out = GetOutputProfile();
    ConvertColor(Out, DisplayColor, TextColor);
    if (TextColorHover == TextColor) DisplayColorHover = DisplayColor;
    else ConvertColor(Out, DisplayColorHover, TextColorHover);
    if (TextColorClick == TextColor) DisplayColorClick = DisplayColor;
    else ConvertColor(Out, DisplayColorClick, TextColorClick);
  }
}

void TVykText::Reload(TVykObjectProps* Node, bool Flag) {
  const TByteString Raw = Node ? TIniItem::GetBytes(Node->FindItem(u"Text")) : TByteString();
  if (Raw.Length() != RawText.Length() || !Raw.EqualsRange(RawText)) DropImage();
  MeasuredSize = {0, 0};
  if (!Lines) Lines = MakeRef<TStringList>();
  Lines->Clear();
  ParseKeyLines(vyktext_impl::TextValueLines(Raw), *Lines);
  if (IsButtonCaption())
    while (Lines->GetCount() > 1) Lines->Delete(Lines->GetCount() - 1);
  bool AllEmpty = true;
  for (int32_t I = 0; I < Lines->GetCount() && AllEmpty; ++I) AllEmpty = Lines->Get(I).empty();
  if (AllEmpty) {
    Lines->Clear();
    Lines->Add(u" ");
  }
  ParamsChanged = true;
  Changed = true;
  TVykImage::Reload(Node, Flag);
}

void TVykText::SetDefaults(bool Flag) {
  TVykImage::SetDefaults(Flag);
  MacroParser = CreateMacroParser(this);
  MeasuredSize = {0, 0};
  Lines = MakeRef<TStringList>();
  ExpandedLines = MakeRef<TStringList>();
  ParseKeyLines(DefaultText, *Lines);
  Exif.Clear();
  Iptc = MakeRef<TIPTCData>();
  MouseState = 0;
  FontName = u"Arial";
  FontStyle = 0;
  TextAlign = 1;
  LineSpacing = 0;
  IsComment = false;
  TFColor Colour = WhiteTextColor;
  if (IsButtonCaption()) {
    auto* Button = dynamic_cast<TVykButton*>(Parent);
    TVykSlideHost* Host = GetHost();
    // The producer the button's theme loaded; a theme that found no set has none, and none is
    // made for it here.
    if (Button && Host && Host->ButtonProducerHost)
      if (TRef<TButtonProducer> Producer = Host->ButtonProducerHost->Find(Button->Theme))
        Colour = Producer->Ini.TextColor;
    if (Button) Button->Caption = this;
  }
  TextColor = TextColorHover = TextColorClick = Colour;
  DisplayColor = DisplayColorHover = DisplayColorClick = Colour;
}

void TVykText::Animate(double ATime, bool Recursive) {
  Time = ATime;
  TVykImage::Animate(ATime, Recursive);
}

void TVykText::Preload(T3DDrawer* Drawer) {
  TTextBitmapStore* Store = GlyphAnimator ? TextStore() : nullptr;
  if (!Store || !Drawer || !Drawer->IsDeviceReady()) {
    TVykImage::Preload(Drawer);
    return;
  }
  LoadImage();
  TDrawImageParams P = DefaultImageParams;
  GetDrawParams(P, Drawer);
  for (int32_t I = 0; I < TxtBmpListCount(Store->Glyphs); ++I)
    if (TTxtBmpItem* Item = TxtBmpListItem(Store->Glyphs, I); Item && Item->Image)
      Drawer->PreloadImage(Item->Image.Get(), P);
  TVykObject::Preload(Drawer);
}

void TVykText::CommitState(bool Recursive) {
  GlyphAnimState = GlyphAnimationChanged();
  TVykImage::CommitState(Recursive);
}

void TVykText::ScreenSizeChanged() {
  ParamsChanged = true;
  Changed = true;
}

void TVykText::GetDrawParams(TDrawImageParams& Params, T3DDrawer* Drawer) {
  TVykImage::GetDrawParams(Params, Drawer);
  // The text layer renders every text white: the colour of the state comes with the drawing.
  if (!Rasterize) {
    Params.UseColor = true;
    Params.Color = StateDisplayColor();
  }
}

void TVykText::LoadImage() {
  TVykSlideHost* Host = GetHost();
  if (!Host || !Host->FileAccessor) return;
  if (Rasterize) {
    if (Image) return;
    TVykImage::LoadImage();
    if (!Image) return;
    TFloatPoint Declared = vyktext_impl::DeclaredSize(Props);
    if (Declared.X == 0 && Declared.Y == 0) {
      const TPoint S = Image->Params().Size;
      Declared = {static_cast<float>(S.X), static_cast<float>(S.Y)};
    }
    const int32_t N = std::max(Lines ? Lines->GetCount() : 1, 1);
    LineHeight = static_cast<float>(Declared.Y / ((N - 1) * LineSpacing / 200.0 + N));
    return;
  }
  if (FRequesting) return;
  if (Image && !ParamsChanged && FontStyle == TextParams.Style && TextAlign == TextParams.Alignment &&
      LineSpacing == TextParams.LineSpacing && FontName == TextParams.FontName)
    return;
  RequestImage();
  ParamsChanged = false;
}

float TVykText::GetContentOpacity() {
  if (IsButtonCaption()) return GetOpacity() * Parent->GetOpacity() / 100;
  return TVykImage::GetContentOpacity();
}

float TVykText::ShadowBlurFactor() {
  // A rasterized text's line height is infinite or beyond any int when its spacing leaves no
  // room for the lines: no blur then.
  const double H = std::isfinite(LineHeight) ? std::clamp(static_cast<double>(LineHeight), 0.0, 2147483647.0) : 0.0;
  return static_cast<float>((static_cast<int32_t>(H) >> std::clamp(MipLevel, 0, 30)) / 400.0 * 1.1);
}

// ---- Setters

void TVykText::SetFontName(const std::u16string& Value) {
  if (FontName == Value) return;
  FontName = Value;
  Changed = true;
}

void TVykText::SetFontStyle(uint8_t Value) {
  if (FontStyle == Value) return;
  FontStyle = Value;
  Changed = true;
}

void TVykText::SetTextAlign(uint8_t Value) {
  if (TextAlign == Value) return;
  TextAlign = Value;
  Changed = true;
}

void TVykText::SetLineSpacing(int32_t Value) {
  if (LineSpacing == Value) return;
  LineSpacing = Value;
  DropImage();
  Changed = true;
}

void TVykText::SetMouseState(uint8_t Value) {
  if (MouseState == Value) return;
  MouseState = Value;
  ChildChanged = true;
}

void TVykText::SetRasterize(bool Value) {
  if (Rasterize == Value) return;
  Rasterize = Value;
  DropImage();
  ParamsChanged = true;
}

namespace vyktext_impl {

void ClearComments(TVykObject* O) {
  if (auto* T = dynamic_cast<TVykText*>(O)) T->IsComment = false;
  for (int32_t I = 0; I < O->ChildCount(); ++I) ClearComments(O->GetChild(I));
}

}  // namespace vyktext_impl

void TVykText::SetIsComment(bool Value) {
  if (IsComment == Value) return;
  if (Value) {
    TVykObject* Root = this;
    while (Root->Parent) Root = Root->Parent;
    vyktext_impl::ClearComments(Root);
  }
  IsComment = Value;
}

namespace vyktext_impl {

// Stores Value into Field; a change that makes the three colours equal or unequal needs a new
// image (the colour moves between the image and the tint).
bool StoreTextColor(TVykText& T, TFColor& Field, TFColor Value) {
  if (Field == Value) return false;
  const bool EqualBefore = T.TextColor == T.TextColorHover && T.TextColor == T.TextColorClick;
  Field = Value;
  const bool EqualAfter = T.TextColor == T.TextColorHover && T.TextColor == T.TextColorClick;
  return EqualBefore || EqualAfter;
}

}  // namespace vyktext_impl

void TVykText::SetTextColor(TFColor Value) {
  if (vyktext_impl::StoreTextColor(*this, TextColor, Value)) ParamsChanged = Changed = true;
}

void TVykText::SetTextColorHover(TFColor Value) {
  if (vyktext_impl::StoreTextColor(*this, TextColorHover, Value)) ParamsChanged = Changed = true;
}

void TVykText::SetTextColorClick(TFColor Value) {
  if (vyktext_impl::StoreTextColor(*this, TextColorClick, Value)) ParamsChanged = Changed = true;
}

// ---- The text and its image

bool TVykText::IsButtonCaption() const {
  return Parent && Parent->Props && Parent->Props->Kind == pot_Button && Parent->ChildCount() > 0 &&
         Parent->GetChild(0) == this;
}

void TVykText::FillTextParams() {
  TextParams = DefaultTextParams;
  TextParams.FontName = FontName;
  TextParams.Style = FontStyle;
  TextParams.Alignment = TextAlign;
  TextParams.LineSpacing = LineSpacing;
  if (TextColor == TextColorHover && TextColor == TextColorClick)
    TextParams.Color = FColorToARGB(StateColor(), 255);
  else
    TextParams.Color = 0xFFFFFFFFu;
  if (!ExpandedLines) ExpandedLines = MakeRef<TStringList>();
  ExpandedLines->Clear();
  if (Lines)
    for (int32_t I = 0; I < Lines->GetCount(); ++I) ExpandedLines->Add(ExpandLine(Lines->Get(I)));
}

TFloatPoint TVykText::MeasureText() {
  FillTextParams();
  TRef<TStringList> Escaped = EscapeKeyLines(*ExpandedLines);
  const std::u16string Key = BuildTextKey(*Escaped, TextParams, TVykObjectProps::HasTextTransform(Props));
  if (!VectorTextStoreMatches(VectorStore, Key)) {
    TVykSlideHost* Host = GetHost();
    try {
      VectorTextStoreLoad(VectorStore, Key, Host ? Host->FileAccessor : nullptr);
    } catch (const std::exception& E) {
      GetLog()->Log(u"Text \"" + Key.substr(0, 200) + u"\" not measured: " + FromUtf8(E.what()));
      VectorTextStoreClear(VectorStore);
    }
  }
  const TFloatPoint S = VectorTextStoreMeasure(VectorStore);
  return {S.X - vyktext_impl::TextMargin, S.Y - vyktext_impl::TextMargin};
}

void TVykText::RequestImage() {
  using namespace vyktext_impl;
  TVykSlide* Slide = GetSlide();
  if (Slide) Slide->EnsureScreenSizes();
  const TFloatPoint S = MeasureText();
  const bool Caption = IsButtonCaption();
  const double R = MeasuredSize.Y > 0 && !Caption ? S.Y / MeasuredSize.Y : 1.0;
  MeasuredSize = S;

  // The largest scale the key frames give the text (a caption: its button's).
  TVykObjectProps* ScaleProps = Caption ? Parent->Props : Props;
  double M = 0;
  if (TProjectLockHold Hold(this); ScaleProps)
    for (int32_t I = 0; I < ScaleProps->KeyFrames.Count; ++I) {
      const TVykKeyFrame* K = ScaleProps->KeyFrames.GetItem(I);
      float X = 0, Y = 0;
      if (!AnimatesScale(K)) continue;
      TVykKeyFrame::GetFieldValue(K, ScaleXRow, X);
      TVykKeyFrame::GetFieldValue(K, ScaleYRow, Y);
      M = std::max({M, std::fabs(static_cast<double>(X)), std::fabs(static_cast<double>(Y))});
    }
  // The layout sizes the text by its lines' box, which a run in a taller fallback font leaves
  // as it is while the measured canvas grows: the image is rendered at the scale that box has
  // on screen, so that it is drawn pixel for pixel.
  TFloatRect Box{0, 0, 0, 0};
  VectorTextStoreBounds(VectorStore, Box, 1);
  const double BoxHeight = FloatRectHeight(Box);
  double Scale = 0;
  if (S.Y > 0 && BoxHeight > 0) {
    if (Caption)
      Scale = M * ScaleY() * (Parent->Parent ? Parent->Parent->ScreenSize.Y : 0) / 10000.0 / BoxHeight;
    else
      Scale = M * (Parent ? Parent->ScreenSize.Y : 0) / 100.0 / BoxHeight;
  }
  const double Fitted = FitTextRenderScale(Scale, S, [this](double At) -> TFloatPoint {
    if (!VectorStore.VectorText) return {0, 0};
    try {
      return MeasureVectorTextSize(VectorStore.VectorText.Get(), At, static_cast<float>(VectorStore.Params.LineSpacing));
    } catch (const EBitmapAllocError&) {
      // Beyond any bitmap: halved further.
      return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    }
  });
  if (!(Fitted > 0)) {
    // Nothing to draw at: no key frame scales the text, nothing is measured, or a scale that is
    // not a finite positive number.
    if (S.Y > 0 && !(std::isfinite(Scale) && Scale >= 0))
      GetLog()->LogOnce(u"Text \"" + ObjectKey.ToUnicode() + u"\": render scale " + FloatToStrTrim(Scale, 3) +
                        u" is not a finite positive number; no image");
    RenderScale = 0;
    return;
  }
  RenderScale = static_cast<float>(Fitted);

  TextParams.Scale = RenderScale;
  TextParams.HeightRatio = R;
  // The sub-pixel offset: the image is rendered aligned to the device pixels it covers. The
  // layout places the bounds' corner at the object's position less the anchor's share of the
  // bounds' unrounded size; the glyphs move by the offset inside the image and the image back
  // by it, so the offset is the fraction of that corner less the corner's place in the image.
  TFloatRect Bounds{0, 0, 0, 0};
  VectorTextStoreBounds(VectorStore, Bounds, RenderScale);
  if (IsEmptyFloatRect(TextBounds)) {
    TextBounds = Bounds;
    SetSize({FloatRectWidth(TextBounds), FloatRectHeight(TextBounds)});
    FRequesting = true;
    UpdateLayout(false);
    FRequesting = false;
  }
  const TFloatPoint A = Center();
  const double OX = Bounds.Left + (A.X * 0.005 + 0.5) * FloatRectWidth(Bounds);
  const double OY = Bounds.Top + (A.Y * 0.005 + 0.5) * FloatRectHeight(Bounds);
  TextParams.Offset = {static_cast<float>(Fraction(Placement.Origin.X - OX)),
                       static_cast<float>(Fraction(Placement.Origin.Y - OY))};

  const bool Transform = TVykObjectProps::HasTextTransform(Props);
  TRef<TStringList> Escaped = EscapeKeyLines(*ExpandedLines);
  const std::u16string Key = BuildTextKey(*Escaped, TextParams, Transform);
  RawText = Props ? TIniItem::GetBytes(Props->FindItem(u"Text")) : TByteString();
  ShadowParams.SetTextSource(Transform);
  FRequestedKey = Key;
  ShadowDirty = true;
  TVykSlideHost* Host = GetHost();
  if (!Host || !Host->FileAccessor) return;
  TRef<TImage> Loaded = GetImage(Host->FileAccessor, Key);
  if (Loaded) ApplyImage(Loaded.Get(), Key);
}

void TVykText::ApplyImage(TImage* Img, const std::u16string& Key) {
  using namespace vyktext_impl;
  TRef<TStringList> KeyLines = MakeRef<TStringList>();
  TTextParams Params = DefaultTextParams;
  bool Transform = false;
  ParseTextKey(UnescapeKey(Key), *KeyLines, Params, Transform);
  TextOffset = Params.Offset;
  auto* Store = dynamic_cast<TTextBitmapStore*>(Img->Store());
  if (Store) {
    VectorTextStoreBounds(Store->Store, TextBounds, 0);
    LineHeight = static_cast<float>(VectorTextStoreLineHeight(Store->Store));
  }
  Image = ShareRef(Img);
  PreviousImage = nullptr;
  PixelStore = ShareRef(Img->Store());
  SetRequestName(Key);
  GlyphAnimator = nullptr;

  if (TVykObjectProps::HasTextTransform(Props) && Store) {
    const TTextAnimationParams Anim = Props->GetTextParams();
    const auto [First, Span] = Props->GetKeyFrameSpan();
    (void)First;
    const double Factor = Anim.BaseTime > 0 && Span > 0 ? Anim.BaseTime / Span : 1.0;
    GlyphAnimator = CreateTextTransformer(Anim.Params, Factor);
    Img->GetBitmap();  // the split render makes the glyph images
    for (int32_t I = 0; I < TxtBmpListCount(Store->Glyphs); ++I) {
      TTxtBmpItem* Item = TxtBmpListItem(Store->Glyphs, I);
      GlyphAnimator->AddGlyph(GlyphImageSize(Item->Image.Get()), Item->Pos, Item->Line, Item->Word);
    }
    GlyphAnimator->Prepare();
    FLastProgress = std::numeric_limits<float>::quiet_NaN();
  }

  SetSize({FloatRectWidth(TextBounds), FloatRectHeight(TextBounds)});
  FImageOrigin = {TextBounds.Left + 1, TextBounds.Top + 1};

  // The key frames' scale follows the measured height: the text keeps its size on screen when
  // its lines grow or shrink. The nodes are the project's, shared with the GUI thread.
  if (Props && Params.HeightRatio != 1 && std::isfinite(Params.HeightRatio)) {
    TProjectLockHold Hold(this);
    for (int32_t I = 0; I < Props->KeyFrames.Count; ++I) {
      TVykKeyFrame* K = Props->KeyFrames.GetItem(I);
      if (!AnimatesScale(K)) continue;
      float X = 0, Y = 0;
      TVykKeyFrame::GetFieldValue(K, ScaleXRow, X);
      TVykKeyFrame::GetFieldValue(K, ScaleYRow, Y);
      K->SetFieldValue(ScaleXRow, X * Params.HeightRatio);
      K->SetFieldValue(ScaleYRow, Y * Params.HeightRatio);
    }
    Props->EvaluateAt(Time - GetSlideTime(0), false);
  }

  if (!IsButtonCaption() && Props) {
    const TFloatPoint D = DeclaredSize(Props);
    const double Dw = D.X, Dh = D.Y;
    const double Ih = FloatRectHeight(TextBounds);
    if (Dw != 0 && Dh != 0 && Ih != 0) FitMode = FloatRectWidth(TextBounds) / Ih >= Dw / Dh ? 1 : 2;
  }
  ChildChanged = true;
}

std::u16string TVykText::ExpandLine(const std::u16string& Line) {
  if (!MacroParser) return Line;
  return ExpandMacros(*MacroParser, Line);
}

double TVykText::GlyphProgress() {
  if (!Props) return -1;
  const auto [First, Span] = Props->GetKeyFrameSpan();
  if (!(Span > 0)) return -1;
  return (Time - (GetSlideTime(0) + First)) / Span;
}

bool TVykText::GlyphAnimationChanged() {
  if (!GlyphAnimator) return false;
  const auto T = static_cast<float>(GlyphProgress());
  const float Last = FLastProgress;
  FLastProgress = T;
  if (Last == T) return false;
  GlyphAnimator->SetTime(T);
  // Outside the interval every glyph keeps its first or its last state.
  return GlyphAnimator->IsActiveAt(T) || (Last == Last && GlyphAnimator->IsActiveAt(Last));
}

TFColor TVykText::StateColor() const {
  return MouseState == 1 ? TextColorHover : MouseState == 2 ? TextColorClick : TextColor;
}

TFColor TVykText::StateDisplayColor() const {
  return MouseState == 1 ? DisplayColorHover : MouseState == 2 ? DisplayColorClick : DisplayColor;
}

TTextBitmapStore* TVykText::TextStore() const {
  return Image ? dynamic_cast<TTextBitmapStore*>(Image->Store()) : nullptr;
}
