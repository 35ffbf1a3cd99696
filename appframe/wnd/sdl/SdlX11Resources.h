#pragma once
// The X resource database of the display the x11 video driver uses.
#include <string>

// The text of the root window's RESOURCE_MANAGER property (what xrdb and a desktop's settings
// daemon set), read over a connection of its own to the display SDL uses; false on another
// video driver, or when the display cannot be reached or sets none.
bool SdlX11ResourceText(std::string& Text);
