/*
 * Swaps the toolkit's own factories and callbacks into global hooks at start-up and puts the
 * earlier ones back at shutdown. Each hook has a saved copy here, and one flag tells whether those
 * copies are current. A new hook needs three matching edits: a saved variable, a save and set in
 * InitializeControls, and a restore in FinalizeControls.
 */
#include "controls/Controls.h"

#include "appframe/BackendMenuServices.h"
#include "appframe/FrameDialogs.h"
#include "controls/DrawFormServices.h"
#include "controls/DrawFrames.h"
#include "controls/EditContextMenu.h"
#include "controls/FrameBevel.h"
#include "controls/ListTheme.h"
#include "controls/RootControl.h"
#include "controls/SimpleTabControlTheme.h"
#include "controls/StylesStore.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledButton.h"
#include "controls/StyledCheckBox.h"
#include "controls/StyledRadioButton.h"
#include "controls/StyledScrollBar.h"
#include "controls/StyledSpeedButton.h"
#include "controls/ThemedTabControl.h"

namespace {
namespace controls_impl {

// What InitializeControls found in the hooks it fills, put back by FinalizeControls.
bool GHooksInstalled = false;
// The saved values count only while GHooksInstalled is true; a null one then means that the hook
// was empty and is put back as null.
TAllocFormFunc GSavedAllocForm = nullptr;
TMenuStyleHook GSavedMenuStyle = nullptr;
TDialogOwnerWindowFunc GSavedDialogOwner = nullptr;
TCreateButtonFunc GSavedCreateButton = nullptr;
TCreateSpeedButtonFunc GSavedCreateSpeedButton = nullptr;
TCreateCheckBoxFunc GSavedCreateCheckBox = nullptr;
TCreateRadioButtonFunc GSavedCreateRadioButton = nullptr;
TCreateScrollBarFunc GSavedCreateScrollBar = nullptr;
TListThemeFactory GSavedListThemeFactory = nullptr;
// The tab controls, their theme class and the bevel.
TCreateTabControlFunc GSavedTabControl = nullptr;
const TFrameControlThemeClass* GSavedTabThemeClass = nullptr;
TCreateBevelFunc GSavedBevel = nullptr;

}  // namespace controls_impl
}  // namespace

using namespace controls_impl;

void RegisterControlsResources();

void InitializeControls() {
  // These three calls run at every InitializeControls, even when the hooks are in place already.
  RegisterControlsResources();
  InstallStyleSectionLookup();
  InitializeEditContextMenu();
  // A second pass would save the toolkit's own factories as the earlier ones, and FinalizeControls
  // would then leave CreateStyledButton and the rest installed.
  if (GHooksInstalled) return;
  GHooksInstalled = true;
  // In each pair the save must come before the assignment, or the value found is lost.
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
  GSavedCreateCheckBox = CreateCheckBoxFunc;
  CreateCheckBoxFunc = CreateStyledCheckBox;
  GSavedCreateRadioButton = CreateRadioButtonFunc;
  CreateRadioButtonFunc = CreateStyledRadioButton;
  GSavedCreateScrollBar = CreateScrollBarFunc;
  CreateScrollBarFunc = CreateStyledScrollBar;
  GSavedListThemeFactory = ListThemeFactory;
  ListThemeFactory = CreateListTheme;
  GSavedTabControl = TabControlFunc;
  TabControlFunc = CreateThemedTabControl;
  GSavedTabThemeClass = TabThemeClass;
  TabThemeClass = ThemeClassOf<TSimpleTabControlTheme>();
  GSavedBevel = BevelFunc;
  BevelFunc = CreateDefFrameBevel;
}

void FinalizeControls() {
  // Without a matching install the saved pointers may be null or out of date, and restoring them
  // would wipe hooks set by others.
  if (GHooksInstalled) {
    // Cleared so that a later InitializeControls saves and installs afresh.
    GHooksInstalled = false;
    // The restore is unconditional: a hook that other code replaced after InitializeControls loses
    // that replacement here.
    AllocFormFunc = GSavedAllocForm;
    MenuStyleHook = GSavedMenuStyle;
    DialogOwnerWindowHook = GSavedDialogOwner;
    CreateButtonFunc = GSavedCreateButton;
    CreateSpeedButtonFunc = GSavedCreateSpeedButton;
    CreateCheckBoxFunc = GSavedCreateCheckBox;
    CreateRadioButtonFunc = GSavedCreateRadioButton;
    CreateScrollBarFunc = GSavedCreateScrollBar;
    ListThemeFactory = GSavedListThemeFactory;
    TabControlFunc = GSavedTabControl;
    TabThemeClass = GSavedTabThemeClass;
    BevelFunc = GSavedBevel;
  }
  // From here on the clean-up runs whether or not the hooks were installed.
  FinalizeEditContextMenu();
  // Styles keep a plain pointer to their store, so the shared ones go before the stores do.
  ReleaseSharedControlStyles();
  ReleaseStylesStores();
  FinalizeStageGenerators();
  FinalizeDrawFrames();
}
