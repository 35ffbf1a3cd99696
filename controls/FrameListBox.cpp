/*
 * Hosts a frame list inside a scroll box and keeps content size, scroll offset and active item in
 * step. The list's events arrive in HandleEvent: a change lays everything out again through
 * UpdateListLayout, while wheel, key and active-child events end in ScrollContentTo, which clamps
 * the offset. That offset is the content's Y position, zero or negative as the content moves up.
 * Content, Viewport and List may be null, so the methods check them before use.
 */
#include "controls/FrameListBox.h"

#include <algorithm>
#include <cmath>

#include "appframe/wnd/VirtualKeys.h"
#include "foundation/FloatTypes.h"

TFrameListBox::TFrameListBox(TDrawFrame* Frame) : TFrameScrollBox(Frame) {
  try {
    if (TControlStyles* S = GetControlStyles(); S && Viewport) {
      // The low byte goes first and alpha is forced to 255: 0x00112233 gives 0x33, 0x22, 0x11,
      // 255.
      const uint32_t C = S->TextBack;
      Viewport->SetColor(
          TFColorA{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16), 255});
    }
    List = CreateList(CreateChildFrame());
    if (List) {
      List->SetBackColor(0);
      static constexpr int32_t Heard[] = {fcnChanged, fcnMouseInput, fcnKeyInputUnhandled, fcnActiveChildChanged,
                                          fcnDestroying};
      List->GetEvents()->AddHandlers(Heard, this);
    }
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

void TFrameListBox::Dispose() {
  // Set before the base teardown, so that HandleEvent ignores list events raised while the
  // children go.
  FDisposingBox = 1;
  TFrameScrollBox::Dispose();
  List = nullptr;
}

TFrameList* TFrameListBox::CreateList(TDrawFrame* AFrame) {
  return AFrame ? CreateFrameList(AFrame, u"list") : nullptr;
}

void TFrameListBox::UpdateListLayout() {
  if (!List || !Content || !Viewport) return;
  const int32_t W = List->GetPreferredWidth();
  const int32_t H = List->GetPreferredHeight(W);
  Content->SetSize(W, H);
  // With a preferred width of 300 and a view of 200, FitWidth cuts the content to 200; a preferred
  // width of 150 is widened to 200 with or without it.
  if (Content->Width < Viewport->Width || (FitWidth && Content->Width > Viewport->Width))
    Content->SetSize(Viewport->Width, Content->Height);
  // Once everything fits, an offset left from a taller content must go, or the top rows would stay
  // hidden.
  if (Viewport->Height >= Content->Height) Content->SetPosition(Content->GetPosition().X, 0);
  if (ListFollowsContent)
    List->SetSize(Content->Width, Content->Height);
  else
    List->SetSize(W, H);
  if (ShrinkWidth && List->Width > Viewport->Width) {
    List->SetSize(Viewport->Width, List->Height);
    Content->SetSize(List->Width, Content->Height);
  }
  // The row step is the average height over all items, hidden ones included: 205 pixels and 10
  // items give 20. The count test avoids a division by zero.
  if ((ScrollFlags & lbsRows) && List->Count() > 0)
    SetVSteps(TScrollSteps{Content->Height / List->Count(), Viewport->Height});
}

void TFrameListBox::ScrollContentTo(int32_t Y) {
  if (!Content || !Viewport) return;
  // A view of 100 and a content of 250 allow -150 to 0. For a shorter content, min keeps the lower
  // bound at 0, as clamp needs ordered bounds.
  Y = std::clamp(Y, std::min(Viewport->Height - Content->Height, 0), 0);
  const TPoint At = Content->GetPosition();
  if (At.Y != Y) Content->SetPosition(At.X, Y);
}

void TFrameListBox::ScrollIntoView(const TRect& R) {
  if (!Content || !Viewport) return;
  const int32_t Y = Content->GetPosition().Y;
  // With a view of 100 and Y at -50, a rectangle from 160 to 180 ends at 130, so Y becomes 100 -
  // 180 = -80.
  if (R.Top + Y < 0)
    ScrollContentTo(-R.Top);
  else if (R.Bottom + Y > Viewport->Height)
    ScrollContentTo(Viewport->Height - R.Bottom);
}

void TFrameListBox::ScrollItemIntoView(TFrameListItem* AItem) {
  if (!AItem || !List || AItem->List != List) return;
  const TPoint L = List->GetPosition();
  TRect R = AItem->GetBoundsRect();
  // From list coordinates to the content coordinates ScrollIntoView expects.
  R.Left += L.X, R.Right += L.X, R.Top += L.Y, R.Bottom += L.Y;
  ScrollIntoView(R);
}

void TFrameListBox::ScrollActiveIntoView() {
  if (List) ScrollItemIntoView(List->ActiveItem());
}

int32_t TFrameListBox::RowHeight() const {
  if (List)
    for (TFrameListItem* It : List->Items)
      if (It->IsVisible()) return It->Height;
  return 0;
}

bool TFrameListBox::PageKey(bool Down) {
  if (!List || !Content || !Viewport) return false;
  TFrameListItem* A = List->ActiveItem();
  TFrameListItem* Target = nullptr;
  if (!A) {
    Target = List->NextItem(nullptr, true);
  } else {
    // Must come before ViewTop is read, since it may move the content.
    ScrollItemIntoView(A);
    const int32_t ListY = List->GetPosition().Y;
    const int32_t ViewTop = -Content->GetPosition().Y;
    const int32_t Page = Viewport->Height;
    // The edge item of the page shown, or of the next page when the active item is that edge.
    auto EdgeItem = [&](int32_t Top, int32_t Bottom) -> TFrameListItem* {
      TFrameListItem* Found = nullptr;
      for (TFrameListItem* It : List->Items) {
        if (!It->IsVisible() || !It->IsEnabled() || !It->GetSelectable()) continue;
        const int32_t T = It->GetPosition().Y + ListY, B = T + It->Height;
        // Only items wholly inside the range count. Items are in display order, so going up takes
        // the first match and going down the last.
        if (T < Top || B > Bottom) continue;
        if (!Down) return It;
        Found = It;
      }
      return Found;
    };
    Target = EdgeItem(ViewTop, ViewTop + Page);
    // With rows of 20, a page of 100 and the active item at 80 to 100, Page Down searches 80 to
    // 180 and picks the row at 160.
    if (Target == A || !Target) {
      const int32_t ATop = A->GetPosition().Y + ListY, ABottom = ATop + A->Height;
      Target = Down ? EdgeItem(ATop, ATop + Page) : EdgeItem(ABottom - Page, ABottom);
    }
    // An active item taller than the page can leave no match; it then stays active and the key
    // still counts as handled.
    if (!Target) Target = A;
  }
  if (Target && Target != A) TFrameControl::SetActiveChild(List, Target);
  return true;
}

void TFrameListBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameScrollBox::HandleEvent(Sender, Code, Data);
  if (FDisposingBox || !List || Sender != List) return;
  switch (Code) {
    case fcnDestroying:
      // The list can be destroyed before the box; the other methods then see null.
      List = nullptr;
      break;
    case fcnChanged:
      UpdateListLayout();
      break;
    case fcnMouseInput: {
      auto* M = static_cast<TMouseData*>(Data);
      if (!M || M->Kind != mkWheel || !Content || !Viewport || Content->Height <= Viewport->Height) break;
      const float Delta = WheelDeltaY(M->WheelInfo, this);
      double Amount = 0;
      if (Delta != 0) {
        TControlStyles* S = GetControlStyles();
        Amount = Delta * (S ? S->ScaleY : 1.0);
      } else {
        Amount = static_cast<double>(WheelSteps(M->WheelInfo)) *
                 ((ScrollFlags & lbsFixedWheelStep) ? WheelStep : RowHeight());
      }
      // A positive amount raises Y and so moves towards the top of the list.
      ScrollContentTo(Content->GetPosition().Y + RoundToInt32(Amount));
      break;
    }
    case fcnKeyInputUnhandled: {
      auto* K = static_cast<TKeyboardData*>(Data);
      if (!K || K->Action != 1 || K->Handled) break;
      const uint8_t Mods = K->Shift & (ssShift | ssAlt | ssCtrl);
      if ((K->Key == vkPrior || K->Key == vkNext) && !(Mods & ssCtrl)) {
        if (PageKey(K->Key == vkNext)) K->Handled = 1;
      } else if (K->Key == 'A' && Mods == ssCtrl) {
        if (List->MultiSelect) List->SelectAll();
        // Ctrl+A is consumed even when the list is single-select and nothing changes.
        K->Handled = 1;
      }
      break;
    }
    case fcnActiveChildChanged:
      ScrollActiveIntoView();
      break;
    default:
      break;
  }
}

void TFrameListBox::Resized() {
  TFrameScrollBox::Resized();
  UpdateListLayout();
}

void TFrameListBox::MouseInput(TMouseData* Mouse) {
  TFrameScrollBox::MouseInput(Mouse);
  if (Mouse->Kind == mkDown && Mouse->Button == mbLeft && ClickFocus && List && List->IsEnabled() && List->IsVisible())
    List->SetFocus();
}

bool TFrameListBox::ContainsPoint(int32_t X, int32_t Y) {
  return ClickFocus ? TFrameControl::ContainsPoint(X, Y) : TFrameScrollBox::ContainsPoint(X, Y);
}

int32_t TFrameListBox::GetPreferredWidth() {
  if (!List) return Width;
  // Adds what the box needs beside its view: box 220, view 200 and a list wanting 300 give 320.
  return List->GetPreferredWidth() + (Width - (Viewport ? Viewport->Width : 0));
}

TFrameListBox* CreateFrameListBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* B = new TFrameListBox(Frame);
  B->SetName(Name);
  return B;
}
