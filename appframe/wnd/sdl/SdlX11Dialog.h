#pragma once
// The X11 side of the program's boxes: what SDL 2 cannot say of a window, written straight as
// the window's properties before it is mapped, where window managers read them. On another
// video driver these do nothing.
struct SDL_Window;

// Window (hidden) maps as a dialog box: the dialog window type. Done once, as the window is made.
void SdlMarkX11Dialog(SDL_Window* Window);
// Window (hidden) maps as a box of Owner: transient for it (nil: for no window), and in the
// modal state while Modal. False on another video driver.
bool SdlSetX11DialogOwner(SDL_Window* Window, SDL_Window* Owner, bool Modal);
