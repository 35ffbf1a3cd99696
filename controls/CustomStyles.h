#pragma once
// Styles shared by the styled controls: a TCustomStyle is made once per style section and
// scale and kept in the section's list of custom styles (TStyleItem::CustomStyles, which
// holds one reference per style and lets them go with the item). FindCustomStyle looks one
// up by class and scale; GetControlStyle is the lookup every styled control runs when made.
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "controls/FrameControls.h"
#include "controls/StageGenerator.h"
#include "controls/StylesStore.h"

// The base of the per-section, per-scale styles: knows its section and scale, hands out the
// section's states and their views.
class TCustomStyle : public TRefObject {
 public:
  TCustomStyle(TStyleItem* AItem, float AScale);

  // A new T (a TCustomStyle descendant whose constructor takes the item and the scale): with
  // Register it joins the item's list (which then holds the reference) before Load runs;
  // else the reference is the caller's.
  template <class T>
  static T* Create(TStyleItem* AItem, float AScale, bool Register);

  // Reads the section's keys and computes the scaled sizes; nothing here.
  virtual void Load() {}

  // The section's state Name at Scale.
  TStyleState* GetState(std::u16string_view Name);
  // That state's view of W x H (nil when the state draws no box).
  TRef<TStageView> GetView(std::u16string_view Name, int32_t W, int32_t H);
  // View becomes the view of state Name at W x H; true when it changed.
  bool UpdateView(TRef<TStageView>& View, std::u16string_view Name, int32_t W, int32_t H);

  TStyleItem* Item;     // not owned
  TStylesStore* Store;  // the item's; not owned
  float Scale;          // the horizontal DPI scale it was made for
};

// Adds Style to Item's list of custom styles (made on first use); the list takes over the
// caller's reference.
void AddCustomStyle(TStyleItem* Item, TRefObject* Style);

// The first style of Item's list that is a T and was made for exactly Scale; nil when none.
// A T that is no TCustomStyle is the assertion "Invalid CustomStyle Class": it is reported
// (as a swallowed exception, to the log) and the answer is nil.
template <class T>
T* FindCustomStyle(TStyleItem* Item, float Scale);

// The style of class T for Control: the section Section of the control's styles at their
// horizontal scale, found in the section's list or made (registered) there. Nil when the
// control has no styles.
template <class T>
T* GetControlStyle(TFrameControl* Control, std::string_view Section);

// ---- templates ----

namespace custom_styles_detail {
// Reports the assertion "Invalid CustomStyle Class" without raising.
void ReportInvalidClass();
}  // namespace custom_styles_detail

template <class T>
T* TCustomStyle::Create(TStyleItem* AItem, float AScale, bool Register) {
  static_assert(std::is_base_of_v<TCustomStyle, T>, "a custom style");
  T* S = new T(AItem, AScale);
  if (Register) AddCustomStyle(AItem, S);
  try {
    S->Load();
  } catch (...) {
    if (Register) AItem->CustomStyles->Remove(S);
    S->Free();
    throw;
  }
  return S;
}

template <class T>
T* FindCustomStyle(TStyleItem* Item, float Scale) {
  if constexpr (!std::is_base_of_v<TCustomStyle, T>) {
    (void)Item, (void)Scale;
    custom_styles_detail::ReportInvalidClass();
    return nullptr;
  } else {
    if (!Item || !Item->CustomStyles) return nullptr;
    TList* L = Item->CustomStyles.Get();
    for (int32_t I = 0; I < L->Count(); ++I)
      if (T* S = dynamic_cast<T*>(L->Get(I)))
        if (S->Scale == Scale) return S;
    return nullptr;
  }
}

template <class T>
T* GetControlStyle(TFrameControl* Control, std::string_view Section) {
  TControlStyles* Styles = Control ? Control->GetControlStyles() : nullptr;
  if (!Styles) return nullptr;
  const auto Scale = static_cast<float>(Styles->ScaleX);
  TStyleItem* Item = Styles->GetStyleItem(TByteString::FromString(Section));
  if (T* Found = FindCustomStyle<T>(Item, Scale)) return Found;
  return TCustomStyle::Create<T>(Item, Scale, true);
}
