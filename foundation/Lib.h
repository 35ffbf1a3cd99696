#pragma once
// TLib: a dynamically loaded library whose file name may hold path macros.
#include <string>

#include "foundation/RefObject.h"

class TLib : public TRefObject {
 public:
  TLib() = default;
  // Loads FileName at once when it is not empty.
  TLib(const std::u16string& FileName, bool ExpandMacros);

  // Unloads, then loads FileName. With ExpandMacros the name is normalised (NormalizePathTo)
  // and loaded only when that file exists; without, the system searches for it as usual.
  // True when a library is loaded.
  virtual bool Load(const std::u16string& FileName, bool ExpandMacros);
  // Frees the library and empties both names.
  void Unload();
  // The address of an exported symbol; null when it is missing or nothing is loaded.
  void* GetProc(const char* Name) const;

  void* Handle() const { return FHandle; }
  const std::u16string& LibName() const { return FLibName; }
  const std::u16string& LoadedName() const { return FLoadedName; }
  void Dispose() override;

 private:
  std::u16string FLibName;
  std::u16string FLoadedName;
  void* FHandle = nullptr;
};
