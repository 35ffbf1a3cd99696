#pragma once
// The values of the text macros: the slide's number, the slide count and facts about a
// picture of the slide (its file, its pixel size, its EXIF stamps and IPTC datasets), which a
// text object's macro parser asks its owner for.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Ref.h"
#include "text/MacroParser.h"

class TVykObject;

// The value of one macro for Object (the text object that owns the parser): Name is a fixed
// macro ("<%SlideIndex%>", "<%SlidesCount%>") or a main-image ending (".Width%>"), ImageNumber
// the number written after "<%MainImg" (-1: none). Value is set; empty means nothing. The
// picture's metadata is read again on every call, through the host's file accessor.
void MacroValue(TVykObject* Object, const std::u16string& Name, int32_t ImageNumber, std::u16string& Value);

// A macro parser whose values MacroValue asks of Object.
TRef<TMTParser> CreateMacroParser(TVykObject* Object);

// Line with its macros expanded by Parser (" " for a line that expands to nothing).
std::u16string ExpandMacros(TMTParser& Parser, std::u16string_view Line);
