#include "appframe/Registry.h"

namespace {

TRef<TRegistry> MakeNullRegistry() { return MakeRef<TNullRegistry>(); }

}  // namespace

bool TNullRegistry::OpenKey(TRegistryRoot, std::u16string_view, uint8_t) {
  CloseKey();
  return false;
}

std::u16string TNullRegistry::ReadStringDef(std::u16string_view, std::u16string_view Default) {
  return std::u16string(Default);
}

void TNullRegistry::CloseKey() {}

void InitializeRegistry() { RegistryFactory = MakeNullRegistry; }
