#include "controls/Controls.h"

#include "controls/DrawFrames.h"
#include "controls/StylesStore.h"

void RegisterControlsResources();

void InitializeControls() {
  RegisterControlsResources();
  InstallStyleSectionLookup();
}

void FinalizeControls() {
  ReleaseStylesStores();
  FinalizeStageGenerators();
  FinalizeDrawFrames();
}
