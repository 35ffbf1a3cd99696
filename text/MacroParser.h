#pragma once
// Text macros: the slide's position, the slide count and facts about the slide's main image,
// written in a text as "<%SlideIndex%>", "<%SlidesCount%>" and "<%MainImg" N ending. The
// parser finds them (ignoring case) and asks its owner for each value; it derives the
// file-name variants of the main image itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/StringList.h"

// Asks the owner for a macro's value: Macro as the grammar spells it (a fixed macro, or a
// main-image ending such as ".Width%>"), the image number (-1 when not given or not a number)
// and Value, which arrives empty.
using TMacroCallback = TMethod<void(const std::u16string& Macro, int32_t ImageNumber, std::u16string& Value)>;

// Expands the macros of texts through its owner's callback.
class TMTParser : public TRefObject {
 public:
  // Index of each main-image ending in Endings.
  enum : int32_t {
    meFullPath = 0,  // ".PathNameExt%>"
    meFileNameExt = 1,
    mePathName = 2,
    meFileName = 3,
    meFolderPath = 4,
    meFolderName = 5,
    meExifDate = 8,
    meExifTime = 9,
    meEndingCount = 27,
  };

  TMTParser();
  void Dispose() override;

  // The 27 main-image endings, in the order of the index constants above.
  TStringList* Endings() const { return FEndings.Get(); }

  // Set by the owner right after construction.
  TMacroCallback OnMacro;

  // Text with every macro replaced by its value; a result that comes out empty is " ". A
  // value inserted for a macro is never searched for macros again, so a value that holds its
  // own macro cannot make the expansion run on. OnMacro unassigned is an assertion failure.
  void Expand(std::u16string& Result, std::u16string_view Text);
  // The two stages: every occurrence of one fixed macro, and every main-image macro.
  void ExpandPlain(std::u16string& Text, std::u16string_view Macro);
  void ExpandMainImage(std::u16string& Text);

 private:
  TRef<TStringList> FEndings;
};

// The image number written between "<%MainImg" and an ending: leading blanks, one sign, then
// decimal digits, or hexadecimal after "$", "x" or "0x", octal after "&", binary after "%".
// Anything else (a trailing blank, an empty text, a value beyond 32 bits) gives -1.
int32_t MacroImageNumber(std::u16string_view S);

// What a main-image ending makes of the full path (or, for the other endings, of the value
// the owner returned): see TMTParser's index constants. Both "\" and "/" delimit.
std::u16string DeriveMacroValue(int32_t EndingIndex, const std::u16string& Value);
