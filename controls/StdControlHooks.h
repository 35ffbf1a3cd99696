#pragma once
// The hooks through which the program makes its standard controls: each factory makes the
// control on Frame (a fresh frame, such as a parent's CreateChildFrame) and names it. They are
// nil until the styled controls install theirs at start-up. Also the focus-helper hook and the
// text filter every button, check box and radio button gives its caption.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/FrameCaption.h"

class TDrawFrame;
class TFrameButton;
class TFrameCheckBox;
class TFrameRadioButton;
class TFrameSpeedButton;
class TFrameScrollBar;
class TFocusHelper;
class TFrameControl;

using TCreateButtonFunc = TFrameButton* (*)(TDrawFrame* Frame, std::u16string_view Name);
using TCreateCheckBoxFunc = TFrameCheckBox* (*)(TDrawFrame* Frame, std::u16string_view Name);
using TCreateRadioButtonFunc = TFrameRadioButton* (*)(TDrawFrame* Frame, std::u16string_view Name);
using TCreateSpeedButtonFunc = TFrameSpeedButton* (*)(TDrawFrame* Frame, std::u16string_view Name);
// Kind: 0 and 2 vertical, 1 and 3 horizontal.
using TCreateScrollBarFunc = TFrameScrollBar* (*)(TDrawFrame* Frame, uint8_t Kind, std::u16string_view Name);
using TGetFocusHelperFunc = TFocusHelper* (*)(TFrameControl* Control);

extern TCreateButtonFunc CreateButtonFunc;
extern TCreateCheckBoxFunc CreateCheckBoxFunc;
extern TCreateRadioButtonFunc CreateRadioButtonFunc;
extern TCreateSpeedButtonFunc CreateSpeedButtonFunc;
extern TCreateScrollBarFunc CreateScrollBarFunc;
// GetFocusHelper.
extern TGetFocusHelperFunc GetFocusHelperFunc;
// StripAmpersands.
extern TTextFilterFunc ButtonCaptionFilter;

// Text with its mnemonic marks taken out: each '&' goes and the character after it stays
// without being looked at, so "&&" leaves one '&' and "&x" leaves "x".
std::u16string StripAmpersands(std::u16string_view Text);
