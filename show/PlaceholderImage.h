#pragma once
// The picture that stands in for an image or video that cannot be found or read: two lines,
// what went wrong and the file's name, in light grey on dark grey.
#include <string>
#include <string_view>

#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "imaging/FontParams.h"

inline constexpr uint32_t PlaceholderTextColor = 0xFFE6E6E6;  // (230, 230, 230, 255)
inline constexpr uint32_t PlaceholderBackColor = 0xFF646464;  // (100, 100, 100, 255)

// Marks the store of a placeholder: an object shows such a picture whole, never as a sheet of
// animation frames.
class TPlaceholderTag : public TRefObject {};
// Image's store is a placeholder's (nil: false).
bool IsPlaceholderImage(TImage* Image);

// The first line: "Image not found", "Image load error:", "Video not found" or
// "Video load error:".
std::u16string_view PlaceholderCaption(bool IsError, bool IsVideo);
// The default font parameters of text rendering: "Arial", 72 points.
TFontParams PlaceholderFont();

// The lines " <caption> " and " <last component of Name> " (delimited by "\" or "/"),
// vectorised in the default font and rendered by the text producer at half the screen's scale
// factor. Without text rendering (imaging/VectorText.h hooks nil) a 1 x 1 image of the
// background colour. Its store carries a TPlaceholderTag. Nil only when no image can be made.
TRef<TImage> MakePlaceholderImage(const std::u16string& Name, bool IsError, bool IsVideo);
