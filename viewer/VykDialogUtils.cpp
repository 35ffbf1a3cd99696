#include "viewer/VykDialogUtils.h"

#include <sys/stat.h>

#include "foundation/Exceptions.h"
#include "foundation/Guid.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "imaging/BmpWriter.h"
#include "imaging/Image.h"
#include "viewer/Launcher.h"
#include "viewer/TempFolders.h"

namespace {

// The folder the printed frames go to, with its trailing "/"; empty until the first print.
std::u16string PrintFolderPath;

// The print folder, made when there is none yet or when the one made before has gone (the
// temporary folders were released meanwhile); empty when it cannot be made.
std::u16string PrintFolder() {
  struct stat St;
  if (!PrintFolderPath.empty() && stat(ToUtf8(PrintFolderPath).c_str(), &St) == 0 && S_ISDIR(St.st_mode))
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
