/*
 * Installs a factory for registries whose key opening, closing and value queries fail, with output
 * handles, types and sizes zeroed rather than left stale.
 */
#include "appframe/Registry.h"

namespace {

TRef<TRegistry> MakeNullRegistry() { return MakeRef<TNullRegistry>(); }

}  // namespace

bool TNullRegistry::OpenKeyEx(THKey, std::u16string_view, uint32_t, THKey& NewKey) {
  NewKey = 0;
  return false;
}

bool TNullRegistry::CloseKeyHandle(THKey) { return false; }

bool TNullRegistry::QueryValue(THKey, std::u16string_view, uint32_t& Type, uint8_t*, uint32_t& DataSize) {
  Type = 0;
  DataSize = 0;
  return false;
}

void InitializeRegistry() { RegistryFactory = MakeNullRegistry; }
