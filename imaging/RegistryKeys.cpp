// TRegistry's key and value handling over the raw operations of a platform's registry.
#include <vector>

#include "foundation/Log.h"
#include "imaging/FrameworkServices.h"

void TRegistry::Dispose() {
  CloseKey();
  TRefObject::Dispose();
}

bool TRegistry::OpenKey(TRegistryRoot Root, std::u16string_view Path, uint8_t AccessKind) {
  // The old key is closed before the access kind is checked, so a failed call never leaves the
  // previous key open.
  CloseKey();
  if (AccessKind >= std::size(RegistryAccessMasks)) return false;
  THKey NewKey = 0;
  KeyOpen = OpenKeyEx(static_cast<THKey>(Root), Path, RegistryAccessMasks[AccessKind], NewKey);
  // Key changes only on success; KeyOpen, not the handle's value, tells whether there is a handle
  // to close.
  if (KeyOpen) Key = NewKey;
  return KeyOpen;
}

void TRegistry::CloseKey() {
  if (!KeyOpen) return;
  CloseKeyHandle(Key);
  KeyOpen = false;
}

int32_t TRegistry::ValueSize(std::u16string_view Name) {
  if (!KeyOpen) return -1;
  uint32_t Type = 0, Size = 0;
  // The null buffer asks for the size alone, in bytes.
  if (!QueryValue(Key, Name, Type, nullptr, Size)) return -1;
  // Capped so that a huge size cannot turn negative and pass for the -1 of a failure.
  return Size > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(Size);
}

bool TRegistry::ReadString(std::u16string_view Name, std::u16string& Value) {
  const int32_t Size = ValueSize(Name);
  if (Size == -1) return false;
  // One or two bytes hold at most the terminator, so this is a successful read of an empty string.
  if (Size < 3) {
    Value.clear();
    return true;
  }
  if (Size > MaxRegistryValueSize) {
    GetLog()->Log(u"Registry: a value of " + std::u16string(Name) + u" is too large to read");
    Value.clear();
    return false;
  }
  // Whole characters only: the read may fill the buffer's real size, never more.
  std::vector<char16_t> Buffer(static_cast<size_t>(Size / 2));
  uint32_t Type = 0;
  uint32_t DataSize = static_cast<uint32_t>(Buffer.size() * sizeof(char16_t));
  if (!QueryValue(Key, Name, Type, reinterpret_cast<uint8_t*>(Buffer.data()), DataSize)) {
    Value.clear();
    return false;
  }
  // The last unit is dropped as the terminator: 10 bytes make 5 units, of which 4 are kept.
  Value.assign(Buffer.data(), Buffer.size() - 1);
  return true;
}

std::u16string TRegistry::ReadStringDef(std::u16string_view Name, std::u16string_view Default) {
  std::u16string Value;
  // A stored empty string counts as read and does not yield Default.
  if (!ReadString(Name, Value)) return std::u16string(Default);
  return Value;
}
