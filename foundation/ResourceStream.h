#pragma once
// Data resources compiled into the executable and the stream over a copy of one. The CMake
// function vyk_add_resources (cmake/VykResources.cmake) turns a folder into a generated
// source whose registration function hands its table to RegisterResourceTable. A resource's
// name is its file name up to the first "." ("logo.png" is "LOGO"); names are looked up
// without regard to case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/MemoryStream.h"

// One resource of a generated table: the name in UTF-8 and the bytes.
struct TResourceEntry {
  const char* Name;
  const uint8_t* Data;
  size_t Size;
};

// Makes a table of Count entries findable (tables registered twice count once). Call from
// start-up code, before other threads look resources up.
void RegisterResourceTable(const TResourceEntry* Entries, size_t Count);

// A memory stream holding a copy of a resource.
class TResourceStream : public TMemoryStream {};

// A copy of the resource Name at position 0, or null when it is missing or empty.
TRef<TResourceStream> LoadResourceStream(const std::u16string& Name);

// True when Name starts with "RES:" in any letter case.
bool IsResourceName(const std::u16string& Name);
// The resource a "RES:" name addresses: the text after the prefix up to the first ".".
std::u16string ResourceNameOf(const std::u16string& Name);
