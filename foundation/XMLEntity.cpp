/*
 * Keeps one process-wide entity table, filled with the standard entities when first initialized
 * and freed together with them on finalization.
 */
#include "foundation/XMLEntity.h"

namespace {

struct TEntityDef {
  const char16_t* Name;
  const char16_t* Text;
};

constexpr TEntityDef StandardEntities[] = {
    {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&amp;", u"&"}, {u"&apos;", u"'"}, {u"&quot;", u"\""},
};

TEntityStorage* Storage = nullptr;

}  // namespace

void TEntityStorage::Register(std::u16string_view Name, std::u16string_view Text) {
  TKeyItem* Key = FindOrAdd(Name);
  // A name that already has an entity keeps that object with new text, so registering again adds
  // no second value.
  if (auto* First = static_cast<TXMLEntity*>(Key->First())) First->Text = Text;
  else Key->Add(new TXMLEntity(Name, Text));
}

void InitializeXMLEntities() {
  if (Storage) return;
  Storage = new TEntityStorage();
  for (const TEntityDef& E : StandardEntities) Storage->Register(E.Name, E.Text);
}

void FinalizeXMLEntities() {
  if (!Storage) return;
  Storage->Clear(true);
  FreeAndNil(Storage);
}

TEntityStorage* XMLEntities() { return Storage; }
