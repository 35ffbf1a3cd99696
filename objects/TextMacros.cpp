#include "objects/TextMacros.h"

#include "objects/VykObject.h"

namespace {

void MacroValueOfObject(void* Object, const std::u16string& Name, int32_t ImageNumber, std::u16string& Value) {
  MacroValue(static_cast<TVykObject*>(Object), Name, ImageNumber, Value);
}

}  // namespace

void MacroValue(TVykObject* /*Object*/, const std::u16string& /*Name*/, int32_t /*ImageNumber*/,
                std::u16string& Value) {
  Value.clear();
}

TRef<TMTParser> CreateMacroParser(TVykObject* Object) {
  TRef<TMTParser> Parser(new TMTParser);
  Parser->OnMacro = TMacroCallback(&MacroValueOfObject, Object);
  return Parser;
}

std::u16string ExpandMacros(TMTParser& Parser, std::u16string_view Line) {
  std::u16string Result;
  Parser.Expand(Result, Line);
  return Result;
}
