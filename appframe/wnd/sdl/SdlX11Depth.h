#pragma once
// The colour depth of the X server's screen, for the displays whose pixel format SDL cannot
// name (SDL 2 knows no format for an 8-bit palette or for 10 bits a channel).
#include <cstdint>

// The depth of the default screen's root window as the X server gives it when the connection
// opens, asked over a connection of its own to the display SDL uses (once; later calls answer
// from the first). False on another video driver or when the display cannot be reached.
bool SdlX11RootDepth(int32_t& Depth);
