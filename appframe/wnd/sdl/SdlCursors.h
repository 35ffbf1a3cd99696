#pragma once
// TSdlCursors: the SDL backend's mouse cursors: the system shapes (made once and kept),
// colour cursors made from pixels, hiding the pointer and the cursor shown. Everything it
// made is freed with it.
#include <SDL.h>

#include <set>

#include "appframe/wnd/WndAPI.h"

class TSdlCursors {
 public:
  TSdlCursors() = default;
  TSdlCursors(const TSdlCursors&) = delete;
  TSdlCursors& operator=(const TSdlCursors&) = delete;
  ~TSdlCursors() { FreeAll(); }

  TCursorHandle SystemCursor(TSystemCursor Shape);
  TCursorHandle CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t HotX, int32_t HotY);
  // Frees a colour cursor made here; system cursors stay.
  void DestroyCursor(TCursorHandle Cursor);
  // The cursor shown (the arrow until another is set); 0 while the pointer is hidden.
  TCursorHandle GetCursor();
  TCursorHandle SetCursor(TCursorHandle Cursor);
  // Frees every cursor made here (SDL's video must still run).
  void FreeAll();

 private:
  SDL_Cursor* FSystem[SystemCursorCount] = {};
  std::set<SDL_Cursor*> FColor;
  TCursorHandle FCurrent = 0;  // 0: SDL's default until the first SetCursor
  bool FHidden = false;
};
