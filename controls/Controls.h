#pragma once
// Start-up and shutdown of the control toolkit. InitializeControls registers the compiled-in
// resources (the built-in style text) and installs the style-section lookup; FinalizeControls
// releases the style stores and the memory of the handlers still queued for release.
void InitializeControls();
void FinalizeControls();
