#pragma once
// The table of XML character entities: "&lt;", "&gt;", "&amp;", "&apos;" and "&quot;" with
// the characters they stand for, kept in a hash list by entity name.
#include <string>
#include <string_view>

#include "foundation/HashList.h"
#include "foundation/RefObject.h"

// One entity: its name (with "&" and ";") and its text.
class TXMLEntity : public TRefObject {
 public:
  TXMLEntity(std::u16string_view Name, std::u16string_view Text) : Name(Name), Text(Text) {}
  std::u16string Name;
  std::u16string Text;
};

// Entities by name, 251 buckets; each key holds its TXMLEntity values.
class TEntityStorage : public THashList {
 public:
  TEntityStorage() : THashList(251) {}
  // Adds Name with Text, or gives the registered entity of that name the new Text.
  void Register(std::u16string_view Name, std::u16string_view Text);
};

// Creates the table with the five standard entities (again after FinalizeXMLEntities).
void InitializeXMLEntities();
// Frees the table and its entities.
void FinalizeXMLEntities();
// The table; nil before InitializeXMLEntities.
TEntityStorage* XMLEntities();
