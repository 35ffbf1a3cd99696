/*
 * Roots a tree of slide objects that is drawn over whatever the drawer already shows, without a
 * background. Its fade serves as the slide's opacity, so a new dialog stays invisible until Fade
 * rises above 0.
 */
#include "objects/VykDialog.h"

#include "foundation/Assert.h"
#include "scene/Drawer3D.h"

TRef<TVykDialog> TVykDialog::Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer) {
  VYK_ASSERT(Host != nullptr, u"xqVykDialogs: TVykDialog.Create needs a slide host");
  TRef<TVykDialog> Dialog(new TVykDialog);
  Dialog->InitRoot(Host, Index, Producer);
  return Dialog;
}

void TVykDialog::Draw(T3DDrawer* Drawer) {
  // A copy: drawing a child changes the drawer's view while it runs.
  const T3DViewInfo View = Drawer->GetCurrentView();
  for (int32_t I = 0; I < ChildCount(); ++I) DrawChild(Drawer, GetChild(I), &View);
  CommitState(false);
}

float TVykDialog::GetSlideOpacity() { return Fade; }
