#pragma once
// Start-up and shutdown of the slide objects.

// Makes the shared colour tables' slots and lock and the cache of button part images, and
// installs the object factory (InstallObjectFactory), the viewport kinds, the effect-slide
// transition hook, the effect sections' template hooks and the video kind in front of them all
// (InstallVideoObjects). Runs again harmlessly.
void InitializeObjects();
// Releases the shared colour tables, their lock and the button part images.
void FinalizeObjects();
