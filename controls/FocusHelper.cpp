/*
 * Finds the focus helper among the root control's tags, or makes it on first request, so controls
 * under one root share it.
 */
#include "controls/FocusHelper.h"

#include "controls/FrameControls.h"

TFocusHelper* GetFocusHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  TFrameControl* Root = Control->RootControl();
  if (TFocusHelper* Found = Root->FindTag<TFocusHelper>()) return Found;
  auto Helper = MakeRef<TFocusHelper>(Root);
  Root->GetTagList()->Add(Helper.Get());
  // The tag list owns the reference given up here; the caller gets a borrowed pointer.
  return Helper.Detach();
}
