#include "controls/Controls.h"

#include "appframe/BackendMenuServices.h"
#include "appframe/FrameDialogs.h"
#include "controls/DrawFormServices.h"
#include "controls/DrawFrames.h"
#include "controls/RootControl.h"
#include "controls/StylesStore.h"

namespace {
namespace controls_impl {

// What InitializeControls found in the hooks it fills, put back by FinalizeControls.
bool GHooksInstalled = false;
TAllocFormFunc GSavedAllocForm = nullptr;
TMenuStyleHook GSavedMenuStyle = nullptr;
TDialogOwnerWindowFunc GSavedDialogOwner = nullptr;

}  // namespace controls_impl
}  // namespace

using namespace controls_impl;

void RegisterControlsResources();

void InitializeControls() {
  RegisterControlsResources();
  InstallStyleSectionLookup();
  if (GHooksInstalled) return;
  GHooksInstalled = true;
  GSavedAllocForm = AllocFormFunc;
  AllocFormFunc = CreateDrawFormServices;
  GSavedMenuStyle = MenuStyleHook;
  MenuStyleHook = ControlMenuStyle;
  GSavedDialogOwner = DialogOwnerWindowHook;
  DialogOwnerWindowHook = ControlDialogOwnerWindow;
}

void FinalizeControls() {
  if (GHooksInstalled) {
    GHooksInstalled = false;
    AllocFormFunc = GSavedAllocForm;
    MenuStyleHook = GSavedMenuStyle;
    DialogOwnerWindowHook = GSavedDialogOwner;
  }
  ReleaseSharedControlStyles();
  ReleaseStylesStores();
  FinalizeStageGenerators();
  FinalizeDrawFrames();
}
