#pragma once
// TVykDialog: the root of a dialog's object tree (the help dialog or a custom dialog of the
// show), drawn without background over the playing show and faded by its overlay.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "objects/VykSlide.h"

// A slide shown as a dialog.
class TVykDialog : public TVykSlide {
 public:
  // A dialog for Host (assigned: assertion) made by Producer; Fade 0.
  static TRef<TVykDialog> Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer);

  // Every child through the drawer in its current view, in list order, then the commit; no
  // background.
  void Draw(T3DDrawer* Drawer) override;
  // Fade: every object's opacity is scaled by it.
  float GetSlideOpacity() override;

  // The name the dialog was asked for.
  std::u16string Name;
  // Percent, 0 when made; the overlay raises and lowers it.
  float Fade = 0;
  // The show pauses while the dialog is open ("DialogPause").
  bool DialogPause = true;
  // Set by the overlay once it drew the dialog: its fade starts from then on.
  bool Drawn = false;
};
