#pragma once
// TFormComponent: the control that fills a whole form or a page of one (a form's content,
// pop-up forms, message boxes, dialog forms, option lists). It lives on a child frame of its
// owner, knows the services of the owner's window and can follow the owner's size, keeping
// its margins. Descendants build their controls in CreateContent.
#include <cstdint>
#include <utility>

#include "controls/FormServices.h"
#include "controls/FrameControls.h"

class TFormComponent : public TFrameControl {
 public:
  // On the frame Owner's CreateChildFrame gives; follows Owner with FollowOwner. Make it with
  // Create, which runs CreateContent once the object is whole.
  TFormComponent(TFrameControl* AOwner, bool AFollowOwner);

  TFrameControl* Owner;              // the control that provides the frame
  TFormServices* FormServices;       // of the owner's window, looked up at creation
  TRect Margins{0, 0, 0, 0};         // kept to the owner's edges while following it
  uint8_t FollowOwner = 0;

  // Where descendants build their child controls; empty here.
  virtual void CreateContent() {}
  // Follows (subscribed to the owner's resize, fitted at once) or stops following.
  void SetFollowOwner(bool B);
  // Bounds = the owner's client area less the margins.
  void FitToOwner();
  // Fits on the owner's resize.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // A new T (a TFormComponent whose constructor takes Owner and FollowOwner, then Args);
  // with CreateNow its CreateContent runs, with Activate it becomes Owner's active child. The
  // owner's tree holds it; when the content cannot be made it is released and the error
  // passes on.
  template <class T = TFormComponent, class... A>
  static T* Create(TFrameControl* AOwner, bool AFollowOwner, bool CreateNow, bool Activate, A&&... Args);
};

template <class T, class... A>
T* TFormComponent::Create(TFrameControl* AOwner, bool AFollowOwner, bool CreateNow, bool Activate, A&&... Args) {
  T* C = new T(AOwner, AFollowOwner, std::forward<A>(Args)...);
  try {
    if (CreateNow) C->CreateContent();
    if (Activate) SetActiveChild(AOwner, C);
  } catch (...) {
    C->Free();
    throw;
  }
  return C;
}
