#pragma once
// The cursors of the window backend behind the cursor ids (appframe/MouseCursor.h): the
// system shapes, and a table of cursors made at run time from cursor files, compiled-in
// cursor resources and images, with a cache of the names already made. GUI thread only.
#include <cstdint>

#include "appframe/wnd/WndAPI.h"

// The backend's cursor for Id: 0 for -1 (hidden), the system shapes for 0..9, entry i of the
// table for 1000 + i; every other id the arrow.
TCursorHandle CursorHandle(int32_t Id);
// Shows the cursor of Id. True when it is shown already (nothing is asked of the backend),
// or when it was set over a cursor that was shown; false when it cannot be shown.
bool SetCursorId(int32_t Id);
// Asks the program's window under the pointer (wmSetCursor) to show its cursor again.
void RefreshCursorUnderPointer();

// Start-up: installs CursorFromNameHook and CursorFromImageHook (appframe/MouseCursor.h).
// Needs the window backend when cursors are made; InitializeImaging reads cursor files.
void InitializePlatformMouseCursor();
// Shutdown: frees every cursor made, empties the table and the name cache and puts the
// default hooks back.
void FinalizePlatformMouseCursor();
