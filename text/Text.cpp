#include "text/Text.h"

#include "text/Clusters.h"
#include "text/FontCoverage.h"
#include "text/FontUtils.h"

void InitializeText() {
  BuildCombiningMarks();
  MakeFullCoveragePage();
}

void FinalizeText() {
  SetFontUtils(nullptr);
  ReleaseCombiningMarks();
  ReleaseFullCoveragePage();
}
