#pragma once
// TPopupForm: a borderless window (kind 5) that drops down next to an anchor control, shown
// as a pop-up of the anchor's window. It closes on Esc, when the anchor moves or resizes, and
// with the pop-ups of its parent window (a press there, a move, an activation change).
// PopupAt places and shows one. GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/FormComponent.h"
#include "foundation/Method.h"

class TPopupForm;

// Told with the form once it has closed. It runs while the window is still closing (inside
// the hide of its form): it must not free the form's services, nor what owns them.
using TPopupCloseMethod = TMethod<void(TPopupForm* Sender)>;

// Palette choices of a pop-up form: the toolkit's current palette, light, dark.
enum : uint8_t { ppcDefault = 0, ppcLight = 1, ppcDark = 2 };

class TPopupForm : public TFormComponent {
 public:
  using TFormComponent::TFormComponent;

  TPopupCloseMethod OnClose;
  TFrameControl* Anchor = nullptr;  // while popped up; not owned
  uint8_t Cancelled = 0;            // closed without a choice

  // A new T (a TPopupForm whose constructor takes Owner and FollowOwner, then Args) on the
  // root of new form services of kind 5, made with the palette of Palette (ppc...) as the
  // current one and drawer selection 0, both restored afterwards. The services are not the
  // program's first instance; the form takes the focus. The caller holds the services
  // (T::FormServices) and frees them, which frees the form.
  template <class T = TPopupForm, class... A>
  static T* CreatePopup(uint8_t Palette, A&&... Args);

  // Closes the window with a positive result.
  void Close();
  // After the window closed: OnClose when set.
  virtual void AfterClose();

  // ---- overrides ----
  // The services' hiding ends the pop-up (the anchor forgotten, AfterClose); a move or a
  // resize of the anchor closes it; the rest as a form component.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // The window's client size follows the form, then the control's own handling.
  void Resized() override;
  // Esc (key down) closes the form and is handled; other keys go on.
  void KeyInputUnhandled(TKeyboardData* Key) override;

 private:
  friend bool PopupAt(TPopupForm* Form, TFrameControl* Anchor, bool Upwards, bool AlignRight);
  // Stops following the anchor and forgets it.
  void ReleaseAnchor();
  // New services of kind 5 in Palette (see CreatePopup).
  static TFormServices* AllocPopupServices(uint8_t Palette);
  // The services' hiding reaches the form.
  void WatchServices();
  uint8_t FPoppedUp = 0;  // shown by PopupAt and not closed since
};

// The form component that holds Control (Control itself when it is one); nil when none.
TFormComponent* FindFormComponent(TFrameControl* Control);

// Shows Form next to Anchor: below its left edge, with AlignRight ending at its right edge,
// with Upwards above it, kept inside the monitor the form overlaps most, as a pop-up of the
// window of Anchor's form component. False when Form is popped up or visible already, or
// Anchor lies in no form component.
bool PopupAt(TPopupForm* Form, TFrameControl* Anchor, bool Upwards, bool AlignRight);

template <class T, class... A>
T* TPopupForm::CreatePopup(uint8_t Palette, A&&... Args) {
  TFormServices* S = AllocPopupServices(Palette);
  try {
    T* F = TFormComponent::Create<T>(S->RootControl, false, true, true, std::forward<A>(Args)...);
    F->WatchServices();
    F->SetFocus();
    return F;
  } catch (...) {
    S->Free();
    throw;
  }
}
