#include "objects/VykText.h"

#include "text/TextBitmapStore.h"

// ---- Overrides

void TVykText::Dispose() {
  GlyphAnimator = nullptr;
  Lines = nullptr;
  ExpandedLines = nullptr;
  MacroParser = nullptr;
  Iptc = nullptr;
  VectorTextStoreClear(VectorStore);
  TVykImage::Dispose();
}

void TVykText::UpdateLayout(bool Recursive) { TVykImage::UpdateLayout(Recursive); }

bool TVykText::PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) {
  return TVykImage::PointToLocal(Point, LocalX, LocalY);
}

void TVykText::DrawContent(T3DDrawer* Drawer) { TVykImage::DrawContent(Drawer); }

TSysBitmap* TVykText::GetProfileLookup() { return nullptr; }

void TVykText::LoadProps(TVykObjectProps* Node) { TVykImage::LoadProps(Node); }

void TVykText::Reload(TVykObjectProps* Node, bool Flag) { TVykImage::Reload(Node, Flag); }

void TVykText::SetDefaults(bool Flag) { TVykImage::SetDefaults(Flag); }

void TVykText::Animate(double ATime, bool Recursive) {
  Time = ATime;
  TVykImage::Animate(ATime, Recursive);
}

void TVykText::Preload(T3DDrawer* Drawer) { TVykImage::Preload(Drawer); }

void TVykText::CommitState(bool Recursive) { TVykImage::CommitState(Recursive); }

void TVykText::ScreenSizeChanged() {}

void TVykText::GetDrawParams(TDrawImageParams& Params, T3DDrawer* Drawer) { TVykImage::GetDrawParams(Params, Drawer); }

void TVykText::LoadImage() {}

float TVykText::GetContentOpacity() { return TVykImage::GetContentOpacity(); }

// ---- Setters

void TVykText::SetFontName(const std::u16string& Value) { FontName = Value; }
void TVykText::SetFontStyle(uint8_t Value) { FontStyle = Value; }
void TVykText::SetTextAlign(uint8_t Value) { TextAlign = Value; }
void TVykText::SetLineSpacing(int32_t Value) { LineSpacing = Value; }
void TVykText::SetMouseState(uint8_t Value) { MouseState = Value; }
void TVykText::SetRasterize(bool Value) { Rasterize = Value; }
void TVykText::SetIsComment(bool Value) { IsComment = Value; }
void TVykText::SetTextColor(TFColor Value) { TextColor = Value; }
void TVykText::SetTextColorHover(TFColor Value) { TextColorHover = Value; }
void TVykText::SetTextColorClick(TFColor Value) { TextColorClick = Value; }

bool TVykText::IsButtonCaption() const { return false; }
void TVykText::FillTextParams() {}
TFloatPoint TVykText::MeasureText() { return {0, 0}; }
void TVykText::RequestImage() {}
void TVykText::ApplyImage(TImage*, const std::u16string&) {}
std::u16string TVykText::ExpandLine(const std::u16string& Line) { return Line; }
bool TVykText::GlyphAnimationChanged() { return false; }
double TVykText::GlyphProgress() { return -1; }
TFColor TVykText::StateColor() const { return TextColor; }
TFColor TVykText::StateDisplayColor() const { return DisplayColor; }
TTextBitmapStore* TVykText::TextStore() const { return nullptr; }
