#pragma once
// TFormController: the platform side of a TXqForm. It owns the native window and carries out
// what the form asks; setters answer whether they acted on a window (false: the form stores
// the value itself). The base class holds the input client hook, the modal child and the
// modal loop; appframe/BackendFormController.h implements it over the window backend.
#include <cstdint>

#include "appframe/TextInputClient.h"
#include "appframe/XqForm.h"
#include "imaging/FontParams.h"

// What SetImeParams gives: while HasPosition (a text field has the keyboard), where its caret's
// line starts (client coordinates) and how high the line is; and a font.
struct TImeParams {
  bool HasPosition = false;
  TPoint Position{};
  int32_t Height = 0;
  TFontParams Font;
};

class TFormController : public TRefObject {
 public:
  // Links controller and form both ways (Form asserted).
  explicit TFormController(TXqForm* Form);

  virtual void GetDefaultBounds(TRect& Rect) = 0;
  virtual bool HasMouseCapture() = 0;
  virtual TPoint ClientToScreen(TPoint Point) = 0;
  virtual TPoint ScreenToClient(TPoint Point) = 0;
  // The screen point converted to the client lies inside the client rectangle.
  virtual bool IsPointOver(TPoint ScreenPoint);
  virtual bool SetBoundsRect(const TRect& Rect) = 0;
  // Places the window so that its client area is Client (screen coordinates), the frame
  // around it; false when there is no window to place (the form then stores Client).
  virtual bool SetClientBounds(const TRect& Client) {
    (void)Client;
    return false;
  }
  // The frame around the client area as the window has it now (a hidden one: as it will get
  // it): the widths of its left, top, right and bottom edges (none without a window).
  virtual TRect FrameExtents() { return {0, 0, 0, 0}; }
  virtual bool SetCaption(const std::u16string& Text) = 0;
  virtual bool SetCursor(int32_t Cursor) = 0;
  virtual bool SetVisible(bool Visible) = 0;
  virtual bool SetFlag8(bool Value) = 0;
  // Mode 0 normal, 1 stay on top (2 and 3 as 0 and 1 on the window, stored as given).
  virtual bool SetZOrder(uint8_t Mode) = 0;
  virtual bool SetWindowState(uint8_t State) = 0;
  virtual bool SetBorderStyle(uint8_t Style) = 0;
  virtual bool SetBorderIcons(uint8_t Icons) = 0;
  virtual void SetFullScreen(bool On) = 0;
  virtual void Flash() {}
  virtual void Activate() = 0;
  virtual void Close() = 0;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const TRect& Rect) = 0;
  virtual TRect GetClientRect() = 0;
  // The client area's offset inside the outer window.
  virtual TPoint ClientOrigin() = 0;
  // The native window, made when there is none yet.
  virtual TWindowHandle Handle() = 0;
  // The native window when it exists, else 0 (makes none).
  virtual TWindowHandle ExistingHandle() { return 0; }
  // The form's active flag.
  virtual bool IsActive();
  virtual bool IsFullScreen() = 0;
  // The default form colour as opaque ARGB (opaque white when none is set).
  virtual uint32_t GetDefaultColor();
  // Makes the form visible and active (it has the keyboard) and runs the application's loop
  // (1 ms waits) until it is hidden again or the application is terminated; each turn also
  // runs the modal turns (appframe/ModalLoop.h), and the form is among ModalForms meanwhile.
  // Nothing when Owner already has a modal child. The owner is activated on the way out.
  virtual void ShowModal(TFormController* Owner);
  // Shows the form without activating it; here SetVisible(true) on the form.
  virtual void Show(TFormController* Owner);
  // The hook on the attached input client's callback: event 0 calls CaretChanged; every
  // event goes on to the client's own callback.
  virtual bool InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param);
  virtual void CaretChanged() {}
  // Attaches Client (nil: none), detaching the previous one; "Invalid InputClient handler"
  // when the previous client's callback is no longer this controller's.
  virtual void SetInputClient(TTextInputClient* Client);
  // A text field of the form took the keyboard (Params.HasPosition: text input and the input
  // method run, beside the caret's line) or left it (they stop).
  virtual void SetImeParams(const TImeParams& Params) { (void)Params; }
  // 0x8001 while the key is down, else 0.
  virtual int32_t IsKeyDown(int32_t VirtualKey) {
    (void)VirtualKey;
    return 0;
  }
  virtual bool SetTaskbarProgress(int32_t State, float Value) {
    (void)State;
    (void)Value;
    return false;
  }
  // Whether the window can show what the form draws: a window system may give a window that
  // presents in software no pixels at all. Asked before a box waits for an answer; makes the
  // window.
  virtual bool CanPresent() { return true; }
  // Shows premultiplied ARGB pixels as the window's content; false when it cannot.
  virtual bool UpdateLayered(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Alpha) {
    (void)Pixels;
    (void)Width;
    (void)Height;
    (void)Alpha;
    return false;
  }

  TXqForm* Form() const { return FForm; }
  TFormController* ModalChild() const { return FModalChild; }
  // The modal child while its form is shown (its modal loop may still run a moment after it
  // was hidden), else nil: only a shown child keeps the owner from being activated and from
  // taking input.
  TFormController* OpenModalChild() const;
  // A close of the form asked while its modal child is hidden but its loop still runs: it is
  // carried out once that loop has ended (ShowModal).
  void CloseAfterModalChild() { FCloseAfterModalChild = true; }
  TTextInputClient* InputClient() const { return FInputClient; }
  const TTextInputCallback& SavedClientCallback() const { return FSavedClientCallback; }

 protected:
  // Applies one update to the form.
  void ApplyToForm(const TFormUpdate& Update) { FForm->ApplyUpdate(&Update, 1); }
  void SetModalChild(TFormController* Child) { FModalChild = Child; }

 private:
  TTextInputClient* FInputClient = nullptr;
  TTextInputCallback FSavedClientCallback;
  TXqForm* FForm = nullptr;
  TFormController* FModalChild = nullptr;
  bool FCloseAfterModalChild = false;
};
