#include "controls/FormServices.h"

#include <algorithm>
#include <exception>

#include "appframe/Screen.h"
#include "controls/FrameControls.h"
#include "controls/StylesStore.h"
#include "foundation/Assert.h"
#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"

uint8_t CurrentPalette = 1;
TAllocFormFunc AllocFormFunc = nullptr;

namespace {

int32_t GFormServicesCount = 0;

int64_t FormRectWidth(const TRect& R) { return int64_t{R.Right} - R.Left; }
int64_t FormRectHeight(const TRect& R) { return int64_t{R.Bottom} - R.Top; }

// The area A and B share (0 when they do not meet).
int64_t FormOverlapArea(const TRect& A, const TRect& B) {
  const int64_t W = int64_t{std::min(A.Right, B.Right)} - std::max(A.Left, B.Left);
  const int64_t H = int64_t{std::min(A.Bottom, B.Bottom)} - std::max(A.Top, B.Top);
  return W > 0 && H > 0 ? W * H : 0;
}

// Where a window of Size starting at Pos goes on the span [Lo, Hi) of a monitor: centred
// when it is at least as large, else moved inside when it sticks out.
int32_t FormFitSpan(int32_t Pos, int64_t Size, int32_t Lo, int32_t Hi) {
  if (Size >= int64_t{Hi} - Lo) return static_cast<int32_t>((int64_t{Lo} + Hi - Size) / 2);
  if (Pos < Lo) return Lo;
  if (Pos + Size > Hi) return static_cast<int32_t>(Hi - Size);
  return Pos;
}

}  // namespace

int32_t FormServicesCount() { return GFormServicesCount; }

// ---- root tag ----

void TRootTag::Dispose() {
  // Released with the tag list of a root control that goes: the services keep no pointer to
  // the tag, nor to the control.
  if (Services && Services->RootTag == this) {
    Services->RootTag = nullptr;
    Services->RootControl = nullptr;
  }
  Services = nullptr;
  TRefObject::Dispose();
}

// ---- services ----

TFormServices::TFormServices(uint8_t AKind) : Kind(AKind) {
  FirstInstance = GFormServicesCount == 0 ? 1 : 0;
  ++GFormServicesCount;
  Events = new TEvents(this, 16);
}

void TFormServices::Dispose() {
  // A subscriber that raises does not stop the teardown: the count and the list must go.
  std::exception_ptr Failure;
  try {
    Events->Fire(0, nullptr);
  } catch (...) {
    Failure = std::current_exception();
  }
  ReleaseRootTag();
  FreeAndNil(Events);
  --GFormServicesCount;
  TRefObject::Dispose();
  if (Failure) std::rethrow_exception(Failure);
}

void TFormServices::ReleaseRootTag() {
  TRootTag* Tag = RootTag;
  if (!Tag) return;
  RootTag = nullptr;
  Tag->Services = nullptr;
  // While it sits in the root control's list the list holds its reference; else these
  // services hold it.
  if (RootControl && RootControl->Events && RootControl->Events->TagList())
    RootControl->Events->TagList()->Remove(Tag);
  Tag->Free();
}

void TFormServices::SetRootControl(TFrameControl* Control) {
  if (RootControl && RootTag && RootControl->Events && RootControl->Events->TagList())
    RootControl->Events->TagList()->Remove(RootTag);
  RootControl = Control;
  if (!Control) {
    ReleaseRootTag();
    return;
  }
  if (!RootTag) RootTag = new TRootTag(this);
  Control->GetTagList()->Add(RootTag);
}

bool TFormServices::UpdateLayered(TImage* Image, bool FreeImage, float Opacity) {
  (void)Opacity;
  if (FreeImage && Image) Image->Free();
  return false;
}

void TFormServices::SetDefaultBounds() {
  TRect R;
  GetScreen()->PrimaryWorkArea(R);
  const int32_t DX = RoundToInt32(static_cast<double>(FormRectWidth(R)) * 0.15);
  const int32_t DY = RoundToInt32(static_cast<double>(FormRectHeight(R)) * 0.1);
  SetBounds({R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY});
}

void TFormServices::SetPosition(int32_t X, int32_t Y) {
  TRect R;
  GetBounds(R);
  SetBounds({X, Y, static_cast<int32_t>(X + FormRectWidth(R)), static_cast<int32_t>(Y + FormRectHeight(R))});
}

void TFormServices::SetSize(int32_t W, int32_t H) {
  TRect R;
  GetBounds(R);
  SetBounds({R.Left, R.Top, R.Left + W, R.Top + H});
}

void TFormServices::SetClientSize(int32_t W, int32_t H) {
  if (!RootControl) {
    SetSize(W, H);
    return;
  }
  TRect R;
  GetBounds(R);
  R.Right += W - RootControl->Width;
  R.Bottom += H - RootControl->Height;
  SetBounds(R);
}

void TFormServices::CenterInRect(const TRect& R) {
  if (DrawRectEmpty(R)) {
    CenterOnScreen();
    return;
  }
  TRect B;
  GetBounds(B);
  const int64_t W = FormRectWidth(B);
  const int64_t H = FormRectHeight(B);
  // The division truncates toward zero: a left edge of -985.5 becomes -985.
  const auto Left = static_cast<int32_t>((int64_t{R.Left} + R.Right - W) / 2);
  const auto Top = static_cast<int32_t>((int64_t{R.Top} + R.Bottom - H) / 2);
  SetBounds({Left, Top, static_cast<int32_t>(Left + W), static_cast<int32_t>(Top + H)});
}

void TFormServices::CenterOnOwner(TFormServices* Owner) {
  if (Owner && Owner->GetVisible()) {
    TRect R;
    Owner->GetBounds(R);
    CenterInRect(R);
  } else {
    CenterOnScreen();
  }
}

void TFormServices::CenterOnScreen() {
  TRect R;
  GetScreen()->HomeWorkArea(R);
  // An empty work area would send CenterInRect straight back here.
  if (!DrawRectEmpty(R)) CenterInRect(R);
}

void TFormServices::FitToMonitor(bool Center) {
  TRect B;
  GetBounds(B);
  const int64_t W = FormRectWidth(B);
  const int64_t H = FormRectHeight(B);
  const int64_t Area = W * H;
  TScreen* Screen = GetScreen();
  int64_t BestOverlap = 0;
  TRect Best{0, 0, 0, 0};
  for (int32_t I = 0; I < Screen->MonitorCount(); ++I) {
    const TRect WorkArea = display::TMonitor::GetWorkArea(Screen->GetMonitor(I));
    const int64_t Overlap = FormOverlapArea(B, WorkArea);
    if (Overlap == Area) return;  // the window lies on one monitor
    if (Overlap > BestOverlap) {
      BestOverlap = Overlap;
      Best = WorkArea;
    }
  }
  if (BestOverlap == 0) {
    CenterOnScreen();
    return;
  }
  if (Center) {
    CenterInRect(Best);
    return;
  }
  const int32_t Left = FormFitSpan(B.Left, W, Best.Left, Best.Right);
  const int32_t Top = FormFitSpan(B.Top, H, Best.Top, Best.Bottom);
  if (Left == B.Left && Top == B.Top) return;
  SetBounds({Left, Top, static_cast<int32_t>(Left + W), static_cast<int32_t>(Top + H)});
}

void TFormServices::GetFormBounds(TFormServices* S, TRect& R) {
  if (S) S->GetBounds(R);
  else R = {0, 0, 0, 0};
}

void TFormServices::SetFullScreen(bool B) {
  if (GetFullScreen() != B) SetOption(foFullScreen, B);
}

int32_t TFormServices::ShowModal(TFormServices* S, TFormServices* Owner) {
  if (!S) return 0;
  // Both stay alive while the window runs, whatever closes meanwhile.
  const TRef<TFormServices> HoldS = ShareRef(S);
  const TRef<TFormServices> HoldOwner = ShareRef(Owner);
  struct TModalRestore {
    TFormServices* S;
    TFormServices* Owner;
    TFormServices* Previous;
    ~TModalRestore() {
      if (Owner) --Owner->ModalCount;
      S->ModalOwner = Previous;
    }
  } Restore{S, Owner, S->ModalOwner};
  S->ModalOwner = Owner;
  if (Owner) ++Owner->ModalCount;
  return S->DoShowModal(Owner);
}

bool TFormServices::IsBusy() {
  if (ModalCount > 0) return true;
  TMenuServices* M = GetMenuServices();
  return M && M->IsPopupPending();
}

bool TFormServices::PopupMenu(TFormServices* S, TMenuDesc* Menu, int32_t X, int32_t Y, bool FreeMenu) {
  TMenuServices* M = S && Menu ? S->GetMenuServices() : nullptr;
  if (!M) {
    if (FreeMenu && Menu) Menu->Free();
    return false;
  }
  M->Popup(X, Y, Menu, FreeMenu);
  return true;
}

// ---- allocation and lookup ----

TFormServices* AllocFormServices(uint8_t Kind, bool ApplyDefaultBounds) {
  if (!AllocFormFunc) VYK_FAIL("AllocFormFunc not Assigned");
  TStylesStore* Store = GetStylesStore(CurrentPalette);
  const uint32_t Background = Store ? Store->PaletteColor(0) : 0;
  TFormServices* S = AllocFormFunc(Kind, Background);
  if (!S) VYK_FAIL("FormServices not Allocated");
  if (ApplyDefaultBounds) {
    try {
      S->SetDefaultBounds();
    } catch (...) {
      S->Free();
      throw;
    }
  }
  return S;
}

TFormServices* GetFormServices(TFrameControl* Control) {
  if (!Control) return nullptr;
  TRootTag* Tag = Control->RootControl()->FindTag<TRootTag>();
  return Tag ? Tag->Services : nullptr;
}
