/*
 * Surrounds an inner text editor with a drawn frame and button parts whose highlights fade in and
 * out. Mouse, focus and editor events settle which part is hovered or pressed; UpdateFades turns
 * that into fades, and UpdateFrameImages renders each part into a cached image that Paint copies
 * out. While a fade runs, DoUpdate and Invalidate keep requesting the next step. Layout has to
 * match the size and button kind before fades or images are computed, since both loop over its
 * parts.
 */
#include "controls/FrameEdit.h"

#include <algorithm>
#include <cmath>

#include "foundation/Tick.h"
#include "imaging/Colors.h"

namespace {

uint32_t FrameEditNowMs() { return static_cast<uint32_t>(TickCount64()); }

}  // namespace

// Works out the level from the clock and, as a side effect, clears Active once the end is reached.
// The signed difference matters: a fade-out has its StartTick in the future, so a negative elapsed
// time times a negative Rate gives a positive level.
float FadeValue(TEditFade& Fade) {
  if (!Fade.Active) return Fade.On ? 1.0f : 0.0f;
  const auto Elapsed = static_cast<int32_t>(FrameEditNowMs() - Fade.StartTick);
  const float V = static_cast<float>(Elapsed) * Fade.Rate;
  if (Fade.On ? V >= 1.0f : V <= 0.0f) {
    Fade.Active = false;
    return Fade.On ? 1.0f : 0.0f;
  }
  return std::clamp(V, 0.0f, 1.0f);
}

// Starts from the level shown now, so reversing a half-done fade does not jump. If less than about
// one millisecond would remain, it switches at once; the result tells whether anything changed.
bool FadeStart(TEditFade& Fade, bool On, int32_t Duration) {
  const float C = FadeValue(Fade);
  const double Rest = static_cast<double>(Duration) * (On ? 1.0 - C : C);
  if (Duration <= 0 || std::nearbyint(Rest) < 1) {
    const bool Changed = Fade.Active || Fade.On != On;
    Fade.Active = false;
    Fade.On = On;
    return Changed;
  }
  const auto Done = static_cast<uint32_t>(std::lround(static_cast<double>(Duration) * C));
  const uint32_t Now = FrameEditNowMs();
  Fade.Active = true;
  Fade.On = On;
  Fade.Rate = (On ? 1.0f : -1.0f) / static_cast<float>(Duration);
  // With Duration 200 and level 0.75, Done is 150. Fading out starts at Now + 150, so the level is
  // -150 * -1/200 = 0.75 now and 0 after 150 ms; fading in starts at Now - 150 and needs 50 ms
  // more.
  Fade.StartTick = On ? Now - Done : Now + Done;
  return true;
}

TFrameEdit::TFrameEdit(TDrawFrame* Frame) : TFrameControl(Frame) {
  try {
    Style = GetControlStyle<TEditStyle>(this, "edit");
    if (Style)
      if (TStyleState* Def = Style->GetState(u"def")) Font = Def->Font;
    if (!Style) TFrameControl::GetFont(Font);
    if (TDrawFrame* F = CreateChildFrame()) {
      Editor = new TFrameEditText(F);
      static const int32_t Codes[] = {fcnDestroying, fcnChanged, fcnMouseInput, fcnMouseLeave};
      Editor->GetEvents()->AddHandlers(Codes, this);
    }
    Relayout();
  } catch (...) {
    // The base constructor has already linked this control to its parent and frame, so both must
    // let go of it before the exception leaves.
    AbandonCreation();
    throw;
  }
}

void TFrameEdit::Dispose() {
  for (TRef<TImage>& I : PartImages) I = nullptr;
  TFrameControl::Dispose();
}

std::u16string TFrameEdit::GetText() const { return Editor ? Editor->Text() : std::u16string(); }

void TFrameEdit::SetText(const std::u16string& S) {
  if (Editor) Editor->SetText(S);
}

void TFrameEdit::SetButtonKind(int32_t Kind) {
  if (Kind == ButtonKind) return;
  ButtonKind = Kind;
  // A hovered button may not exist in the new kind, so it falls back to part 0; -1 stays -1.
  HoverPart = std::min(HoverPart, 0);
  PressedPart = -1;
  Relayout();
  UpdateFades();
  Invalidate();
}

void TFrameEdit::Relayout() {
  Layout = TEditStyle::Layout(Width, Height, ButtonKind);
  if (Editor) Editor->SetBounds(Layout.TextRect);
  UpdateFrameImages(true);
}

void TFrameEdit::UpdateFrameImages(bool InvalidateChanged) {
  bool Changed = false;
  const bool Enabled = IsEnabled();
  for (int32_t I = 0; I < 3; ++I) {
    TRef<TImage>& Slot = PartImages[I];
    // Slots past the current part count are emptied, so a button dropped by a kind change leaves
    // no old image.
    if (I >= Layout.PartCount || !Style) {
      Changed |= Slot != nullptr;
      Slot = nullptr;
      continue;
    }
    const TRect& R = Layout.Parts[I].Rect;
    // A part looks pressed only while the pointer is over it: press part 1 and drag to part 2, and
    // neither looks pressed until the pointer returns.
    const bool Pressed = I == PressedPart && I == HoverPart;
    Changed |= Style->DrawPart(Slot, I, R.Right - R.Left, R.Bottom - R.Top, FadeValue(Fades[I]), Pressed, Enabled);
  }
  if (Changed && InvalidateChanged) Invalidate();
}

bool TFrameEdit::AnyFadeRunning() {
  bool Running = false;
  // There is no early exit, because every part's FadeValue must run to retire its finished fade.
  for (int32_t I = 0; I < Layout.PartCount; ++I) {
    FadeValue(Fades[I]);  // ends a fade that reached its end
    Running |= Fades[I].Active;
  }
  return Running;
}

void TFrameEdit::AfterFadeChange(bool Changed) {
  if (!Changed) return;
  if (AnyFadeRunning()) {
    RequestUpdate();
    Invalidate();
  } else {
    UpdateFrameImages(true);
  }
}

void TFrameEdit::UpdateFades() {
  bool Changed = false;
  for (int32_t I = 0; I < Layout.PartCount; ++I) {
    const bool On = I == 0 ? FrameLit() : I == HoverPart;
    // A part already heading for this state is skipped, so repeated mouse moves do not restart its
    // fade.
    if (On == Fades[I].On) continue;
    const TEditPart& P = Layout.Parts[I];
    Changed |= FadeStart(Fades[I], On, On ? P.FadeInTime : P.FadeOutTime);
  }
  AfterFadeChange(Changed);
}

void TFrameEdit::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Editor && Sender == Editor) {
    switch (Code) {
      case fcnDestroying:
        // The editor is going away, and the later null tests rely on this pointer being cleared.
        Editor = nullptr;
        break;
      case fcnChanged:
        Changed(Data);
        break;
      case fcnMouseInput:
        if (!TextHover || HoverPart != 0) {
          TextHover = 1;
          HoverPart = 0;
          UpdateFades();
        }
        break;
      case fcnMouseLeave:
        TextHover = 0;
        HoverPart = -1;
        UpdateFades();
        break;
      default:
        break;
    }
  }
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TFrameEdit::Paint(TDrawSurface* Surface) {
  // Passes false because the control is being painted already; invalidating here would ask for
  // another paint.
  if (AnyFadeRunning()) UpdateFrameImages(false);
  for (int32_t I = 0; I < Layout.PartCount; ++I)
    if (TImage* Image = PartImages[I].Get()) {
      const TRect& R = Layout.Parts[I].Rect;
      Surface->DrawImage(Image, R, R.Left, R.Top);
    }
}

int32_t TFrameEdit::HitTest(TMouseData* Mouse) {
  // An unfocused edit lets the wheel pass, whatever AcceptsWheel says.
  if (Mouse->Kind == mkWheel && !Focused) return 0;
  return ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y) ? 1 : 0;
}

void TFrameEdit::MouseInput(TMouseData* Mouse) {
  TFrameControl::MouseInput(Mouse);
  if (!IsEnabled()) {
    if (PressedPart >= 0) {
      PressedPart = -1;
      UpdateFrameImages(true);
    }
    return;
  }
  const int32_t OldHover = HoverPart, OldPressed = PressedPart;
  if (ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y)) {
    HoverPart = 0;
    // Part 0 is the fallback for the whole control; a button whose rectangle holds the point
    // replaces it.
    for (int32_t I = 1; I < Layout.PartCount; ++I)
      if (PointInRect(Layout.Parts[I].Rect, Mouse->Pos)) HoverPart = I;
  } else {
    HoverPart = -1;
  }
  bool Clicked = false;
  if ((Mouse->Kind == mkDown || Mouse->Kind == mkDouble) && Mouse->Button == mbLeft) {
    PressedPart = HoverPart;
    Clicked = HoverPart >= 0;
  } else if ((Mouse->Kind == mkUp && Mouse->Button == mbLeft) || !(Mouse->Shift & msLeftHeld)) {
    PressedPart = -1;
  }
  UpdateFades();
  // Fades do not carry the pressed look, so a hover or press change needs its own redraw.
  if (HoverPart != OldHover || PressedPart != OldPressed) UpdateFrameImages(true);
  // The click fires on the press, not the release, and last, so its handlers find the part states
  // already updated.
  if (Clicked) Click();
}

void TFrameEdit::MouseLeave() {
  TFrameControl::MouseLeave();
  // PressedPart is kept, so coming back with the button still held shows the part pressed again.
  HoverPart = -1;
  UpdateFades();
  UpdateFrameImages(true);
}

void TFrameEdit::EnabledChanged() {
  TFrameControl::EnabledChanged();
  const bool Enabled = IsEnabled();
  if (!Enabled) {
    PressedPart = -1;
    HoverPart = -1;
  }
  if (Editor) {
    Editor->ReadOnly = Enabled ? 0 : 1;
    // The editor takes the dimmed (or restored) font.
    NotifyStyleChanged(Editor);
    Editor->Invalidate();
  }
  Relayout();
  Invalidate();
}

void TFrameEdit::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameControl::ConstrainSize(W, H);
  // AutoHeight overrides the requested height. Without a style the preferred height is just the
  // current one, which would block every height change.
  if (AutoHeight && Style) H = GetPreferredHeight(W);
}

void TFrameEdit::Resized() {
  // The layout goes first, so handlers of notification 8 see parts that fit the new size.
  Relayout();
  TFrameControl::Resized();
}

void TFrameEdit::FocusChanged() {
  TFrameControl::FocusChanged();
  UpdateFades();
}

void TFrameEdit::DoUpdate() {
  TFrameControl::DoUpdate();
  if (AnyFadeRunning()) {
    RequestUpdate();
    Invalidate();
  } else {
    // The last step of a fade that ended since the last paint.
    UpdateFrameImages(true);
  }
}

void TFrameEdit::GetFont(TFontParams& F) {
  F = Font;
  if (!IsEnabled())
    if (TControlStyles* S = GetControlStyles()) {
      const uint32_t C = S->Shadow3D;
      // Only the copy is dimmed, so Font survives for re-enabling. The bytes are taken lowest
      // first: 0x00332211 gives {0x11, 0x22, 0x33}.
      F.Color = TFColor{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
    }
}

int32_t TFrameEdit::GetPreferredWidth() {
  if (!Style || !Editor) return TFrameControl::GetPreferredWidth();
  return Style->GetOuterSize(Editor->GetPreferredWidth(), Editor->GetPreferredHeight(0), ButtonKind).X;
}

int32_t TFrameEdit::GetPreferredHeight(int32_t W) {
  if (!Style || !Editor) return TFrameControl::GetPreferredHeight(W);
  // W plays no part here: the height comes from the editor's own preferred size plus what the
  // style adds for this button kind.
  return Style->GetOuterSize(Editor->GetPreferredWidth(), Editor->GetPreferredHeight(0), ButtonKind).Y;
}
