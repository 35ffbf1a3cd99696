#include "text/Text.h"

#include "text/Clusters.h"
#include "text/FontUtils.h"

void InitializeText() { BuildCombiningMarks(); }

void FinalizeText() {
  SetFontUtils(nullptr);
  ReleaseCombiningMarks();
}
