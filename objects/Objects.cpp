#include "objects/Objects.h"

#include "objects/ButtonBitmaps.h"
#include "objects/ColorGradeTables.h"

void InitializeObjects() {
  InitializeSharedColorTables();
  InitializeButtonBitmaps();
}

void FinalizeObjects() {
  FinalizeButtonBitmaps();
  FinalizeSharedColorTables();
}
