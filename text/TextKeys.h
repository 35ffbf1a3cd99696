#pragma once
// Text keys: one string that names a text image, serves as its cache key and carries all the
// renderer needs to draw it ("Text: " keys), and the shorter vector-text key that names the
// glyph outlines of the same text without scale or placement ("VectTxt2: " keys).
//
// Text key: "Text: " then ten fields joined by ":": font name, scale, offset X, offset Y,
// style list, alignment, height ratio, line spacing, transform flag, lines field.
// Vector-text key: "VectTxt2: " font name ":" style list ":" lines field.
// Lines field: the lines in double quotes, joined by CR LF, escaped so that letter case
// survives case-insensitive comparison (EscapeKeyLines). None of these report errors.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Ref.h"
#include "imaging/FontParams.h"
#include "text/TextParams.h"

class TStringList;

// The text key of Lines (already escaped) laid out with Params.
std::u16string BuildTextKey(TStringList& Lines, const TTextParams& Params, bool TransformFlag);
// Adds the key's lines to Lines and sets the fields it holds in Params and TransformFlag; a
// number that does not parse takes the value of DefaultTextParams (1 for HeightRatio), a field
// the key lacks keeps what the caller set.
void ParseTextKey(std::u16string_view Key, TStringList& Lines, TTextParams& Params, bool& TransformFlag);
// The vector-text key of the text a text key names.
std::u16string TextKeyToVectKey(std::u16string_view TextKey);
// Adds the key's lines to Lines and sets Font.Name and Font.Style; the other members stay.
void ParseVectTextKey(std::u16string_view Key, TStringList& Lines, TFontParams& Font);

// A new list with every line of Lines escaped: an upper-case run is put in "<" ">", and "<"
// and ">" are doubled.
TRef<TStringList> EscapeKeyLines(TStringList& Lines);
// S with the escapes of EscapeKeyLines undone.
std::u16string UnescapeKey(std::u16string_view S);
// The lines field: the lines joined by CR LF in double quotes.
std::u16string KeyLinesText(TStringList& Lines);
// Adds the lines of a lines field to Lines (no empty last line after a final break).
void ParseKeyLines(std::u16string_view Field, TStringList& Lines);

// "Bold", "Italic", "Underline", "StrikeOut" for the set bits, joined by ",".
std::u16string FontStyleToText(uint8_t Style);
// The bits of the exact (case-sensitive) style words in a ","-separated list.
uint8_t TextToFontStyle(std::u16string_view Text);
std::u16string BoolToKeyText(bool Value);
// True only for exactly "1".
bool KeyTextToBool(std::u16string_view Text);
