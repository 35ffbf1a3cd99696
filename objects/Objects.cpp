/*
 * Brings the slide objects' shared tables, caches and hooks up in order, and releases the tables
 * and caches at shutdown.
 */
#include "objects/Objects.h"

#include "objects/ButtonBitmaps.h"
#include "objects/ColorGradeTables.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/ObjectFactory.h"
#include "objects/VykSlideEffect.h"
#include "objects/VykViewPort.h"
#include "objects/VykVideo.h"

void InitializeObjects() {
  InitializeSharedColorTables();
  InitializeButtonBitmaps();
  // Fills only an empty hook, so it runs before the installers that chain onto it.
  InstallObjectFactory();
  // Viewports and masks, effect-slide transitions and their section templates.
  InstallViewPortFactory();
  InstallSlideEffectFilter();
  InstallEffectSlideTemplates();
  InstallVideoObjects();
}

void FinalizeObjects() {
  FinalizeButtonBitmaps();
  FinalizeSharedColorTables();
}
