#include "text/Text.h"

#include "text/Clusters.h"
#include "text/FontCoverage.h"
#include "text/FontUtils.h"
#include "text/GlyphCache.h"

void InitializeText() {
  BuildCombiningMarks();
  MakeFullCoveragePage();
  MakeGlyphFontCache();
}

void FinalizeText() {
  SetFontUtils(nullptr);
  ReleaseCombiningMarks();
  ReleaseFullCoveragePage();
  ReleaseGlyphFontCache();
}
