/*
 * Builds the text layer's shared tables and fills its global hooks at start-up, then undoes both
 * at shutdown.
 */
#include "text/Text.h"

#include "text/Clusters.h"
#include "text/FontCoverage.h"
#include "text/FontUtils.h"
#include "text/GlyphCache.h"
#include "text/SimpleVectorText.h"
#include "text/TextProducer.h"
#include "imaging/VectorText.h"

void InitializeText() {
  BuildCombiningMarks();
  MakeFullCoveragePage();
  MakeGlyphFontCache();
  CreateVectorText = CreateSimpleVectorText;
  MeasureVectorText = MeasureVectorTextSize;
  CreateTextProducer = NewTextProducer;
}

void FinalizeText() {
  // Hooks go first, so nothing can be created through them once the tables below are released.
  CreateVectorText = nullptr;
  MeasureVectorText = nullptr;
  CreateTextProducer = nullptr;
  SetFontUtils(nullptr);
  ReleaseCombiningMarks();
  ReleaseFullCoveragePage();
  ReleaseGlyphFontCache();
}
