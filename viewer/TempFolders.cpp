#include "viewer/TempFolders.h"

#include "foundation/FileError.h"

const char16_t* const TempRootName = u"OSTREL_TEMP_ROOT1";

std::u16string GetTempRoot() { throw EFileError(ERROR_PATH_NOT_FOUND, u"Temp Path not Found"); }

std::u16string NewTempFolder(bool TrailingSlash) {
  (void)TrailingSlash;
  return GetTempRoot();
}

bool ReleaseTempFolder(const std::u16string& Folder) {
  (void)Folder;
  return false;
}

void ReleaseAllTempFolders() {}

void SetTempLockOpener(TTempLockOpener Opener) { (void)Opener; }
