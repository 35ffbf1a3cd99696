/*
 * Binds a set of form services to one toolkit window and carries out their operations on it. The
 * constructor creates the form with the selected drawer kind, hangs a root control on its root
 * frame and hooks keys, resizes and moves to that tree. Pop-ups are linked both ways, through
 * PopupParent and Popups, and ClosePopups, LeavePopupParent and Dispose cut that link so that
 * neither side keeps a stale pointer. Form is nil once the window is gone, so operations on the
 * window test it before use. An input client has to be released while Form still exists.
 */
#include "controls/DrawFormServices.h"

#include <algorithm>
#include <cmath>

#include "appframe/FormController.h"
#include "controls/EdgeFadeBitmap.h"
#include "foundation/ScopeGuard.h"
#include "imaging/Image.h"

uint8_t ServiceFormDrawerKinds[2] = {dkSoftware, dkGL};
int32_t ServiceFormDrawerSelection = 1;
bool ShadowEnabled = true;
bool BlockClicksWhilePopups = false;

namespace {
namespace drawformservices_impl {

// The window style of each kind: border style (-1 unchanged), border icons (-1 unchanged, -2
// the current icons without minimize), and the flag-8 values set in turn.
struct TKindStyle {
  int32_t BorderStyle;
  int32_t BorderIcons;
  // How many entries of Flags are applied; the second one counts only when this is 2.
  int32_t FlagCount;
  bool Flags[2];
};
constexpr int32_t KeepStyle = -1, IconsWithoutMinimize = -2;
// Kind 3, for example, gets border style 6, the system menu as its only icon and one
// SetFlag8(false). Kind 5 gets border style 4, keeps its icons, and has flag 8 set to false and
// then to true.
constexpr TKindStyle KindStyles[7] = {
    {KeepStyle, KeepStyle, 1, {true, true}},                     // other kinds
    {KeepStyle, IconsWithoutMinimize, 1, {true, true}},          // 1
    {6, KeepStyle, 1, {true, true}},                             // 2
    {6, biSystemMenu, 1, {false, false}},                        // 3
    {KeepStyle, biSystemMenu | biMaximize, 1, {false, false}},   // 4
    {4, KeepStyle, 2, {false, true}},                            // 5
    {4, KeepStyle, 2, {false, true}},                            // 6
};

// Kinds outside 1 to 6, such as 0 or 7, take row 0, so the index stays inside the table.
const TKindStyle& KindStyleOf(uint8_t Kind) { return KindStyles[Kind >= 1 && Kind <= 6 ? Kind : 0]; }

TDrawFormServices* DrawServicesOf(TFormServices* S) { return dynamic_cast<TDrawFormServices*>(S); }

// The colour part of an ARGB value.
TFColor FColorOfArgb(uint32_t C) {
  // The lowest byte goes first and the alpha is dropped: 0xFF336699 gives {0x99, 0x66, 0x33}.
  return TFColor{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
}

}  // namespace drawformservices_impl
}  // namespace

using namespace drawformservices_impl;

std::vector<uint32_t> PremultipliedPixels(TBitmap* Bitmap) {
  std::vector<uint32_t> Pixels;
  if (!Bitmap) return Pixels;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  // Widened before multiplying, since the product of two large sides can exceed 32 bits.
  Pixels.resize(static_cast<size_t>(W) * H);
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  for (int32_t Y = 0; Y < H; ++Y) {
    Bitmap->GetPixels32(Row, 0, 0, Y, W);
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA& P = Row[X];
      // Rows lie end to end without padding: with W = 10, the pixel X = 2, Y = 1 lands at index
      // 12.
      Pixels[static_cast<size_t>(Y) * W + X] = PremultiplyARGB(MakeARGB(P.R, P.G, P.B, P.A));
    }
  }
  return Pixels;
}

TFormServices* CreateDrawFormServices(uint8_t Kind, uint32_t BackgroundColour) {
  // The default colour is set first because the constructor below already creates the form.
  SetDefaultFormColor(FColorToTColor(FColorOfArgb(BackgroundColour)));
  return new TDrawFormServices(Kind);
}

TFormServices* AllocSoftwareFormServices(uint8_t Kind, bool ApplyDefaultBounds) {
  struct TSelectionRestore {
    int32_t Saved = ServiceFormDrawerSelection;
    ~TSelectionRestore() { ServiceFormDrawerSelection = Saved; }
  } Restore;
  // The allocation hook takes no drawer argument, so the choice travels through this global, which
  // the TDrawFormServices constructor reads.
  ServiceFormDrawerSelection = 0;
  return AllocFormServices(Kind, ApplyDefaultBounds);
}

TDrawFormServices::TDrawFormServices(uint8_t AKind) : TFormServices(AKind) {
  // Any nonzero selection means entry 1, so the index cannot leave the two-entry table.
  const uint8_t DrawerKind = ServiceFormDrawerKinds[ServiceFormDrawerSelection ? 1 : 0];
  TServiceForm* F = CreateForm<TServiceForm>(DrawerKind);
  Form = F;
  F->Services = this;
  const TKindStyle& Style = KindStyleOf(AKind);
  if (Style.BorderStyle != KeepStyle) F->SetBorderStyle(static_cast<uint8_t>(Style.BorderStyle));
  if (Style.BorderIcons == IconsWithoutMinimize)
    F->SetBorderIcons(static_cast<uint8_t>(F->BorderIcons() & ~biMinimize));
  else if (Style.BorderIcons != KeepStyle)
    F->SetBorderIcons(static_cast<uint8_t>(Style.BorderIcons));
  for (int32_t I = 0; I < Style.FlagCount; ++I) F->SetFlag8(Style.Flags[I]);
  PosHelper = MakeRef<TFormPosHelper>(F);
  auto* Root = new TRootControl(F->RootFrame, CurrentPalette);
  F->RootControl = Root;
  KeyDispatch = &TFrameControl::DispatchKey;
  F->OnKey = MakeMethod<&TDrawFormServices::KeyEntry>(this);
  // The handlers are installed after the window style is set, so a resize caused by the style does
  // not reach the root; SetSizePt below gives it its first size by hand.
  F->OnResized = MakeMethod<&TFrameControl::SetSize>(static_cast<TFrameControl*>(Root));
  F->OnMoved = MakeMethod<&TFrameControl::Moved>(static_cast<TFrameControl*>(Root));
  Root->SetSizePt(F->ClientSize());
  SetRootControl(Root);
  DesktopHook = MakeRef<TDesktopChangeHook>();
  DesktopHook->Method = MakeMethod<&TDrawFormServices::DesktopChanged>(this);
}

void TDrawFormServices::Dispose() {
  // This has to come while Form is set: without a form SetInputClient returns at once, and the
  // client would keep a callback into these services.
  SetInputClient(nullptr);
  DesktopHook = nullptr;
  PosHelper = nullptr;
  LeavePopupParent();
  // The menu services know the form's controller: they go before the form does.
  FreeAndNil(MenuServices);
  if (TServiceForm* F = Form) {
    ClosePopups();
    SetRootControl(nullptr);
    // The links are cut on both sides before the form is freed, so its teardown cannot reach back
    // into services that are half gone.
    Form = nullptr;
    F->Services = nullptr;
    F->Free();
  }
  TFormServices::Dispose();
  // Pop-ups are still listed here when the form went before these services, because ClosePopups
  // was then skipped. Clearing their parent keeps a later LeavePopupParent from touching this
  // object.
  for (TDrawFormServices* P : Popups) P->PopupParent = nullptr;
  Popups.clear();
}

void TDrawFormServices::KeyEntry(TKeyboardData* Key) {
  // Once a pop-up is open, this window's own tree gets no keys, even when the newest pop-up is
  // disabled or has lost its form.
  if (!Popups.empty()) {
    TDrawFormServices* P = Popups.back();
    if (!P->Form) return;
    TServiceForm* F = P->Form;
    // The pop-up's code may free it on this key: its form goes once the bracket is closed.
    const TRef<TServiceForm> Hold = ShareRef(F);
    // The key arrived through the parent window, so the pop-up's form needs a bracket of its own
    // for its changes to be processed together.
    F->BeginUpdate(1);
    TScopeGuard End([F] { F->EndUpdate(); }, "TDrawFormServices.KeyEntry");
    if (P->Enabled && P->KeyDispatch && P->RootControl) P->KeyDispatch(P->RootControl, Key);
    return;
  }
  if (Enabled && KeyDispatch && RootControl) KeyDispatch(RootControl, Key);
}

// Each pop-up is unlinked on both sides before its form closes, so code run by Close that calls
// LeavePopupParent or ClosePopups again finds a consistent list. The list is read afresh on every
// turn for the same reason.
void TDrawFormServices::ClosePopups() {
  while (!Popups.empty()) {
    TDrawFormServices* P = Popups.back();
    Popups.pop_back();
    P->PopupParent = nullptr;
    if (TServiceForm* F = P->Form) {
      F->ReleaseShadow();
      F->Close();
    }
  }
}

void TDrawFormServices::LeavePopupParent() {
  TDrawFormServices* Parent = PopupParent;
  if (!Parent) return;
  PopupParent = nullptr;
  auto& L = Parent->Popups;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

void TDrawFormServices::SetEnabled(bool B) {
  TFormServices::SetEnabled(B);
  // InputBlocked stops the form's mouse handling; keys are held back separately by the Enabled
  // tests in KeyEntry.
  if (Form) Form->InputBlocked = B ? 0 : 1;
}

void TDrawFormServices::GetCaption(std::u16string& Text) { Text = Form ? Form->Caption() : std::u16string(); }

void TDrawFormServices::SetCaption(const std::u16string& Text) {
  if (Form) Form->SetCaption(Text);
}

// The options are 0 visible, 1 minimized, 2 maximized, 3 full screen and 4 accelerated drawer.
// Unknown numbers, and every option without a form, answer false.
bool TDrawFormServices::GetOption(int32_t Option) {
  if (!Form) return false;
  switch (Option) {
    case 0: return Form->Visible();
    case 1: return (Form->WindowState() & wsbMinimized) != 0;
    case 2: return (Form->WindowState() & wsbMaximized) != 0;
    case 3: return Form->IsFullScreen();
    case 4: return Form->GetDrawerKind() == dkGL;
    default: return false;
  }
}

void TDrawFormServices::SetOption(int32_t Option, bool Value) {
  if (!Form) return;
  switch (Option) {
    case 0:
      if (Form->Visible() != Value) Form->SetVisible(Value);
      break;
    case 1:
    case 2: {
      const uint8_t Bit = Option == 1 ? wsbMinimized : wsbMaximized;
      const uint8_t State = Form->WindowState();
      // Only the one bit changes: clearing maximized on a window that is both minimized and
      // maximized leaves it minimized.
      Form->SetWindowState(static_cast<uint8_t>(Value ? State | Bit : State & ~Bit));
      break;
    }
    case 3:
      if (Form->IsFullScreen() != Value) {
        Form->SetFullScreen(Value);
        // The root takes the new client size here whether or not the switch raised OnResized.
        if (RootControl) RootControl->SetSizePt(Form->ClientSize());
      }
      break;
    case 4: {
      const uint8_t Kind = Value ? dkGL : dkSoftware;
      if (Form->GetDrawerKind() != Kind) Form->SetDrawerKind(Kind);
      break;
    }
    default: break;
  }
}

void TDrawFormServices::GetBounds(TRect& R) { R = Form ? Form->BoundsRect() : TRect{0, 0, 0, 0}; }

void TDrawFormServices::SetBounds(const TRect& R) {
  if (Form) Form->SetBoundsRect(R);
}

bool TDrawFormServices::IsActive() { return Form && Form->IsActive(); }

// Without a form there is no controller to ask, and the answer is true.
bool TDrawFormServices::CanDraw() { return !Form || Form->Controller()->CanPresent(); }

TMenuServices* TDrawFormServices::GetMenuServices() {
  // A factory that returns nil is asked again on the next call, since only a non-nil result is
  // kept.
  if (!MenuServices && Form && MenuServicesFactory) {
    MenuServices = MenuServicesFactory(Form->Controller()->Handle(), RootControl);
    if (MenuServices) MenuServices->OnMainMenuHeightChanged = MakeMethod<&TDrawFormServices::MainMenuHeightChanged>(this);
  }
  return MenuServices;
}

void TDrawFormServices::MainMenuHeightChanged(TRefObject*) {
  if (!Form) return;
  Form->BeginUpdate(1);
  TScopeGuard End([this] { Form->EndUpdate(); }, "TDrawFormServices.MainMenuHeightChanged");
  const TPoint Size = Form->ClientSize();
  Form->Device->InvalidateRect({0, 0, Size.X, Size.Y});
}

void TDrawFormServices::SetCursor(int32_t ACursor) {
  TFormServices::SetCursor(ACursor);
  if (Form) Form->DefaultCursor = ACursor;
}

int32_t TDrawFormServices::DoShowModal(TFormServices* Owner) {
  // Cleared first so that an earlier result cannot leak into this run; Close stores the new value
  // while ShowModal is still running.
  ModalResult = 0;
  if (!Form) return 0;
  TDrawFormServices* O = DrawServicesOf(Owner);
  Form->ShowModal(O ? O->Form : nullptr);
  return ModalResult;
}

bool TDrawFormServices::InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param) {
  if (Form && Client == InputClient) {
    if (Event == tceKeyInputBegins) {
      Form->BeginUpdate(1);
      // Counted so that DetachInputClient can close the brackets a client leaves open. An end
      // event with the count at 0 is ignored, which keeps EndUpdate paired with BeginUpdate.
      ++InputLocks;
    } else if (Event == tceKeyInputEnds && InputLocks > 0) {
      --InputLocks;
      Form->EndUpdate();
    }
  }
  return InputClientHook ? InputClientHook(Client, Event, Param) : false;
}

void TDrawFormServices::DetachInputClient() {
  while (InputLocks > 0) {
    // Lowered before EndUpdate, so code run from there does not count this bracket again.
    --InputLocks;
    if (Form) Form->EndUpdate();
  }
  if (InputClient) TTextInputClient::SwapClientCallback(InputClient, InputClientHook);
  InputClientHook = {};
  InputClient = nullptr;
}

void TDrawFormServices::SetInputClient(TTextInputClient* Client) {
  if (!Form || Client == InputClient) return;
  // The client gets back the callback the controller gave it before the controller lets it go.
  DetachInputClient();
  // The controller goes first: swapping in our callback afterwards puts it in front and leaves the
  // controller's in InputClientHook, to which InputClientEvent passes each event on.
  Form->Controller()->SetInputClient(Client);
  InputClient = Client;
  if (Client)
    InputClientHook = TTextInputClient::SwapClientCallback(Client, MakeMethod<&TDrawFormServices::InputClientEvent>(this));
}

void TDrawFormServices::Refresh() {
  if (!Form) return;
  // An empty bracket makes the form process what is pending. Inside another open bracket nothing
  // happens until that one ends.
  Form->BeginUpdate(1);
  Form->EndUpdate();
}

TXqForm* TDrawFormServices::MakeShadow(TXqForm* Owner) {
  // The shadow reaches PopupShadowSize beyond each edge: bounds of 100, 100, 300, 200 give a
  // window at 92, 92, 308, 208 and a picture of 216 x 116. The caller must have checked Form.
  const TRect B = Form->BoundsRect();
  const TRect R{B.Left - PopupShadowSize, B.Top - PopupShadowSize, B.Right + PopupShadowSize,
                B.Bottom + PopupShadowSize};
  TXqForm* S = TXqForm::Create();
  S->SetBorderStyle(0);
  S->SetBoundsRect(R);
  TRef<TDirectBitmap> Picture = EdgeFadeBitmap(R.Right - R.Left, R.Bottom - R.Top, PopupShadowSize, TFColor{0, 0, 0});
  const std::vector<uint32_t> Pixels = PremultipliedPixels(Picture.Get());
  // Unpainted and opaque, a shadow the window system cannot picture would cover the pop-up's
  // edges and take its clicks: it goes unshown.
  if (!S->Controller()->UpdateLayered(Pixels.data(), Picture->Width(), Picture->Height(), PopupShadowOpacity)) {
    S->Free();
    return nullptr;
  }
  S->Show(Owner);
  return S;
}

bool TDrawFormServices::ShowAsChildOf(TFormServices* Owner) {
  if (!Form || Form->Visible()) return false;
  TDrawFormServices* O = DrawServicesOf(Owner);
  // An owner of another kind has no pop-up list, so the form is shown unowned, without a shadow or
  // a parent link.
  if (!O) {
    Form->Show(nullptr);
    return true;
  }
  PopupParent = O;
  Form->Show(O->Form);
  if (Form->Visible() && ShadowEnabled) {
    Form->ReleaseShadow();
    Form->Shadow = MakeShadow(O->Form);
  }
  // Joining the list only after Show means that a ClosePopups on the parent during Show does not
  // reach this pop-up.
  O->Popups.push_back(this);
  return true;
}

void TDrawFormServices::Close(int32_t AModalResult) {
  if (!Form) {
    ModalResult = 0;
    return;
  }
  Form->Close();
  // Stored after the form's Close, so the caller's value wins over one set while closing.
  ModalResult = AModalResult;
}

void TDrawFormServices::GetRestoredBounds(TRect& R) {
  if (PosHelper && !DrawRectEmpty(PosHelper->SavedBounds))
    R = PosHelper->SavedBounds;
  else
    GetBounds(R);
}

bool TDrawFormServices::IsKeyDown(int32_t Key) { return Form && Form->Controller()->IsKeyDown(Key) != 0; }

bool TDrawFormServices::UpdateLayered(TImage* Image, bool FreeImage, float Opacity) {
  bool Done = false;
  if (Form && Image)
    if (TBitmap* B = Image->GetBitmap()) {
      const std::vector<uint32_t> Pixels = PremultipliedPixels(B);
      // Opacity is scaled to parts of 256, as for the shadow: 0.25 becomes 64 and 1.0 becomes 256.
      Done = Form->Controller()->UpdateLayered(Pixels.data(), B->Width(), B->Height(),
                                               static_cast<int32_t>(std::lround(Opacity * 256)));
    }
  // With FreeImage the image goes even when there is no form or the update failed, so the caller
  // must not use it afterwards.
  if (FreeImage && Image) Image->Free();
  return Done;
}

void TDrawFormServices::SetTaskbarProgress(int32_t State, int32_t Value, int32_t Max) {
  // The controller takes a fraction: 30 of 120 gives 0.25. A Max of 0 gives 0 instead of a
  // division by zero.
  if (Form) Form->Controller()->SetTaskbarProgress(State, Max != 0 ? static_cast<float>(Value) / Max : 0.0f);
}

void TDrawFormServices::DesktopChanged(TRefObject*) {
  if (RootControl)
    for (int32_t I = 0; I < RootControl->ChildCount; ++I) RootControl->Children[I]->Invalidate();
  Refresh();
}

// Info is left untouched when the answer is false.
bool ControlMenuStyle(TRefObject* StyleControl, TMenuStyleInfo& Info) {
  auto* C = dynamic_cast<TFrameControl*>(StyleControl);
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  if (!S) return false;
  Info.DarkPalette = S->IsDark();
  Info.Font = S->Font;
  Info.MidColor = FColorOfArgb(S->Store->PaletteColor(0.5f));
  return true;
}

TWindowHandle ControlDialogOwnerWindow(TRefObject* Services, TRefObject* Control) {
  TDrawFormServices* S = dynamic_cast<TDrawFormServices*>(Services);
  // Control is consulted only when Services is not of this class; services that have lost their
  // form give 0 without trying it.
  if (!S)
    if (auto* C = dynamic_cast<TFrameControl*>(Control)) S = DrawServicesOf(GetFormServices(C));
  return S && S->Form ? S->Form->Controller()->Handle() : 0;
}
