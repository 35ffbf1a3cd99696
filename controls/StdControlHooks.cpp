/*
 * Holds the hook variables and the default caption filter. The control factories start nil, while
 * the focus hook and the filter start with working functions.
 */
#include "controls/StdControlHooks.h"

#include "controls/FocusHelper.h"

TCreateButtonFunc CreateButtonFunc = nullptr;
TCreateCheckBoxFunc CreateCheckBoxFunc = nullptr;
TCreateRadioButtonFunc CreateRadioButtonFunc = nullptr;
TCreateSpeedButtonFunc CreateSpeedButtonFunc = nullptr;
TCreateScrollBarFunc CreateScrollBarFunc = nullptr;
TGetFocusHelperFunc GetFocusHelperFunc = GetFocusHelper;
TTextFilterFunc ButtonCaptionFilter = StripAmpersands;

std::u16string StripAmpersands(std::u16string_view Text) {
  std::u16string R;
  R.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    // "A&&B" skips the first mark and keeps the second, giving "A&B"; a lone mark at the end
    // vanishes.
    if (Text[I] == u'&') {
      // The mark goes; the character after it is kept as it is.
      if (++I == Text.size()) break;
    }
    R.push_back(Text[I]);
  }
  return R;
}
