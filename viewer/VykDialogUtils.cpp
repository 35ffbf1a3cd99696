#include "viewer/VykDialogUtils.h"

#include <sys/stat.h>

#include "controls/FrameInputBox.h"
#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/Guid.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "imaging/BmpWriter.h"
#include "imaging/Image.h"
#include "show/ShowLocator.h"
#include "viewer/Launcher.h"
#include "viewer/TempFolders.h"

namespace {

// The folder the printed frames go to, with its trailing "/"; empty until the first print.
std::u16string PrintFolderPath;

// The print folder, made when there is none yet or when the one made before has gone (the
// temporary folders were released meanwhile); empty when it cannot be made.
std::u16string PrintFolder() {
  struct stat St;
  if (!PrintFolderPath.empty() && stat(PathToNative(PrintFolderPath).c_str(), &St) == 0 && S_ISDIR(St.st_mode))
    return PrintFolderPath;
  PrintFolderPath.clear();
  try {
    PrintFolderPath = NewTempFolder(true);
  } catch (const Exception& E) {
    GetLog()->Log(u"Print: no folder for the picture: " + E.Message());
  }
  return PrintFolderPath;
}

}  // namespace

bool CheckShowPassword(TFormServices* Owner, TIniFile* Project) {
  VYK_ASSERT(Project != nullptr, "Project not Assigned");
  if (!Project->ReadBool(u"Main", u"opt_usepass", false)) return false;
  const std::u16string Label = Project->ReadString(u"Main", u"opt_lng_password_label", u"Enter password:");
  const std::u16string Caption = Project->ReadString(u"Main", u"opt_lng_password_caption", u"Password required");
  const std::u16string Ok = Project->ReadString(u"Main", u"opt_lng_button_ok", u"OK");
  const std::u16string Cancel = Project->ReadString(u"Main", u"opt_lng_button_cancel", u"Cancel");
  std::u16string Typed;
  if (!InputBox(Owner, Typed, std::nullopt, Label, Caption, Ok, Cancel, true)) return true;
  // The stored password is read only now, and only compared: neither text is logged.
  if (!TIniList::FindItem(Project->FindSection(u"Main"), u"opt_pass")) return true;
  return Typed != Project->ReadString(u"Main", u"opt_pass", u"");
}

bool CheckShowAccess(TFormServices* Owner, TVykShowLocator* Locator) {
  TIniFile* Project = Locator ? Locator->Project() : nullptr;
  if (!Project) return false;
  return !CheckShowPassword(Owner, Project);
}

void PrintFrameImage(TRefObject* Sender, TImage* Image) {
  (void)Sender;
  if (!Image) return;
  const std::u16string Folder = PrintFolder();
  if (Folder.empty()) return;
  std::u16string FileName;
  bool Written = false;
  try {
    TGuid G;
    NewGuid(G);
    FileName = Folder + GuidToStr(G) + u".bmp";
    Written = SaveBitmapToBMP(Image->GetBitmap(), FileName);
  } catch (const Exception& E) {
    GetLog()->Log(u"Print: the picture could not be written: " + E.Message());
    return;
  }
  if (!Written) {
    GetLog()->Log(u"Print: the picture could not be written to " + FileName);
    return;
  }
  PrintFile(FileName);
}
