#include "objects/Objects.h"

#include "objects/ButtonBitmaps.h"
#include "objects/ColorGradeTables.h"
#include "objects/ObjectFactory.h"

void InitializeObjects() {
  InitializeSharedColorTables();
  InitializeButtonBitmaps();
  InstallObjectFactory();
}

void FinalizeObjects() {
  FinalizeButtonBitmaps();
  FinalizeSharedColorTables();
}
