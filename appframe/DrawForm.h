#pragma once
// TDrawForm: a form that paints itself through a draw surface (appframe/DevDrawSurface.h)
// over a device drawer. The drawer factory hook chooses surface and drawer when the form is
// made and when its drawer kind changes; the form keeps the surface's target on its client
// area, repaints synchronously on Invalidate and ends the application when the last form goes.
#include <cstdint>

#include "appframe/DevDrawSurface.h"
#include "appframe/XqForm.h"

class TDrawForm;

// Gives Form a surface with a drawer of Kind (0 software, 1 GL) through SetSurface; true when
// it attached one. Each installer keeps the hook it found and chains to it.
using TDrawerFactory = bool (*)(TDrawForm* Form, uint8_t Kind);
extern TDrawerFactory DrawerFactoryHook;

class TDrawForm : public TXqForm {
 public:
  // A form with its controller from the factory, then its surface from the drawer factory
  // hook. Make draw forms with CreateForm (appframe/XqForm.h).
  explicit TDrawForm(uint8_t Kind = 0);
  // Releases the surface, then the form; the last form to go terminates the application.
  void Dispose() override;

  // The form moved; empty here.
  virtual void Moved() {}
  using TXqForm::Resized;
  // The client area changed (or the form was shown or hidden): UpdateSurface(Repaint).
  virtual void Resized(bool Repaint) { UpdateSurface(Repaint); }
  // Draws the form's content.
  virtual void Paint(TDevDrawSurface* Surface) = 0;

  // Renders the whole form at once.
  void Invalidate(const TRect& Rect) override;
  // Hides the form; the action is 2 (free).
  void CloseQuery(int32_t& Action) override;
  // Kinds 5, 7 and 10 call Resized(visible), kind 6 Moved; then the form's own handling.
  void Changed(int32_t Kind) override;

  // Aims the surface at the client area; with Repaint renders all of it.
  void UpdateSurface(bool Repaint);
  // Takes over the caller's reference to Surface (nil: none), releasing the previous one,
  // and makes Paint its paint callback.
  void SetSurface(TDevDrawSurface* Surface);
  TDevDrawSurface* Surface() const { return FSurface; }
  // The drawer's kind; 0 without surface or drawer.
  uint8_t GetDrawerKind();
  // Makes a surface of another kind through the drawer factory hook; nothing without a
  // surface or for the current kind.
  void SetDrawerKind(uint8_t Kind);

 private:
  TDevDrawSurface* FSurface = nullptr;
};
