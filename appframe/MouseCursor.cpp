/*
 * Starts both factory hooks on real functions, so they can be called before a platform module
 * replaces them.
 */
#include "appframe/MouseCursor.h"

namespace {
namespace mousecursor {
int32_t NoCursorFromName(const std::u16string&) { return 0; }
int32_t NoCursorFromImage(TImage*, TPoint) { return 0; }
}  // namespace mousecursor
}  // namespace

TCursorFromNameFunc CursorFromNameHook = mousecursor::NoCursorFromName;
TCursorFromImageFunc CursorFromImageHook = mousecursor::NoCursorFromImage;
