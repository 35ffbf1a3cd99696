#include "viewer/StartupServices.h"

#include <cstdio>

#include <sys/stat.h>

#include "appframe/Screen.h"
#include "appframe/wnd/WndAPI.h"
#include "controls/AskUser.h"
#include "controls/FormServices.h"
#include "controls/FrameButton.h"
#include "controls/FrameMessageBox.h"
#include "controls/UnansweredBox.h"
#include "device3d/Engine3D.h"
#include "foundation/CaseFolding.h"
#include "foundation/FileLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"
#include "foundation/UTF8.h"
#include "imaging/ColorProfile.h"
#include "imaging/IconUtils.h"
#include "show/Local.h"
#include "show/ShowColorManagement.h"
#include "show/SystemColorProfile.h"
#include "viewer/CommandLine.h"
#include "viewer/ErrorBox.h"
#include "viewer/Launcher.h"
#include "viewer/WebAddresses.h"

namespace {

// The version parts fixed in the build: the major version text and the beta label.
constexpr std::u16string_view PlayerMajorVersion = u"11";
constexpr std::u16string_view PlayerBetaLabel = u"";
// The maker's closing line under the About text.
constexpr std::u16string_view AboutClosingLine = u"Made by the Quorvane developers.";

// The About box, made on the first ShowAboutBox.
TFrameMessageBox* AboutBoxInstance = nullptr;

bool HasProcessOption(std::u16string_view Name) { return FindCommand(ProcessCommands(), Name) != nullptr; }

// The forced output profile the "-icc" value names: a built-in name, the display's profile for
// "" and "auto", else a profile file. A file that exists but is no readable regular file of
// at most 16 MiB (a folder, a FIFO, mode 000) gives sRGB; a missing one no profile.
TRef<TColorProfile> ProfileFromIccOption(std::u16string Name, const std::u16string& DisplayProfile) {
  if (Name.empty() || SameTextFolded(Name, u"auto")) Name = DisplayProfile;
  if (SameTextFolded(Name, u"sRGB")) return ShareRef(ColorProfileSRGB);
  if (SameTextFolded(Name, u"AdobeRGB")) return ShareRef(ColorProfileAdobeRGB);
  if (SameTextFolded(Name, u"FunkyRGB")) return ShareRef(ColorProfileFunkyRGB);
  if (Name.empty()) return {};
  struct stat Info {};
  if (::stat(PathToNative(Name).c_str(), &Info) != 0) return {};
  TRef<TColorProfile> Profile = LoadColorProfileFile(Name);
  if (Profile) return Profile;
  GetLog()->Log(u"Colour profile file cannot be read, sRGB used: " + Name);
  return ShareRef(ColorProfileSRGB);
}

}  // namespace

bool CheckColorDepth() {
  if (ScreenColorDepth() > 15) return true;
  ShowWarningBox(u"Currently you have 256 or 16 colors display mode.\rSet True color or High color display mode.");
  return false;
}

void ShowWarningBox(std::u16string_view Shown) {
  const std::u16string Text = ReadablePath(Shown);
  // Nobody to show it to (the box may come before the log is set up): standard error too.
  if (!CanAskUser()) WriteBoxToStdErr(ErrorCaption(), Text);
  if (TWndAPI* Api = WndAPI())
    Api->MessageBox(0, Text, ErrorCaption(), mbIconWarning);
  else
    GetLog()->Log(u"Message box \"" + ErrorCaption() + u"\": " + Text);
}

bool CheckOpenGL() {
  if (Is3DAvailable()) return true;
  const std::u16string Line = u"The show cannot be drawn: " + Why3DUnavailable() + u".";
  GetLog()->Log(Line);
  WriteStdErrLine(Line);
  return false;
}

void SetupLogging() {
  if (HasProcessOption(u"filelog")) {
    TRef<TFileLog> File(new TFileLog(u"", false));
    if (File->ToFile()) {
      SetLog(File.Detach());
    } else {
      // A log kept in memory would be lost with the process: it goes where "-log" puts it.
      WriteStdErrLine(u"The log file \"" + File->FileName() + u"\" cannot be written (" + File->ErrorText() +
                      u"): the log goes to standard error");
      SetLog(new TStdLog);
    }
  } else if (HasProcessOption(u"log")) {
    // The log goes to the debugger output, and that is shown on standard error.
    SetLog(new TStdLog);
    ShowDebugOutput(true);
  }
  WriteStartBanner(GetLog().Get());
  SetupOutputColorProfile();
}

void SetupOutputColorProfile() {
  const std::u16string DisplayProfile = GetSystemColorProfilePath(0);
  SetDefaultOutputProfileName(DisplayProfile);
  if (HasProcessOption(u"noicc")) {
    SetCommandLineColorOff(true);
    return;
  }
  if (!HasProcessOption(u"icc")) return;
  std::u16string Name;
  GetCommandParam(u"icc", 0, Name);
  TRef<TColorProfile> Profile = ProfileFromIccOption(Name, DisplayProfile);
  SetCommandLineProfile(Profile.Get());
}

std::u16string GetPlayerVersionText() {
  std::u16string Version(PlayerMajorVersion);
  if (Version.find(u'.') == std::u16string::npos) Version += u".0";
  std::u16string Text = u"Quorvane Player " + Version;
  if (!PlayerBetaLabel.empty()) Text += u" Beta " + std::u16string(PlayerBetaLabel);
  return Text;
}

TFrameMessageBox* AboutBox() { return AboutBoxInstance; }

void ShowAboutBox(TFormServices* Owner) {
  if (!AboutBoxInstance) {
    TFrameMessageBox* Box = CreateMessageBoxForm();
    TFormServices* S = Box->FormServices;
    S->FirstInstance = 0;
    S->SetCaption(GetPlayerVersionText());
    TIconImageRec Icon;
    GetDialogIcon(Icon, ditInformation);
    SetDialogIcon(Box->Icon, Icon, false);
    TFrameButton* Visit = Box->AddButton(TranslateRef(u"BTN:VISIT_SITE:Visit Site"));
    Visit->SetDefault(true);
    TFrameButton* Ok = Box->AddButton(TranslateRef(u"BTN:OK:Ok"));
    Ok->SetCancel(true);
    Visit->SetFocus();
    Box->ChosenIndex = -1;
    const std::u16string Text =
        TranslateRef(u"MSG:About:Quorvane Player") + u"\r\r" + std::u16string(AboutClosingLine);
    Box->AddText(Text, u"\r", Box->ScaleX(420));
    AboutBoxInstance = Box;
  }
  TFormServices* S = AboutBoxInstance->FormServices;
  if (!CanAskUser()) {
    // Nobody can answer: a modal run would wait for ever.
    std::u16string Caption;
    S->GetCaption(Caption);
    GetLog()->Log(u"Message box \"" + Caption + u"\": " + TranslateRef(u"MSG:About:Quorvane Player"));
    return;
  }
  S->CenterOnOwner(Owner);
  std::u16string Caption;
  S->GetCaption(Caption);
  if (!BoxCanShow(S, u"Message box", Caption, TranslateRef(u"MSG:About:Quorvane Player"))) return;
  const int32_t Result = TFormServices::ShowModal(S, Owner);
  if (Result > 0 && AboutBoxInstance && AboutBoxInstance->ChosenIndex == 0) OpenWebAddress(MakerWebSite);
}

void ReleaseAboutBox() {
  if (!AboutBoxInstance) return;
  TFormServices* S = AboutBoxInstance->FormServices;
  AboutBoxInstance = nullptr;
  S->Free();
}

void OpenWebAddress(std::u16string_view Address) {
  if (Address.empty()) {
    GetLog()->Log(u"No web address configured");
    return;
  }
  OpenDocument(std::u16string(Address));
}
