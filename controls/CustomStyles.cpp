/*
 * Ties a custom style to a style item at a fixed scale and looks up states and views by name
 * through it. Items hold their custom styles in a list made on first use.
 */
#include "controls/CustomStyles.h"

#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

TCustomStyle::TCustomStyle(TStyleItem* AItem, float AScale)
    : Item(AItem), Store(AItem ? AItem->Store : nullptr), Scale(AScale) {
  // The initializers allow for a null item, so it gets as far as this check.
  VYK_ASSERT(AItem, "TCustomStyle without a style item");
}

TStyleState* TCustomStyle::GetState(std::u16string_view Name) { return Item->GetState(Name, Scale); }

TRef<TStageView> TCustomStyle::GetView(std::u16string_view Name, int32_t W, int32_t H) {
  return GetState(Name)->GetStage(W, H);
}

bool TCustomStyle::UpdateView(TRef<TStageView>& View, std::u16string_view Name, int32_t W, int32_t H) {
  return TStyleState::UpdateView(GetState(Name), View, W, H);
}

void AddCustomStyle(TStyleItem* Item, TRefObject* Style) {
  if (!Item->CustomStyles) Item->CustomStyles = MakeRef<TList>();
  // A negative result means the list did not take Style, so it is freed here, before the failure
  // is raised.
  if (Item->CustomStyles->Add(Style) < 0) {
    Style->Free();
    VYK_FAIL("Custom style list full");
  }
}

void custom_styles_detail::ReportInvalidClass() {
  // Raised and caught on the spot: the failure is reported, and the caller carries on.
  try {
    VYK_FAIL("Invalid CustomStyle Class");
  } catch (...) {
    ReportSwallowedException("FindCustomStyle");
  }
}
