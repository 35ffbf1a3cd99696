#pragma once
// The registry as this system has it: Linux keeps no registry, so every key fails to open and
// readers take their defaults. RegistryFactory (imaging/FrameworkServices.h) hands these out
// once InitializeRegistry ran.
#include "imaging/FrameworkServices.h"

class TNullRegistry : public TRegistry {
 public:
  // Closes the open key; no key can be opened: false.
  bool OpenKey(TRegistryRoot Root, std::u16string_view Path, uint8_t AccessKind) override;
  // Default: there is never an open key to read from.
  std::u16string ReadStringDef(std::u16string_view Name, std::u16string_view Default) override;
  void CloseKey() override;
};

// Installs the factory of TNullRegistry objects.
void InitializeRegistry();
