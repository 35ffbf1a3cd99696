#pragma once
// The registry as this system has it: Linux keeps no registry, so every raw operation fails,
// no key opens and readers take their defaults. RegistryFactory (imaging/FrameworkServices.h)
// hands these out once InitializeRegistry ran.
#include "imaging/FrameworkServices.h"

class TNullRegistry : public TRegistry {
 public:
  bool OpenKeyEx(THKey Key, std::u16string_view SubKey, uint32_t Access, THKey& NewKey) override;
  bool CloseKeyHandle(THKey Key) override;
  bool QueryValue(THKey Key, std::u16string_view Name, uint32_t& Type, uint8_t* Data, uint32_t& DataSize) override;
};

// Installs the factory of TNullRegistry objects.
void InitializeRegistry();
