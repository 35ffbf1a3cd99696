#include "objects/Objects.h"

#include "objects/ColorGradeTables.h"

void InitializeObjects() { InitializeSharedColorTables(); }

void FinalizeObjects() { FinalizeSharedColorTables(); }
