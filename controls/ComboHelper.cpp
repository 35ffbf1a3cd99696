#include "controls/ComboHelper.h"

#include <algorithm>

#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/ComboIcon.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/FrameSpeedButton.h"
#include "foundation/CaseFolding.h"
#include "foundation/Tick.h"

namespace {

// Wait after a close before a click opens the list again (the click that closed it).
constexpr int64_t ComboReopenDelayMs = 200;
// Typed characters further apart than this start a new search.
constexpr int64_t ComboSearchResetMs = 1000;
// The code the open anchor's disposal reaches the helper with. The helper subscribes it after
// PopupAt, so it is told before the menu, which closes when its anchor goes.
constexpr int32_t ComboOpenAnchorGoing = -1;

bool ComboStartsWith(std::u16string_view S, std::u16string_view Prefix) {
  return S.size() >= Prefix.size() && SameTextFolded(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// ---- TPopupHelper ----

void TPopupHelper::Dispose() {
  for (TComboData* D : Controls) delete D;
  Controls.clear();
  if (TPopupMenu* M = std::exchange(Menu, nullptr)) {
    M->OnClose = {};
    if (M->FormServices) M->FormServices->Free();
  }
  TEventHandler::Dispose();
}

TComboData* TPopupHelper::Find(TRefObject* C, bool OrFace) const {
  if (!C) return nullptr;
  for (TComboData* D : Controls)
    if (D->Anchor == C || (OrFace && D->Face == C)) return D;
  return nullptr;
}

TComboData* TPopupHelper::Register(TFrameControl* Anchor, TFrameControl* Face, TComboGetText Getter,
                                   TComboSetText Setter, TComboDropState OnDropState, bool FocusFace) {
  if (!Anchor || Find(Anchor, false)) return nullptr;
  if (!Face) Face = Anchor;
  auto* D = new TComboData;
  D->Anchor = Anchor;
  D->Face = Face;
  D->Getter = Getter;
  D->Setter = Setter;
  D->OnDropState = OnDropState;
  D->FocusFace = FocusFace ? 1 : 0;
  Controls.push_back(D);
  if (Face != Anchor) Face->GetEvents()->AddHandler(fcnMouseInput, this);
  static constexpr int32_t Heard[] = {fcnClick, fcnKeyInputUnhandled, fcnDestroying, fcnMouseInput};
  Anchor->GetEvents()->AddHandlers(Heard, this);
  return D;
}

void TPopupHelper::Unregister(TComboData* D) {
  const auto It = std::find(Controls.begin(), Controls.end(), D);
  if (It == Controls.end()) return;
  Controls.erase(It);
  if (D->Anchor->Events) {
    for (int32_t Code : {fcnClick, fcnKeyInputUnhandled, fcnDestroying, fcnMouseInput})
      D->Anchor->Events->RemoveHandler(Code, this);
  }
  if (D->Face->Events) {
    // The face's events of an open list, too.
    for (int32_t Code : {fcnMouseInput, fcnKeyInput, fcnChanged})
      if (D->Face != D->Anchor || Code != fcnMouseInput) D->Face->Events->RemoveHandler(Code, this);
  }
  delete D;
}

void TPopupHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  switch (Code) {
    case fcnDestroying:
      if (TComboData* D = Find(Sender, false)) Unregister(D);
      break;
    case fcnMouseInput: {
      TComboData* D = Find(Sender, true);
      auto* M = static_cast<TMouseData*>(Data);
      if (!D || !M || M->Kind != mkWheel) break;
      float Amount = WheelDeltaY(M->WheelInfo, this);
      if (Amount == 0) Amount = static_cast<float>(WheelSteps(M->WheelInfo));
      if (Amount != 0) StepValue(D, Amount > 0 ? 1 : -1);
      break;
    }
    case fcnClick:
      if (TComboData* D = Find(Sender, false)) OpenList(D);
      break;
    case fcnKeyInputUnhandled:
      if (TComboData* D = Find(Sender, false)) {
        auto* K = static_cast<TKeyboardData*>(Data);
        if (K->Handled) break;
        if (K->Action == 1) KeyDown(D, K);
        else if (K->Action == 2) CharTyped(D, K);
      }
      break;
    default: break;
  }
}

void TPopupHelper::KeyDown(TComboData* D, TKeyboardData* Key) {
  if (Key->Key == vkDown && (Key->Shift & (ssShift | ssAlt | ssCtrl)) == ssAlt) {
    Key->Handled = 1;
    OpenList(D);
  }
}

// ---- TComboHelper ----

TComboHelper::TComboHelper(TFrameControl* AOwner) : TPopupHelper(AOwner), Items(MakeRef<TStringList>()) {
  Items->SetIgnoreCase(true);
}

void TComboHelper::Dispose() {
  OpenAnchor = nullptr;
  TPopupHelper::Dispose();
  Items = nullptr;
}

int32_t TComboHelper::FindItemWithPrefix(std::u16string_view Text, int32_t Start) {
  const int32_t N = Items->GetCount();
  for (int32_t I = std::max(Start, 0); I < N; ++I)
    if (ComboStartsWith(Items->Get(I), Text)) return I;
  return -1;
}

std::u16string TComboHelper::ItemText(int32_t Index) {
  return Index >= 0 && Index < Items->GetCount() ? Items->Get(Index) : std::u16string();
}

void TComboHelper::AfterClose(bool Cancelled) {
  (void)Cancelled;
  LastCloseTick = TickCount64();
}

void TComboHelper::WriteText(TComboData* D, const std::u16string& Text, bool SelectFinal, bool SetterFinal) {
  ++FIgnoreFaceChange;
  try {
    if (OnSelect) OnSelect(this, D->Face, Text, SelectFinal);
    else if (D->Setter) D->Setter(D->Face, Text, SetterFinal);
  } catch (...) {
    --FIgnoreFaceChange;
    throw;
  }
  --FIgnoreFaceChange;
}

void TComboHelper::FollowList(bool On) {
  TFrameList* L = Menu ? Menu->List() : nullptr;
  if (!L) return;
  static constexpr int32_t Heard[] = {fcnChanged, fcnActiveChildChanged, fcnKeyInput};
  if (On) {
    L->GetEvents()->AddHandlers(Heard, this);
  } else if (L->Events) {
    for (int32_t Code : Heard) L->Events->RemoveHandler(Code, this);
  }
}

void TComboHelper::FocusPrefix(std::u16string_view Text) {
  TFrameList* L = Menu ? Menu->List() : nullptr;
  if (!L) return;
  if (TFrameListItem* A = L->ActiveItem(); A && ComboStartsWith(ItemText(A->ItemIndex), Text)) return;
  const int32_t I = FindItemWithPrefix(Text, FirstSelectable);
  if (TFrameListItem* Item = L->Item(I)) TFrameControl::SetActiveChild(L, Item);
}

void TComboHelper::OpenList(TComboData* D) {
  if (TickCount64() - LastCloseTick < ComboReopenDelayMs) return;
  if (OpenAnchor) {
    CloseList(false);
    return;
  }
  OpenAnchor = D->Anchor;
  if (OnBeforeDrop) OnBeforeDrop(D->Anchor);
  if (!Menu) {
    Menu = TPopupMenu::CreateMenu(MakeMethod<&TComboHelper::MenuClosed>(this));
    // The menu goes with its window, which other code may free (the program's end).
    Menu->GetEvents()->AddHandler(fcnDestroying, this);
    TRect WorkArea;
    GetScreen()->PrimaryWorkArea(WorkArea);
    Menu->MaxHeight = (WorkArea.Bottom - WorkArea.Top) * 2 / 3;
  }
  TFrameList* L = Menu->List();
  if (Refill && L) {
    L->BeginUpdate();
    try {
      L->Clear();
      for (int32_t I = 0; I < Items->GetCount(); ++I) {
        const std::u16string Text = Items->Get(I);
        if (ItemFactory) {
          if (TFrameListItem* Item = ItemFactory(L, I, Text)) {
            Menu->WatchItem(Item);
            continue;
          }
        }
        if (Text == u"-") Menu->AddDivider();
        else Menu->AddItem(Text);
      }
    } catch (...) {
      L->EndUpdate();
      throw;
    }
    L->EndUpdate();
  }
  Menu->SetMenuWidth(D->Anchor->Width);
  D->SavedText = D->Getter ? D->Getter(D->Face) : std::u16string();
  if (L) {
    TFrameControl::SetActiveChild(L, nullptr);
    FocusPrefix(D->SavedText);
  }
  D->Face->GetEvents()->AddHandler(fcnKeyInput, this);
  D->Face->GetEvents()->AddHandler(fcnChanged, this);
  SavedFocus = D->Face->Focused ? D->Face : D->Anchor;
  if (D->FocusFace) D->Face->SetFocus();
  if (D->OnDropState) D->OnDropState(D, true);

  // The direction: away from the edges of the monitor the anchor overlaps most.
  bool Upwards = AlwaysUpwards != 0;
  bool AlignRight = AlwaysRightAligned != 0;
  const TPoint TopLeft = D->Anchor->ClientToScreen(0, 0);
  const TRect A{TopLeft.X, TopLeft.Y, TopLeft.X + D->Anchor->Width, TopLeft.Y + D->Anchor->Height};
  TRect F;
  Menu->FormServices->GetBounds(F);
  if (display::TMonitor* M = GetScreen()->MonitorFromRect(A)) {
    const TRect MR = display::TMonitor::GetBoundsRect(M);
    const int32_t W = F.Right - F.Left, H = F.Bottom - F.Top;
    if (A.Left + W > MR.Right) AlignRight = true;
    if (A.Bottom + H > MR.Bottom && A.Top - MR.Top >= H) Upwards = true;
  }
  if (!PopupAt(Menu, D->Anchor, Upwards, AlignRight)) {
    // Nowhere to pop up (the anchor lies in no form component): the opening is undone, so
    // that the helper does not stay open with no list to close.
    OpenAnchor = nullptr;
    SavedFocus = nullptr;
    if (D->OnDropState) D->OnDropState(D, false);
    D->Face->GetEvents()->RemoveHandler(fcnKeyInput, this);
    D->Face->GetEvents()->RemoveHandler(fcnChanged, this);
    return;
  }
  D->Anchor->GetEvents()->AddHandlerAs(fcnDestroying, ComboOpenAnchorGoing, this);
  FollowList(true);
  if (L) {
    L->SetFocus();
    if (L->Count() > 0 && Menu->ListBox && Menu->ListBox->Viewport) {
      const int32_t Row = L->Item(0)->Height;
      int32_t Big = Menu->ListBox->Viewport->Height - Row;
      if (Big < Row) Big = 2 * Row;
      Menu->ListBox->SetVSteps({Row, Big});
    }
  }
}

void TComboHelper::CloseList(bool Cancel) {
  if (!Menu || !OpenAnchor) return;
  if (Cancel) Menu->Cancelled = 1;
  Menu->Close();
}

void TComboHelper::MenuClosed(TPopupForm* Sender) {
  (void)Sender;
  FollowList(false);
  TComboData* D = Find(OpenAnchor, false);
  OpenAnchor = nullptr;
  KeyboardDriven = 0;
  if (!D) {
    // The anchor went (or was unregistered): nothing of it is touched any more.
    SavedFocus = nullptr;
    AfterClose(true);
    return;
  }
  if (D->Anchor->Events) D->Anchor->Events->RemoveHandler(fcnDestroying, this);
  if (D->OnDropState) D->OnDropState(D, false);
  if (D->Face->Events) {
    D->Face->Events->RemoveHandler(fcnKeyInput, this);
    D->Face->Events->RemoveHandler(fcnChanged, this);
  }
  if (SavedFocus == D->Face || SavedFocus == D->Anchor) SavedFocus->SetFocus();
  SavedFocus = nullptr;
  if (Menu->Cancelled) {
    WriteText(D, D->SavedText, true, true);
    AfterClose(true);
  } else if (const int32_t I = Menu->SelectedIndex(); I >= 0) {
    WriteText(D, ItemText(I), true, true);
    AfterClose(false);
  } else {
    AfterClose(false);
  }
}

void TComboHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Sender == Menu && Sender) {
    if (Code == fcnDestroying) {
      if (TComboData* D = Find(OpenAnchor, false); D && D->Anchor->Events)
        D->Anchor->Events->RemoveHandler(fcnDestroying, this);
      Menu = nullptr;
      OpenAnchor = nullptr;
    }
    return;
  }
  TFrameList* L = Menu ? Menu->List() : nullptr;
  if (Sender == L && Sender && OpenAnchor) {
    if (Code == fcnKeyInput) {
      if (TComboData* D = Find(OpenAnchor, false)) KeyWhileOpen(D, static_cast<TKeyboardData*>(Data));
    } else if (Code == fcnChanged || Code == fcnActiveChildChanged) {
      TFrameListItem* A = L->ActiveItem();
      const bool FromKeys = KeyboardDriven != 0;
      KeyboardDriven = 0;
      if (!A || !LiveUpdate || dynamic_cast<TDivItem*>(A)) return;
      if (!FromKeys && Code != fcnActiveChildChanged) return;
      if (!FromKeys && HoverOnly) return;
      if (TComboData* D = Find(OpenAnchor, false)) {
        const std::u16string Text = ItemText(A->ItemIndex);
        WriteText(D, Text, false, FromKeys);
      }
    }
    return;
  }
  if (TComboData* D = Find(OpenAnchor, false); D && Sender == D->Face && Sender) {
    if (Code == fcnKeyInput) {
      KeyWhileOpen(D, static_cast<TKeyboardData*>(Data));
      return;
    }
    if (Code == fcnChanged) {
      if (!FIgnoreFaceChange) TextChanged(D);
      return;
    }
  }
  if (Code == ComboOpenAnchorGoing) {
    // Forgotten first, so that the closing list writes nothing into the going anchor.
    if (Sender && Sender == OpenAnchor) {
      OpenAnchor = nullptr;
      FollowList(false);
      if (Menu) Menu->Close();
    }
    return;
  }
  TPopupHelper::HandleEvent(Sender, Code, Data);
}

void TComboHelper::TextChanged(TComboData* D) {
  if (!D->Getter) return;
  FocusPrefix(D->Getter(D->Face));
}

void TComboHelper::KeyWhileOpen(TComboData* D, TKeyboardData* Key) {
  if (!Key || Key->Handled) return;
  if (Key->Action == 2) {
    CharTyped(D, Key);
    return;
  }
  if (Key->Action != 1) return;
  const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
  switch (Key->Key) {
    case vkReturn:
    case vkPrior:
    case vkNext:
    case vkUp:
    case vkDown:
      KeyboardDriven = 1;
      break;
    case vkHome:
    case vkEnd:
      if (!dynamic_cast<TFrameEdit*>(D->Anchor)) KeyboardDriven = 1;
      break;
    case vkEscape:
      Key->Handled = 1;
      CloseList(true);
      return;
    default: break;
  }
  if (Key->Key == vkDown && Mods == ssAlt) {
    Key->Handled = 1;
    KeyboardDriven = 0;
    CloseList(false);
  }
}

void TComboHelper::StepValue(TComboData* D, int32_t Step) {
  const int32_t N = Items->GetCount();
  if (N == 0) return;
  const std::u16string Text = D->Getter ? D->Getter(D->Face) : std::u16string();
  // Clamped to the last item, then to the first selectable one.
  const int64_t Target = std::min<int64_t>(static_cast<int64_t>(FindItemWithPrefix(Text, FirstSelectable)) + Step, N - 1);
  const int32_t I = static_cast<int32_t>(std::max<int64_t>(Target, FirstSelectable));
  // A divider is no value: the step goes on past it, or back when nothing lies beyond.
  const int32_t Dir = Step >= 0 ? 1 : -1;
  int32_t J = I;
  while (J >= FirstSelectable && J < N && Items->Get(J) == u"-") J += Dir;
  if (J < FirstSelectable || J >= N) {
    J = I;
    while (J >= FirstSelectable && J < N && Items->Get(J) == u"-") J -= Dir;
  }
  if (J < FirstSelectable || J >= N) return;
  WriteText(D, Items->Get(J), false, true);
}

void TComboHelper::KeyDown(TComboData* D, TKeyboardData* Key) {
  TPopupHelper::KeyDown(D, Key);
  if (Key->Handled || (Key->Shift & (ssShift | ssAlt | ssCtrl))) return;
  const int32_t N = Items->GetCount();
  int32_t Step = 0;
  switch (Key->Key) {
    case vkPrior: Step = -4; break;
    case vkNext: Step = 4; break;
    case vkEnd: Step = N; break;
    case vkHome: Step = -N; break;
    case vkUp: Step = -1; break;
    case vkDown: Step = 1; break;
    default: return;
  }
  Key->Handled = 1;
  StepValue(D, Step);
}

void TComboHelper::CharTyped(TComboData* D, TKeyboardData* Key) {
  (void)D;
  if (!OpenAnchor || Key->Key < 32) return;
  const int64_t Now = TickCount64();
  if (Now - LastSearchTick > ComboSearchResetMs) SearchText.clear();
  LastSearchTick = Now;
  SearchText.push_back(static_cast<char16_t>(Key->Key));
  Key->Handled = 1;
  KeyboardDriven = 1;
  FocusPrefix(SearchText);
  KeyboardDriven = 0;
}

// ---- GetComboHelper ----

namespace {

// The caption of a button or speed button; nil for other controls.
TFrameCaption* ComboCaptionOf(TFrameControl* C) {
  if (auto* B = dynamic_cast<TFrameButton*>(C)) return B->GetCaption();
  if (auto* S = dynamic_cast<TFrameSpeedButton*>(C)) return S->GetContent();
  return dynamic_cast<TFrameCaption*>(C);
}

// The read and write methods of a caption face, and the pressed look while dropped.
class TComboCaptionAccess {
 public:
  std::u16string Get(TFrameControl* Face) {
    TFrameCaption* C = ComboCaptionOf(Face);
    return C ? C->Text : std::u16string();
  }
  void Set(TFrameControl* Face, const std::u16string& Text, bool Final) {
    (void)Final;
    if (TFrameCaption* C = ComboCaptionOf(Face)) C->SetText(Text);
  }
  void DropState(TComboData* Data, bool Dropped) {
    if (auto* B = dynamic_cast<TFrameButton*>(Data->Anchor)) B->SetDownLook(Dropped);
    else if (auto* S = dynamic_cast<TFrameSpeedButton*>(Data->Anchor)) S->SetDown(Dropped);
  }
};

TComboCaptionAccess ComboCaptionAccess;

}  // namespace

TComboHelper* GetComboHelper(TFrameControl* Owner, TFrameControl* Control, bool WithIcon) {
  if (!Control) return nullptr;
  if (TComboHelper* Found = Control->FindTag<TComboHelper>()) return Found;
  auto Ref = MakeRef<TComboHelper>(Owner ? Owner : Control->RootControl());
  TComboHelper* H = Ref.Get();
  if (WithIcon) H->Icon = AddDropDownIcon(Control);
  TFrameControl* Face = ComboCaptionOf(Control);
  H->Register(Control, Face ? Face : Control, MakeMethod<&TComboCaptionAccess::Get>(&ComboCaptionAccess),
              MakeMethod<&TComboCaptionAccess::Set>(&ComboCaptionAccess),
              MakeMethod<&TComboCaptionAccess::DropState>(&ComboCaptionAccess), false);
  Control->GetTagList()->Add(Ref.Detach());  // the control's tags hold the helper
  return H;
}
