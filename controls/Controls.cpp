#include "controls/Controls.h"

#include "appframe/BackendMenuServices.h"
#include "appframe/FrameDialogs.h"
#include "controls/DrawFormServices.h"
#include "controls/DrawFrames.h"
#include "controls/EditContextMenu.h"
#include "controls/RootControl.h"
#include "controls/StylesStore.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledButton.h"
#include "controls/StyledSpeedButton.h"

namespace {
namespace controls_impl {

// What InitializeControls found in the hooks it fills, put back by FinalizeControls.
bool GHooksInstalled = false;
TAllocFormFunc GSavedAllocForm = nullptr;
TMenuStyleHook GSavedMenuStyle = nullptr;
TDialogOwnerWindowFunc GSavedDialogOwner = nullptr;
TCreateButtonFunc GSavedCreateButton = nullptr;
TCreateSpeedButtonFunc GSavedCreateSpeedButton = nullptr;

}  // namespace controls_impl
}  // namespace

using namespace controls_impl;

void RegisterControlsResources();

void InitializeControls() {
  RegisterControlsResources();
  InstallStyleSectionLookup();
  InitializeEditContextMenu();
  if (GHooksInstalled) return;
  GHooksInstalled = true;
  GSavedAllocForm = AllocFormFunc;
  AllocFormFunc = CreateDrawFormServices;
  GSavedMenuStyle = MenuStyleHook;
  MenuStyleHook = ControlMenuStyle;
  GSavedDialogOwner = DialogOwnerWindowHook;
  DialogOwnerWindowHook = ControlDialogOwnerWindow;
  GSavedCreateButton = CreateButtonFunc;
  CreateButtonFunc = CreateStyledButton;
  GSavedCreateSpeedButton = CreateSpeedButtonFunc;
  CreateSpeedButtonFunc = CreateStyledSpeedButton;
}

void FinalizeControls() {
  if (GHooksInstalled) {
    GHooksInstalled = false;
    AllocFormFunc = GSavedAllocForm;
    MenuStyleHook = GSavedMenuStyle;
    DialogOwnerWindowHook = GSavedDialogOwner;
    CreateButtonFunc = GSavedCreateButton;
    CreateSpeedButtonFunc = GSavedCreateSpeedButton;
  }
  FinalizeEditContextMenu();
  ReleaseSharedControlStyles();
  ReleaseStylesStores();
  FinalizeStageGenerators();
  FinalizeDrawFrames();
}
