/*
 * Makes SDL cursors on request and passes them around as opaque handles, which are the SDL_Cursor
 * pointers cast to TCursorHandle. FCurrent and FHidden are kept apart, so hiding the pointer does
 * not forget the cursor set last. A handle of 0 stands both for a failed creation and for the
 * hidden pointer.
 */
#include "appframe/wnd/sdl/SdlCursors.h"

#include <utility>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlcursors {

// SDL's shape of each system cursor, in the order of TSystemCursor.
constexpr SDL_SystemCursor SystemShapes[SystemCursorCount] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_SIZENESW,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_WAIT,
};

SDL_Cursor* AsSdl(TCursorHandle Cursor) { return reinterpret_cast<SDL_Cursor*>(Cursor); }
TCursorHandle AsHandle(SDL_Cursor* Cursor) { return reinterpret_cast<TCursorHandle>(Cursor); }

}  // namespace sdlcursors
}  // namespace

TCursorHandle TSdlCursors::SystemCursor(TSystemCursor Shape) {
  using namespace sdlcursors;
  const auto I = static_cast<size_t>(Shape);
  if (I >= static_cast<size_t>(SystemCursorCount)) return 0;
  // A shape SDL could not make stays null, so the call answers 0 and the next one tries again.
  if (!FSystem[I]) FSystem[I] = SDL_CreateSystemCursor(SystemShapes[I]);
  return AsHandle(FSystem[I]);
}

TCursorHandle TSdlCursors::CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t HotX,
                                             int32_t HotY) {
  using namespace sdlcursors;
  if (!Pixels || Width <= 0 || Height <= 0) return 0;
  // The surface borrows Pixels without copying them; rows are packed, so a width of 32 gives a
  // pitch of 128 bytes.
  SDL_Surface* S = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(Pixels), Width, Height, 32, Width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!S) return 0;
  SDL_Cursor* C = SDL_CreateColorCursor(S, HotX, HotY);
  SDL_FreeSurface(S);
  if (!C) {
    GetLog()->Log(u"Cannot make a cursor: " + FromUtf8(SDL_GetError()));
    return 0;
  }
  FColor.insert(C);
  return AsHandle(C);
}

void TSdlCursors::DestroyCursor(TCursorHandle Cursor) {
  using namespace sdlcursors;
  auto It = FColor.find(AsSdl(Cursor));
  // System cursors and 0 are not in FColor and are left alone.
  if (It == FColor.end()) return;
  if (FCurrent == Cursor) FCurrent = 0;  // SDL goes back to its default
  SDL_FreeCursor(*It);
  FColor.erase(It);
}

TCursorHandle TSdlCursors::GetCursor() {
  if (FHidden) return 0;
  return FCurrent ? FCurrent : SystemCursor(TSystemCursor::Arrow);
}

TCursorHandle TSdlCursors::SetCursor(TCursorHandle Cursor) {
  using namespace sdlcursors;
  // Read before any change: passing the result back to SetCursor restores the state, 0 hiding the
  // pointer again.
  const TCursorHandle Previous = GetCursor();
  if (Cursor == 0) {
    SDL_ShowCursor(SDL_DISABLE);
    FHidden = true;
    return Previous;
  }
  SDL_SetCursor(AsSdl(Cursor));
  FCurrent = Cursor;
  if (FHidden) SDL_ShowCursor(SDL_ENABLE);
  FHidden = false;
  return Previous;
}

void TSdlCursors::FreeAll() {
  // SDL's default is put in place first, so no cursor is freed while shown.
  if (FCurrent) SDL_SetCursor(SDL_GetDefaultCursor());
  FCurrent = 0;
  for (SDL_Cursor* C : FColor) SDL_FreeCursor(C);
  FColor.clear();
  for (SDL_Cursor*& C : FSystem) {
    if (C) SDL_FreeCursor(C);
    C = nullptr;
  }
}
