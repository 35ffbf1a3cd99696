#pragma once
// The player's error box: the toolkit's message box with the caption "<program> Error", the
// error icon and one "Ok" button. The start-up, the main form and the launcher show their
// errors with it.
#include <string>
#include <string_view>

class TFormServices;

// The executable's name without extension and " Error" ("vykviewer Error").
std::u16string ErrorCaption();
// The same for the program file ExePath ("/opt/Show.exe" gives "Show Error").
std::u16string ErrorCaptionFor(std::u16string_view ExePath);
// The error box over Owner (may be nil). Where nobody can answer (CanAskUser false), or the
// box's window cannot show itself, the caption and text go to standard error and the log and
// the call returns at once. A file-name byte that is not UTF-8 shows as "\xNN" (NativePath.h).
void ShowErrorBox(TFormServices* Owner, std::u16string_view Text);
