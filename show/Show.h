#pragma once
// Start-up and shutdown of the show model. InitializeShow makes, in this order, the
// path-modifier list and its lock, the shared-image cache and its lock, DefaultFileAccessor,
// the node-key lists of the object-template vocabulary, the registry of the colour filters and
// the timing-curve function "QSplineGraph" of modifier expressions, checks the animated-field
// table (filling its derived tables) and the object kind names, then sets up the show's colour
// management (its colour-transform factory over the imaging layer's, and the system-profile
// lookup). Runs once; later calls do nothing. Call after InitializeFileStreams and
// InitializeImaging.
void InitializeShow();
// Pops every current show (putting the colour hooks back), empties the filter registry, frees
// DefaultFileAccessor, and the image cache when no image handle is alive any more.
void FinalizeShow();
