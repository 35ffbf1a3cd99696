#pragma once
// Start-up and shutdown of the text layer.

// Builds the combining-mark table. Called at start-up before the font service is installed.
void InitializeText();
// Releases the installed font service and the mark table.
void FinalizeText();
