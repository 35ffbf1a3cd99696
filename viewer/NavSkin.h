#pragma once
// The navigation-bar skin: the value readers both bars share, the skin's key names and
// defaults as data, the limits every skin is held to, and the one exception class of its
// fatal faults. A skin is a tree document among the show's files (outside input).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/IniFile.h"
#include "foundation/Rect.h"

// A fatal fault of a skin; the message is the text shown in the log.
class ENavSkinError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};

// A skin whose grid or bitmap exceeds the limits below; the panel adds the skin's name to
// the message ("Navigation bar skin too large: ").
class ENavSkinTooLarge : public ENavSkinError {
 public:
  ENavSkinTooLarge() : ENavSkinError(u"Navigation bar skin too large: ") {}
};

// Columns, rows and button slots of a grid skin.
constexpr int32_t NavSkinMaxCount = 64;
// Either side of a bar's bitmap, and every size a skin gives.
constexpr int32_t NavSkinMaxSide = 8192;
// All the pixels of the pictures one grid skin loads and of the grey copies made of their
// parts (each distinct file name is a picture of its own, however many cells share it).
constexpr int64_t NavSkinMaxPixels = int64_t{4096} * 4096;

// Section and key names.
namespace NavSkinKeys {
inline constexpr std::u16string_view Common = u"Common";
inline constexpr std::u16string_view VideoStyle = u"VideoStyle";
// Grid bar.
inline constexpr std::u16string_view ColsCount = u"ColsCount";
inline constexpr std::u16string_view RowsCount = u"RowsCount";
inline constexpr std::u16string_view CellWithObjects = u"CellWithObjects";
inline constexpr std::u16string_view Cell = u"Cell";
inline constexpr std::u16string_view Offsets[4] = {u"LeftOffset", u"TopOffset", u"RightOffset", u"BottomOffset"};
inline constexpr std::u16string_view Bounds = u"Bounds";
inline constexpr std::u16string_view Texture = u"flnm_Texture";
inline constexpr std::u16string_view ActionPrefix = u"ACTION-";
inline constexpr std::u16string_view ActionSection = u"Action-";
inline constexpr std::u16string_view Objects = u"Objects";
inline constexpr std::u16string_view Count = u"Count";
inline constexpr std::u16string_view ObjectSection = u"Object";
inline constexpr std::u16string_view ShiftPressed = u"ShiftPressed";
inline constexpr std::u16string_view GrayNormal = u"GrayNormal";
inline constexpr std::u16string_view GrayDisabled = u"GrayDisabled";
inline constexpr std::u16string_view Space = u"Space";
// The four button states in order (normal, hover, pressed, disabled) and the keys of each:
// the first state's keys have no default, the others default to the first state's text.
inline constexpr std::u16string_view StateNames[4] = {u"Normal", u"Hover", u"Pressed", u"Disabled"};
inline constexpr std::u16string_view BtnBoundsFormat[2] = {u"BtnTexture", u"Bounds"};
inline constexpr std::u16string_view BtnFilePrefix = u"flnm_BtnTexture";
inline constexpr std::u16string_view PlaySuffix = u"Play";
inline constexpr std::u16string_view BgBoundsFormat[2] = {u"BgTexture", u"Bounds"};
inline constexpr std::u16string_view BgFilePrefix = u"flnm_BgTexture";
// The actions a grid skin may offer (lower case, matched exactly).
inline constexpr std::u16string_view KnownActions[7] = {u"home", u"backward", u"forward", u"pause",
                                                         u"print", u"help", u"exit"};
// Video bar.
inline constexpr std::u16string_view Back = u"flnm_back";
inline constexpr std::u16string_view BgLeft = u"BgLeft";
inline constexpr std::u16string_view BgRight = u"BgRight";
inline constexpr std::u16string_view TrackLineLeft = u"TrackLineLeft";
inline constexpr std::u16string_view TrackLineRight = u"TrackLineRight";
inline constexpr std::u16string_view PixelPositions = u"Pixel positions";
inline constexpr std::u16string_view BarSize = u"BarSize";
inline constexpr std::u16string_view BtnSize = u"BtnSize";
inline constexpr std::u16string_view DigitSize = u"DigitSize";
inline constexpr std::u16string_view TrackHeight = u"TrackHeight";
inline constexpr std::u16string_view VolumeControlLength = u"VolumeControlLength";
inline constexpr std::u16string_view Spaces[6] = {u"LeftSpace",           u"ButtonsTrackSpace",  u"TrackDigitsSpace",
                                                  u"DigitsSoundBtnSpace", u"SoundBtnTrackSpace", u"RightSpace"};
inline constexpr std::u16string_view Trackbar = u"Trackbar";
inline constexpr std::u16string_view Line = u"flnm_Line";
inline constexpr std::u16string_view Knob = u"flnm_Polzun";
inline constexpr std::u16string_view Buttons = u"Buttons";
inline constexpr std::u16string_view Strips[3] = {u"flnm_Normal", u"flnm_Hover", u"flnm_Click"};
// The actions of the video bar, in order.
inline constexpr std::u16string_view VideoActions[2] = {u"backward", u"forward"};
}  // namespace NavSkinKeys

// Items of a list value: split at commas outside double quotes (the quotes stay), each item
// trimmed of spaces; an empty text has none.
std::vector<std::u16string> SplitSkinList(std::u16string_view Value);
// The rectangle of the items x, y, w, h (a non-number counts 0; each number held to
// +-2^24 so that no sum overflows): (x, y, x + w, y + h).
TRect SkinItemsRect(const std::vector<std::u16string>& Items);
// The raw text of Key in Section, or Default when the section or key is missing.
std::u16string SkinText(const TIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                        std::u16string_view Default = {});
bool SkinHasKey(const TIniFile& Ini, std::u16string_view Section, std::u16string_view Key);
// A "...Bounds" text: an empty text is the empty rectangle; any other text must hold four
// items (ENavSkinError "Bounds should contains 4 values. ...").
TRect SkinBoundsFromText(std::u16string_view Text);
// The folder followed by the name (the name alone when the folder is empty).
std::u16string SkinFilePath(std::u16string_view Folder, std::u16string_view Name);
// Raises ENavSkinTooLarge when Value lies outside 0..Limit.
void CheckSkinLimit(int64_t Value, int64_t Limit);
