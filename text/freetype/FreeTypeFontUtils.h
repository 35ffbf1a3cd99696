#pragma once
// TFreeTypeFontUtils: the font service over the FreeType fonts, and the start-up that
// installs it. Images are rendered from the glyph outlines of the shaped run with coverage as
// alpha (transparent fonts) or painted over the background colour (opaque ones).
#include <cstdint>
#include <string_view>

#include "foundation/Rect.h"
#include "text/FontUtils.h"

class TFreeTypeFontUtils : public TTextFontUtils {
 public:
  // The system font (GetSystemFontParams), transparent.
  void GetDefaultFont(TFontParams& Font) override;
  void GetFontMetrics(TFontMetrics& Metrics, const TFontParams& Font) override;
  // From the face's post table; 0 and 0 without one.
  void GetUnderlineMetrics(const TFontParams& Font, int32_t& Position, int32_t& Size) override;
  int32_t MeasureText(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count,
                      int32_t& LeftOverhang, int32_t& RightOverhang) override;
  TRef<TImage> RenderText(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count,
                          TPoint& Origin) override;
};

// The rectangle RenderText paints, relative to the pen position on the top line.
void TextBoundsRect(TTextFontUtils* Service, TRect& R, const TFontParams& Font, std::u16string_view S, int32_t Start,
                    int32_t Count);

// Starts FreeType and fontconfig and installs the font service (after InitializeText); false,
// with no service installed, when either library fails to start.
bool InitializeFreeTypeText();
// Removes the service and lets the libraries go (before FinalizeText).
void FinalizeFreeTypeText();
