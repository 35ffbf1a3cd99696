// jsondump FILE: reads FILE with the JSON reader and prints the tree, one line per value in
// document order: "path<TAB>kind<TAB>text". The root's path is empty; members are named,
// list items numbered, joined with ".". Control bytes and "\" in texts are written as
// escapes. When the reader fails it prints its message ("empty text" for an empty file) and
// exits with 1; a file that cannot be read exits with 2.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/JSONReader.h"
#include "foundation/TextConv.h"

namespace {

const char* const KindNames[] = {"null", "bool", "string", "integer", "float", "array", "object"};

std::string Escaped(std::string_view Text) {
  std::string S;
  for (const char C : Text) {
    const auto B = static_cast<unsigned char>(C);
    if (C == '\\') S += "\\\\";
    else if (C == '\t') S += "\\t";
    else if (C == '\n') S += "\\n";
    else if (C == '\r') S += "\\r";
    else if (B < 32 || B == 127) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02X", B);
      S += Hex;
    } else {
      S += C;
    }
  }
  return S;
}

void Dump(const TJSONItem* Item, const std::string& Path) {
  const uint8_t Kind = TJSONItem::GetKind(Item);
  std::printf("%s\t%s\t%s\n", Path.c_str(), Kind < std::size(KindNames) ? KindNames[Kind] : "?",
              Escaped(TJSONItem::GetText(Item).View()).c_str());
  const TJSONList* L = TJSONItem::GetList(Item);
  for (int32_t I = 0; I < TJSONList::Count(L); ++I) {
    const TByteString Name = TJSONList::GetName(L, I);
    const std::string Step = Name.IsEmpty() ? std::to_string(I) : Escaped(Name.View());
    Dump(TJSONList::Items(L, I), Path.empty() ? Step : Path + "." + Step);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: jsondump FILE\n");
    return 2;
  }
  std::ifstream In(Argv[1], std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "jsondump: cannot read %s\n", Argv[1]);
    return 2;
  }
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::u16string Error;
  const TRef<TJSONItem> Root = ParseJSON(TByteString::FromString(Bytes), &Error);
  if (!Root) {
    std::printf("%s\n", Error.empty() ? "empty text" : ToUtf8(Error).c_str());
    return 1;
  }
  Dump(Root.Get(), "");
  return 0;
}
