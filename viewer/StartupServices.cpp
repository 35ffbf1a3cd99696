#include "viewer/StartupServices.h"

bool CheckColorDepth() { return true; }
std::u16string ErrorCaption() { return u" Error"; }
void ShowWarningBox(std::u16string_view) {}
void ShowErrorBox(TFormServices*, std::u16string_view) {}
void WriteBoxToStdErr(std::u16string_view, std::u16string_view) {}
void SetupLogging() {}
void SetupOutputColorProfile() {}
std::u16string GetPlayerVersionText() { return u"Quorvane Player 11.0"; }
void ShowAboutBox(TFormServices*) {}
void ReleaseAboutBox() {}
void OpenWebAddress(std::u16string_view) {}
