#pragma once
// Start-up and shutdown of the text layer.

// Builds the combining-mark table and the glyph cache, and installs the vector-text hooks
// (CreateVectorText, MeasureVectorText, CreateTextProducer). Called at start-up before the
// font service is installed.
void InitializeText();
// Releases the installed font service, the mark table and the glyph cache; the vector-text
// hooks become nil.
void FinalizeText();
