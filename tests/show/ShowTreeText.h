#pragma once
// Project trees for the show-model tests, made from tree-document text.
#include <gtest/gtest.h>

#include <string>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"

// The document of Text (LF or CR LF line ends); fails the test when it cannot be read.
inline TRef<TIniFile> ShowTreeOf(const std::string& Text) {
  auto Stream = MakeRef<TMemoryStream>();
  if (!Text.empty())
    Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Text.empty() && !Ini->LoadFromStream(Stream.Get())) ADD_FAILURE() << "not loaded: " << Text;
  return Ini;
}

// The text of Key in List, "<none>" when List has no such key.
inline std::u16string ShowTreeValue(const TIniList* List, std::u16string_view Key) {
  const TIniItem* Item = TIniList::FindItem(List, Key);
  return Item ? TIniItem::GetString(Item) : u"<none>";
}
