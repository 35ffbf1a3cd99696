#pragma once
// Where an X11 window manager puts a form window: by its client area. SDL's position and size
// of a window are its client area's, but a window's default gravity tells the window manager
// that a requested position is its frame's: a move asked while SDL does not know the frame
// yet (before the window was framed, or while the frame changes, as when the window leaves
// full screen) would then put the client one frame further right and down. With static
// gravity the window manager keeps the client where it was asked for and puts its frame
// around it.
struct SDL_Window;

// On the x11 driver, gives Window static gravity (WM_NORMAL_HINTS); elsewhere nothing.
void SdlUseClientGravity(SDL_Window* Window);
