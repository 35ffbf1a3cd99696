/*
 * Wraps one dlopen handle together with the name asked for and the name actually opened, keeping
 * them in step by unloading before each load and on disposal.
 */
#include "foundation/Lib.h"

#include <dlfcn.h>

#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/PathMacros.h"

TLib::TLib(const std::u16string& FileName, bool ExpandMacros) {
  if (!FileName.empty()) Load(FileName, ExpandMacros);
}

bool TLib::Load(const std::u16string& FileName, bool ExpandMacros) {
  Unload();
  FLibName = FileName;
  if (ExpandMacros) {
    FLoadedName = NormalizePathTo(FileName);
    if (!FileExists(FLoadedName)) return false;
  } else {
    FLoadedName = FileName;
  }
  // RTLD_NOW resolves function symbols here, so a missing one fails the load and not a later call.
  // Both names stay set after a failure.
  FHandle = ::dlopen(PathToNative(FLoadedName).c_str(), RTLD_NOW | RTLD_LOCAL);
  return FHandle != nullptr;
}

void TLib::Unload() {
  if (FHandle) ::dlclose(FHandle);
  FHandle = nullptr;
  FLibName.clear();
  FLoadedName.clear();
}

void* TLib::GetProc(const char* Name) const { return FHandle ? ::dlsym(FHandle, Name) : nullptr; }

void TLib::Dispose() {
  Unload();
  TRefObject::Dispose();
}
