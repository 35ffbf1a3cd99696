#pragma once
// The plain routines the main program and the main form call around start-up and show
// opening: the colour-depth gate, the warning box, the log and output-profile switches of the
// command line, the version text and the About box. The error box is viewer/ErrorBox.h.
#include <string>
#include <string_view>

class TFormServices;
class TFrameMessageBox;

// True when the screen shows more than 15 bits per pixel; otherwise the warning box tells the
// user and the answer is false (the program then ends).
bool CheckColorDepth();
// True when the show can be drawn (3D drawing is available); otherwise one line on standard
// error and in the log names the cause, and the answer is false (the program then ends).
bool CheckOpenGL();
// The window system's own message box with the ErrorCaption caption and a warning icon; for
// where the program's own windows may not work. Where nobody can answer (CanAskUser false) the
// caption and text also go to standard error; without a window system to the log instead.
void ShowWarningBox(std::u16string_view Text);

// "-filelog": a new "<executable path without extension>.log" each run (a file that cannot be
// written is named on standard error once, and the lines go there instead); else "-log": lines
// to standard error. Then the start banner and SetupOutputColorProfile.
void SetupLogging();
// The display's profile name, and "-noicc" / "-icc [name|auto|file]" for the show loader's
// colour management.
void SetupOutputColorProfile();

// "Quorvane Player 11.0".
std::u16string GetPlayerVersionText();
// The About box over Owner (may be nil): made on the first call, reused afterwards. Its first
// button opens the maker's web site.
void ShowAboutBox(TFormServices* Owner);
// The About box when made, else nil.
TFrameMessageBox* AboutBox();
// Frees the About box (at the end of the program; a later call makes it again).
void ReleaseAboutBox();
// Opens Address with the system's handler; an empty address only logs "No web address
// configured".
void OpenWebAddress(std::u16string_view Address);
