#include "objects/Objects.h"

#include "objects/ButtonBitmaps.h"
#include "objects/ColorGradeTables.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/ObjectFactory.h"
#include "objects/VykSlideEffect.h"
#include "objects/VykViewPort.h"

void InitializeObjects() {
  InitializeSharedColorTables();
  InitializeButtonBitmaps();
  InstallObjectFactory();
  // Viewports and masks, effect-slide transitions and their section templates.
  InstallViewPortFactory();
  InstallSlideEffectFilter();
  InstallEffectSlideTemplates();
}

void FinalizeObjects() {
  FinalizeButtonBitmaps();
  FinalizeSharedColorTables();
}
