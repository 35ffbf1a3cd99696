#include "objects/Objects.h"

#include "objects/ButtonBitmaps.h"
#include "objects/ColorGradeTables.h"
#include "objects/ObjectFactory.h"
#include "objects/VykVideo.h"

void InitializeObjects() {
  InitializeSharedColorTables();
  InitializeButtonBitmaps();
  InstallObjectFactory();
  InstallVideoObjects();
}

void FinalizeObjects() {
  FinalizeButtonBitmaps();
  FinalizeSharedColorTables();
}
