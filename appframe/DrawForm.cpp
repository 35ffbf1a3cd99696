/*
 * Keeps a form and its draw surface in step. The factory hook attaches a surface through
 * SetSurface, which routes the paint callback to Paint. Changes of size, visibility or window
 * state aim the surface again, and Invalidate renders the whole form whatever rectangle it is
 * given.
 */
#include "appframe/DrawForm.h"

#include "appframe/Application.h"
#include "appframe/FormController.h"

TDrawerFactory DrawerFactoryHook = nullptr;

TDrawForm::TDrawForm(uint8_t Kind) : TXqForm(nullptr) {
  if (DrawerFactoryHook) DrawerFactoryHook(this, Kind);
}

void TDrawForm::Dispose() {
  SetSurface(nullptr);
  TXqForm::Dispose();
  if (FormCount() == 0)
    if (TApplication* A = Application()) A->Terminate();
}

void TDrawForm::Invalidate(const TRect&) {
  if (FSurface) FSurface->Render({0, 0, Width(), Height()});
}

void TDrawForm::CloseQuery(int32_t& Action) {
  SetVisible(false);
  Action = 2;
}

void TDrawForm::Changed(int32_t Kind) {
  switch (Kind) {
    case fuVisible:
    case fuSize:
    // A hidden form only has its surface aimed again; a visible one is also rendered at once.
    case fuWindowState: Resized(Visible()); break;
    case fuPosition: Moved(); break;
    default: break;
  }
  TXqForm::Changed(Kind);
}

void TDrawForm::UpdateSurface(bool Repaint) {
  if (!FSurface) return;
  const TRect C = Controller()->GetClientRect();
  FSurface->SetTarget(Controller()->Handle(), {0, 0, C.Right - C.Left, C.Bottom - C.Top});
  if (Repaint)
    if (TDevDrawer* D = FSurface->Drawer()) FSurface->Render({0, 0, D->Width(), D->Height()});
}

void TDrawForm::SetSurface(TDevDrawSurface* Surface) {
  TDevDrawSurface* Old = FSurface;
  if (Old == Surface) {
    if (Surface) Surface->Free();  // the form holds it already
    return;
  }
  // Cut before the release, so that a surface still held elsewhere cannot call back into this
  // form.
  if (Old) Old->PaintCallback = nullptr;
  FSurface = Surface;
  if (Surface) Surface->PaintCallback = MakeMethod<&TDrawForm::Paint>(this);
  if (Old) Old->Free();
}

uint8_t TDrawForm::GetDrawerKind() {
  return FSurface && FSurface->Drawer() ? FSurface->Drawer()->GetKind() : 0;
}

void TDrawForm::SetDrawerKind(uint8_t Kind) {
  if (!FSurface) return;
  if (FSurface->Drawer() && FSurface->Drawer()->GetKind() == Kind) return;
  // The old surface goes first, so the form has none while the factory runs, and stays without one
  // if the factory attaches nothing.
  SetSurface(nullptr);
  if (DrawerFactoryHook) DrawerFactoryHook(this, Kind);
  UpdateSurface(Visible());
}
