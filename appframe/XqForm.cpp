/*
 * Holds a form's state and mediates between callers, the controller and event handlers. A setter
 * offers the change to the controller first; only when that returns false does it build a
 * TFormUpdate and apply it here. Both routes meet in ApplyUpdate, which stores a whole batch
 * through StoreUpdate and then announces the real changes through Changed. Input methods fill a
 * reusable record, fire it and read the handlers' answer back. Live forms are chained through
 * FNext from a global head, which the constructor and Dispose maintain.
 */
#include "appframe/XqForm.h"

#include "appframe/FormController.h"
#include "foundation/Assert.h"
#include "foundation/List.h"

#include <memory>

namespace {
namespace xqform_impl {

TXqForm* GFirstForm = nullptr;
int32_t GFormCount = 0;
TFormControllerCreator GFactory = nullptr;
bool GHasDefaultColor = false;
uint32_t GDefaultColor = 0;

// Update kind -> form event.
constexpr int32_t KindEvents[14] = {feActivated, feDeactivated, feCaption,   feCapture,      feCursor,
                                    feVisible,   feMoved,       feResized,   feFlag8,        feZOrder,
                                    feWindowState, feBorderStyle, feBorderIcons, feNonClientDown};

TFormUpdate FormUpdateOf(uint8_t Kind) {
  TFormUpdate U;
  U.Kind = Kind;
  return U;
}

}  // namespace xqform_impl
}  // namespace

using namespace xqform_impl;

int32_t FormCount() { return GFormCount; }
TXqForm* FirstForm() { return GFirstForm; }

TXqForm* FindFormByHandle(TWindowHandle Handle) {
  // Zero is turned away first, so it cannot match a form whose controller reports 0 as its handle.
  if (Handle == 0) return nullptr;
  for (TXqForm* F = GFirstForm; F; F = NextForm(F))
    if (F->Controller() && F->Controller()->ExistingHandle() == Handle) return F;
  return nullptr;
}

void SetFormControllerFactory(TFormControllerCreator Factory) {
  VYK_ASSERT(GFactory == nullptr, "A form controller factory is installed already");
  GFactory = Factory;
}
void ClearFormControllerFactory() { GFactory = nullptr; }

void SetDefaultFormColor(uint32_t Color) {
  // Drops the top byte: 0xFF112233 is kept as 0x112233.
  GDefaultColor = Color & 0xFFFFFF;
  GHasDefaultColor = true;
}
bool GetDefaultFormColor(uint32_t& Color) {
  Color = GHasDefaultColor ? GDefaultColor : 0xFFFFFF;
  return GHasDefaultColor;
}
void ClearDefaultFormColor() { GHasDefaultColor = false; }

TXqForm::TXqForm(TFormControllerCreator Creator) {
  FOwned = new TList();
  FEvents = new TEvents(this, 16);
  try {
    VYK_ASSERT(Creator || GFactory, "No form controller factory");
    // FController is not assigned from the result: the creator must have attached the controller
    // to the form already, and the next check compares the two.
    TFormController* C = (Creator ? Creator : GFactory)(this);
    VYK_ASSERT(C && FController == C, "The form has no controller");
  } catch (...) {
    // A throwing constructor gets no destructor call, so what exists so far is freed here. The
    // form is not listed yet, so the global list needs no repair.
    if (FController) FreeAndNil(FController);
    FreeAndNil(FEvents);
    FreeAndNil(FOwned);
    throw;
  }
  FController->GetDefaultBounds(FBounds);
  FColor = FController->GetDefaultColor();
  FAdjustData = new TAdjustBoundsData();
  FNext = GFirstForm;
  GFirstForm = this;
  ++GFormCount;
  FListed = true;
}

// AfterConstruction is virtual and so runs after the constructor, when a descendant's override can
// be reached.
TXqForm* TXqForm::Create(TFormControllerCreator Creator) { return CreateForm<TXqForm>(Creator); }

TXqForm* NextForm(TXqForm* Form) { return Form ? Form->FNext : nullptr; }

void TXqForm::Dispose() {
  // Unlinking comes first, so handlers of feDestroying no longer find the form in the global list.
  // FListed keeps a repeated call from lowering the count twice.
  if (FListed) {
    // P points at the link itself, the global head or some form's FNext, so removing the first
    // form needs no special case.
    for (TXqForm** P = &GFirstForm; *P; P = &(*P)->FNext)
      if (*P == this) {
        *P = FNext;
        break;
      }
    --GFormCount;
    FListed = false;
  }
  if (FEvents) FEvents->Fire(feDestroying, nullptr);
  if (FOwned) FOwned->FreeItems();
  // The controller goes before FEvents, because Changed uses FEvents without a null check and a
  // controller being torn down may still report.
  FreeAndNil(FController);
  FreeAndNil(FEvents);
  FreeAndNil(FOwned);
  FreeAndNil(FKeyData);
  FreeAndNil(FMouseData);
  FreeAndNil(FWheelData);
  FreeAndNil(FAdjustData);
  TRefObject::Dispose();
}

void TXqForm::SetBoundsRect(const TRect& Rect) {
  if (FController->SetBoundsRect(Rect)) return;
  TRect R = Rect;
  // Handlers are offered the proposal on this path only after the controller has declined; the
  // size and position below come from their answer.
  AdjustBounds(R);
  // Size stands first so that it is announced first, although position is stored first. Going from
  // (0,0,100,50) to (10,20,210,120), the position record gives (10,20,110,70), the size record
  // 200x100 completes it, and then feResized fires before feMoved, both seeing the final bounds.
  TFormUpdate U[2];
  U[0].Kind = fuSize;
  U[0].Width = R.Right - R.Left;
  U[0].Height = R.Bottom - R.Top;
  U[1].Kind = fuPosition;
  U[1].X = R.Left;
  U[1].Y = R.Top;
  ApplyUpdate(U, 2);
}

void TXqForm::SetClientBounds(const TRect& Client) {
  if (!FController->SetClientBounds(Client)) SetBoundsRect(Client);
}

void TXqForm::SetCaption(const std::u16string& Text) {
  // When the controller accepts, FCaption is not touched here; it changes when an update with the
  // new text is applied.
  if (FController->SetCaption(Text)) return;
  TFormUpdate U = FormUpdateOf(fuCaption);
  U.Caption = Text;
  ApplyOne(U);
}

void TXqForm::SetCursor(int32_t Cursor) {
  if (FController->SetCursor(Cursor)) return;
  TFormUpdate U = FormUpdateOf(fuCursor);
  U.Cursor = Cursor;
  ApplyOne(U);
}

void TXqForm::SetVisible(bool Visible) {
  // Cleared whichever way the change goes, so any SetVisible call ends the popup mark that Show
  // left.
  FPopupShown = false;
  if (FController->SetVisible(Visible)) return;
  TFormUpdate U = FormUpdateOf(fuVisible);
  U.Visible = Visible;
  ApplyOne(U);
}

void TXqForm::SetFlag8(bool Value) {
  if (FController->SetFlag8(Value)) return;
  TFormUpdate U = FormUpdateOf(fuFlag8);
  U.Flag8 = Value;
  ApplyOne(U);
}

void TXqForm::SetWindowState(uint8_t State) {
  if (FController->SetWindowState(State)) return;
  TFormUpdate U = FormUpdateOf(fuWindowState);
  U.WindowState = State;
  ApplyOne(U);
}

void TXqForm::SetBorderStyle(uint8_t Style) {
  if (FController->SetBorderStyle(Style)) return;
  TFormUpdate U = FormUpdateOf(fuBorderStyle);
  U.BorderStyle = Style;
  ApplyOne(U);
}

void TXqForm::SetBorderIcons(uint8_t Icons) {
  if (FController->SetBorderIcons(Icons)) return;
  TFormUpdate U = FormUpdateOf(fuBorderIcons);
  U.BorderIcons = Icons;
  ApplyOne(U);
}

bool TXqForm::HasMouseCapture() { return FController->HasMouseCapture(); }
TRect TXqForm::GetClientRect() { return FController->GetClientRect(); }
TPoint TXqForm::ClientToScreen(TPoint Point) { return FController->ClientToScreen(Point); }
TPoint TXqForm::ScreenToClient(TPoint Point) { return FController->ScreenToClient(Point); }
bool TXqForm::IsPointOver(int32_t X, int32_t Y) { return FController->IsPointOver({X, Y}); }
bool TXqForm::IsFullScreen() { return FController->IsFullScreen(); }
void TXqForm::SetFullScreen(bool On) { FController->SetFullScreen(On); }
bool TXqForm::IsActive() { return FController->IsActive(); }
TRect TXqForm::FrameExtents() { return FController->FrameExtents(); }

TPoint TXqForm::ClientSize() {
  const TRect R = GetClientRect();
  return {R.Right - R.Left, R.Bottom - R.Top};
}

void TXqForm::Close() {
  // While a modal child is open the request is dropped, not remembered for later.
  if (FController->ModalChild()) {
    // A box hidden a moment ago whose loop has not ended yet: the close follows once it has.
    if (!FController->OpenModalChild()) FController->CloseAfterModalChild();
    return;
  }
  FController->Close();
}

// Only stores and compares; it fires no form event, so ApplyUpdate can finish the whole batch
// before handlers run. Returning false for an equal value is what suppresses repeated
// announcements, for example when a window reports a state the form already has.
bool TXqForm::StoreUpdate(const TFormUpdate& U) {
  switch (U.Kind) {
    case fuActivated:
      if (FActive) return false;
      // A form blocked by an open modal child hands the activation on to it. FActive stays false
      // and feActivated is not fired.
      if (TFormController* Child = FController->OpenModalChild()) {
        Child->Activate();
        Child->Flash();
        return false;
      }
      FActive = true;
      return true;
    case fuDeactivated:
      if (!FActive) return false;
      FActive = false;
      return true;
    case fuCaption:
      if (FCaption == U.Caption) return false;
      FCaption = U.Caption;
      return true;
    case fuCursor:
      if (FCursor == U.Cursor) return false;
      FCursor = U.Cursor;
      return true;
    case fuVisible:
      if (FVisible == U.Visible) return false;
      FVisible = U.Visible;
      return true;
    case fuPosition: {
      if (FBounds.Left == U.X && FBounds.Top == U.Y) return false;
      // The size must be read before FBounds is overwritten, since Width and Height are computed
      // from it.
      const int32_t W = Width(), H = Height();
      FBounds = {U.X, U.Y, U.X + W, U.Y + H};
      return true;
    }
    case fuSize:
      if (Width() == U.Width && Height() == U.Height) return false;
      FBounds.Right = FBounds.Left + U.Width;
      FBounds.Bottom = FBounds.Top + U.Height;
      return true;
    case fuFlag8:
      if (FFlag8 == U.Flag8) return false;
      FFlag8 = U.Flag8;
      return true;
    case fuZOrder:
      if (FZOrder == U.ZOrder) return false;
      FZOrder = U.ZOrder;
      return true;
    case fuWindowState:
      if (FWindowState == U.WindowState) return false;
      FWindowState = U.WindowState;
      return true;
    case fuBorderStyle:
      if (FBorderStyle == U.BorderStyle) return false;
      FBorderStyle = U.BorderStyle;
      return true;
    case fuBorderIcons:
      if (FBorderIcons == U.BorderIcons) return false;
      FBorderIcons = U.BorderIcons;
      return true;
    default:
      // Kinds 3 and 13 end here as well. Storing runs from the back, so with a bad kind at index 0
      // of three records, records 2 and 1 are stored already and stay so.
      VYK_FAIL("Invalid form update kind");
  }
}

// Works in two passes so that each handler sees the state after the entire batch. If one batch
// holds captions A and then B for a form captioned C, B is stored first and A last: A remains, and
// feCaption fires twice.
void TXqForm::ApplyUpdate(const TFormUpdate* Updates, int32_t Count) {
  VYK_ASSERT(Count >= 1, "Empty form update batch");
  constexpr int32_t Small = 8;
  bool SmallChanged[Small];
  std::unique_ptr<bool[]> Big;
  bool* Changes = SmallChanged;
  // Up to 8 flags live on the stack; a ninth record moves them all to the heap. They are local to
  // the call, so a handler may apply further updates without disturbing this batch.
  if (Count > Small) {
    Big.reset(new bool[Count]);
    Changes = Big.get();
  }
  for (int32_t I = Count - 1; I >= 0; --I) Changes[I] = StoreUpdate(Updates[I]);
  // Updates is read again here, so the caller's array must stay valid while handlers run.
  for (int32_t I = 0; I < Count; ++I)
    if (Changes[I]) Changed(Updates[I].Kind);
}

void TXqForm::Invalidate(const TRect& Rect) { (void)Rect; }

void TXqForm::Changed(int32_t Kind) {
  // The range matches the 14 entries of KindEvents, which is indexed next.
  VYK_ASSERT(Kind >= 0 && Kind <= 13, "Invalid form change kind");
  FEvents->Fire(KindEvents[Kind], nullptr);
  // Resized comes after the handlers of feResized, so an override sees whatever they did.
  if (Kind == fuSize) Resized();
}

void TXqForm::AdjustBounds(TRect& Rect) {
  FAdjustData->Rect = Rect;
  FEvents->Fire(feAdjustBounds, FAdjustData);
  Rect = FAdjustData->Rect;
}

void TXqForm::CloseQuery(int32_t& Action) { Action = 1; }

uint16_t TXqForm::KeyEvent(uint8_t Kind, uint16_t& Key, TShiftState Shift) {
  // Made at the first key event and reused afterwards, so a handler must copy what it wants to
  // keep.
  if (!FKeyData) FKeyData = new TKeybordData();
  FKeyData->Kind = Kind;
  FKeyData->Key = Key;
  FKeyData->Shift = Shift;
  FEvents->Fire(feKey, FKeyData);
  Key = FKeyData->Key;
  return Key;
}

void TXqForm::MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
  if (!FMouseData) FMouseData = new TFormMouseData();
  FMouseData->Shift = Shift;
  FMouseData->X = X;
  FMouseData->Y = Y;
  FMouseData->Button = Button;
  FMouseData->Action = Action;
  FEvents->Fire(feMouse, FMouseData);
}

bool TXqForm::MouseWheelEvent(TShiftState Shift, int32_t X, int32_t Y, TWheelRecord& Wheel) {
  if (!FWheelData) FWheelData = new TMouseWheelData();
  FWheelData->Shift = Shift;
  FWheelData->X = X;
  FWheelData->Y = Y;
  FWheelData->Wheel = Wheel;
  FEvents->Fire(feWheel, FWheelData);
  // Only the owner travels back: other changes a handler makes to the copied wheel record are
  // dropped. The result is that of the claim on the caller's slot.
  return ClaimOwnerSlot(Wheel.Owner, FWheelData->Wheel.Owner);
}

void TXqForm::ShowModal(TXqForm* Owner) {
  if (FVisible) return;
  FPopupShown = false;
  // Without an owner form the controller gets null.
  FController->ShowModal(Owner ? Owner->Controller() : nullptr);
}

void TXqForm::Show(TXqForm* Owner) {
  if (FVisible) return;
  FController->Show(Owner ? Owner->Controller() : nullptr);
  // Set after the controller call, because a SetVisible on the way would clear it again.
  FPopupShown = true;
}
