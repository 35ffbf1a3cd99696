#pragma once
// Start-up of the imaging subsystem: registers its built-in resources, installs the
// pixel-format registry's hooks, the named formats and built-in converters, and the
// bitmap-class handlers (the plain bitmap first, the wrapper and the DIB bitmaps in front of
// it), the colour profiles with the ICC transform factory, the image hooks and the image
// loaders. Runs once; later calls do nothing.
void InitializeImaging();
