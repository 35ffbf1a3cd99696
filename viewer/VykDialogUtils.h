#pragma once
// The main form's two dialog services: the password prompt of a locked show and printing the
// picture on screen. GUI thread only.
#include <string>

class TFormServices;
class TIniFile;
class TImage;
class TRefObject;
class TVykShowLocator;

// Asks for the show's password once when its "Main" section sets "opt_usepass", in the input
// box with the show's own texts (or the defaults). True when access is refused: a cancelled or
// closed box, a text other than "opt_pass" (compared exactly), or no "opt_pass" at all. Neither
// the typed text nor the stored password is ever logged. Project must not be nil.
bool CheckShowPassword(TFormServices* Owner, TIniFile* Project);

// False when Locator has no project document; otherwise true unless CheckShowPassword
// refuses.
bool CheckShowAccess(TFormServices* Owner, TVykShowLocator* Locator);

// Writes Image's full-size bitmap as a BMP file named by a new GUID into the print folder (a
// temporary folder made on first use and kept) and hands it to PrintFile. Nothing happens for
// a nil image; a folder or file that cannot be made is logged and nothing is printed. The file
// stays with its folder. Sender is not used.
void PrintFrameImage(TRefObject* Sender, TImage* Image);
