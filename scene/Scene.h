#pragma once
// Start-up of the scene subsystem.

// Installs the scene's services into their hooks (the random generator factory) and makes
// its pixel shaders findable. Call once at start-up, after the imaging subsystem.
void InitializeScene();
