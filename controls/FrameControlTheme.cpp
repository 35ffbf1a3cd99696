/*
 * Finds or makes the shared theme object of a style section: GetTheme searches the section's list
 * of custom styles, and a miss creates, lists and initialises one.
 */
#include "controls/FrameControlTheme.h"

#include "controls/CustomStyles.h"
#include "foundation/ByteString.h"

void TFrameControlTheme::Init(TControlStyles* AStyles, TStyleItem* AItem) {
  Styles = ShareRef(AStyles);
  Item = AItem;
}

TFrameControlTheme* TFrameControlTheme::GetTheme(TControlStyles* Styles, std::string_view Section,
                                                 const TFrameControlThemeClass* Class) {
  if (!Styles || !Class) return nullptr;
  TStyleItem* Item = Styles->GetStyleItem(TByteString::FromString(Section));
  if (!Item) return nullptr;
  if (TList* L = Item->CustomStyles.Get())
    for (int32_t I = 0; I < L->Count(); ++I) {
      auto* T = dynamic_cast<TFrameControlTheme*>(L->Get(I));
      // Both tests count: a theme made for other styles in the same list is passed over.
      if (T && T->Styles.Get() == Styles && Class->IsInstance(T)) return T;
    }
  TFrameControlTheme* T = Class->Create();
  AddCustomStyle(Item, T);
  T->Init(Styles, Item);
  return T;
}
