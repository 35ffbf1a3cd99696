/*
 * Keeps a tool-bar button's look in step with its flags: mouse input, Flat, Down and the enabled
 * state lead to UpdateState, which maps the flags to a style state through StateName. The view for
 * that state is made at paint time, while a separate view, HitView, decides which pixels react to
 * the mouse. The content caption takes part in sizing through ConstrainSize and is placed by
 * PlaceContent, again on a resize or a content event.
 */
#include "controls/StyledSpeedButton.h"

#include <algorithm>

TStyledSpeedButton::TStyledSpeedButton(TDrawFrame* Frame) : TFrameSpeedButton(Frame) {
  try {
    Style = GetControlStyle<TSpeedButtonStyle>(this, "spdbtn");
    UpdateState();
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

void TStyledSpeedButton::Dispose() {
  HitView = nullptr;
  View = nullptr;
  CurrentState = nullptr;
  TFrameSpeedButton::Dispose();
}

std::u16string_view TStyledSpeedButton::StateName() {
  if (!IsEnabled()) return Flat ? u"" : u"disabled";
  // A held button looks down while the mouse is on it and hot when dragged off; a release out
  // there does not click.
  if (Down || (Pressed && Hot)) return u"down";
  if (Hot || Pressed) return u"hot";
  return Flat ? u"" : u"def";
}

void TStyledSpeedButton::UpdateState() {
  const std::u16string_view Name = StateName();
  // An empty name skips the lookup and leaves a null state, for which Paint draws no box.
  TStyleState* State = Style && !Name.empty() ? Style->GetState(Name) : nullptr;
  if (State == CurrentState) return;
  CurrentState = State;
  View = nullptr;
  Invalidate();
  PlaceContent();
}

void TStyledSpeedButton::PlaceContent() {
  if (!Content || !Style) return;
  const TStyleMargins& M = Style->ContentMargins;
  const auto L = static_cast<int32_t>(M.Left), T = static_cast<int32_t>(M.Top);
  const auto R = static_cast<int32_t>(M.Right), B = static_cast<int32_t>(M.Bottom);
  const int32_t Drop = DropDown ? Style->DropWidth : 0;
  // The terms reduce to Width - R - Drop and Height - B: a width of 100 with margins 4 and 6 and a
  // drop-down of 12 puts the right edge at 82.
  const TRect Rc{L, T, Width - (L + R) - Drop + L, Height - (T + B) + T};
  Content->SetBounds(Rc);
  // The caption's baseline counts from its own top, so the top is added; a negative one means none
  // and must not be shifted.
  Baseline = Content->Baseline < 0 ? -1 : Content->Baseline + Rc.Top;
}

int32_t TStyledSpeedButton::HitPart(int32_t X, int32_t Y) {
  if (!HitView || HitView->Width != Width || HitView->Height != Height) {
    TStyleState* Hit = Style ? Style->GetState(u"hittest") : nullptr;
    TStyleState::UpdateView(Hit, HitView, Width, Height);
  }
  // The pixel test comes first, so a transparent corner within the drop-down strip gives 0 too.
  // With Width 100 and DropWidth 12 the strip starts at X = 88.
  if (!HitView || !HitView->HitTest(X, Y)) return 0;
  return DropDown && Style && X >= Width - Style->DropWidth ? 2 : 1;
}

TRect TStyledSpeedButton::GlyphRect(int32_t Index) {
  TImage* G = Style && DropDown ? Style->GetGlyph(Index) : nullptr;
  if (!G) return {0, 0, 0, 0};
  const TPoint S = G->Params().Size;
  // Centred in the drop-down strip: Width 100, DropWidth 12 and a glyph 6 wide give 88 + 3 = 91.
  const int32_t X = Width - Style->DropWidth + (Style->DropWidth - S.X) / 2;
  const int32_t Y = (Height - S.Y) / 2;
  return {X, Y, X + S.X, Y + S.Y};
}

void TStyledSpeedButton::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Content && Sender == Content && (Code == fcnChanged || Code == fcnChildAdded || Code == fcnChildRemoved)) {
    SetSize(Width, Height);
    PlaceContent();
  }
  TFrameSpeedButton::HandleEvent(Sender, Code, Data);
}

void TStyledSpeedButton::EnabledChanged() {
  TFrameSpeedButton::EnabledChanged();
  // The content takes the font of the new state (disabled text is dimmed).
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  UpdateState();
}

void TStyledSpeedButton::GetFont(TFontParams& Font) {
  TFrameSpeedButton::GetFont(Font);
  DimDisabledTextFont(this, Font);
}

TFrameCaption* TStyledSpeedButton::GetContent() {
  if (Content) return Content;
  TDrawFrame* F = CreateChildFrame();
  if (!F) return nullptr;
  TFrameCaption* C = CreateFrameCaption(F, u"");
  C->SetAlignment(caCenter);
  static const int32_t Codes[] = {fcnChanged, fcnChildAdded, fcnChildRemoved};
  C->GetEvents()->AddHandlers(Codes, this);
  // Set before PlaceContent, which returns at once while Content is null.
  Content = C;
  PlaceContent();
  return C;
}

void TStyledSpeedButton::SetFlat(bool Value) {
  if ((Flat != 0) == Value) return;
  Flat = Value ? 1 : 0;
  UpdateState();
}

void TStyledSpeedButton::SetFixedSize(bool Value) {
  if ((FixedSize != 0) == Value) return;
  FixedSize = Value ? 1 : 0;
  // The size asked for is the present one; setting it again runs ConstrainSize under the new rule.
  SetSize(Width, Height);
}

void TStyledSpeedButton::ContentChanged() {
  SetSize(Width, Height);
  PlaceContent();
  Invalidate();
}

void TStyledSpeedButton::DownChanged() {
  UpdateState();
  TFrameSpeedButton::DownChanged();
}

void TStyledSpeedButton::ConstrainSize(int32_t& W, int32_t& H) {
  if (FixedSize || !Style) {
    TFrameSpeedButton::ConstrainSize(W, H);
    return;
  }
  const int32_t Drop = DropDown ? Style->DropWidth : 0;
  if (AutoWidth || AutoHeight) {
    const TStyleMargins& M = Style->ContentMargins;
    TFrameCaption* C = GetContent();
    const int32_t Cw = C ? C->GetPreferredWidth() : 0;
    const int32_t Ch = C ? C->GetPreferredHeight(Cw) : 0;
    // A caption 50 wide with margins 4 and 6 and a drop-down of 12 gives W = 72. The style's
    // default size then acts as a minimum, and the base class has the last word.
    if (AutoWidth) W = Cw + static_cast<int32_t>(M.Left + M.Right) + Drop;
    if (AutoHeight) H = Ch + static_cast<int32_t>(M.Top + M.Bottom);
  }
  W = std::max(W, Style->DefWidth + Drop);
  H = std::max(H, Style->DefHeight);
  TFrameSpeedButton::ConstrainSize(W, H);
}

bool TStyledSpeedButton::ContainsPoint(int32_t X, int32_t Y) { return HitPart(X, Y) != 0; }

int32_t TStyledSpeedButton::HitTest(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel && !AcceptsWheel) return 0;
  return HitPart(Mouse->Pos.X, Mouse->Pos.Y);
}

void TStyledSpeedButton::MouseInput(TMouseData* Mouse) {
  TFrameSpeedButton::MouseInput(Mouse);
  if (!IsEnabled()) return;
  // Every record carries the pointer's place: a press where no move came first finds it too.
  const uint8_t NowHot = HitPart(Mouse->Pos.X, Mouse->Pos.Y) != 0 ? 1 : 0;
  if (NowHot != Hot) {
    Hot = NowHot;
    UpdateState();
    // The separator glyph shows while hot.
    if (DropDown) Invalidate();
  }
  if (Mouse->Kind == mkDown || Mouse->Kind == mkDouble) {
    if (Mouse->Captured || Mouse->Button != mbLeft) return;
    // The drop-down part acts on the press and leaves Pressed at 0, so its release causes no
    // click.
    if (DropDown && Mouse->HitCode == 2) {
      DropDownClick();
      return;
    }
    if (!Hot) return;
    Pressed = 1;
    if (GetTabStop()) SetFocus();
    UpdateState();
  } else if (Mouse->Kind == mkUp) {
    if (Mouse->Button != mbLeft || !Pressed) return;
    // Pressed is cleared and the look updated before DoClick, so whatever the click runs finds the
    // button released.
    Pressed = 0;
    UpdateState();
    if (Hot) DoClick();
  }
}

void TStyledSpeedButton::MouseLeave() {
  TFrameSpeedButton::MouseLeave();
  if (!Hot) return;
  // Pressed stays set, so a held button can still click when the mouse comes back before the
  // release.
  Hot = 0;
  UpdateState();
  if (DropDown) Invalidate();
}

void TStyledSpeedButton::Resized() {
  // HitView is dropped here and remade by the next HitPart; View needs no reset, as Paint checks
  // its size.
  HitView = nullptr;
  PlaceContent();
  Invalidate();
  TFrameSpeedButton::Resized();
}

void TStyledSpeedButton::ChildRemoved(TFrameControl* Child) {
  if (Child && Child == Content) Content = nullptr;
  TFrameSpeedButton::ChildRemoved(Child);
}

void TStyledSpeedButton::GetPaintExtent(TRect& Extent) {
  TFrameSpeedButton::GetPaintExtent(Extent);
  if (View) Extent = RectUnion(Extent, View->Bounds);
  if (DropDown) Extent = RectUnion(Extent, GlyphRect(0));
}

void TStyledSpeedButton::Paint(TDrawSurface* Surface) {
  if (CurrentState && Width > 0 && Height > 0) {
    if (!View || View->Width != Width || View->Height != Height) View = CurrentState->GetStage(Width, Height);
    if (View) View->Draw(Surface, View->Bounds, 0, 0);
  }
  if (!DropDown) return;
  const TRect R = GlyphRect(0);
  if (TImage* G = Style->GetGlyph(0)) Surface->DrawImage(G, R, R.Left, R.Top);
  if (Hot)
    if (TImage* G = Style->GetGlyph(1)) Surface->DrawImage(G, R, R.Left, R.Top);
}

TFrameSpeedButton* CreateStyledSpeedButton(TDrawFrame* Frame, std::u16string_view Name) {
  auto* B = new TStyledSpeedButton(Frame);
  B->SetName(Name);
  return B;
}
