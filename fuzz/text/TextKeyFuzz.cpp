// Any bytes as a text key and as a vector-text key, parsed after undoing the escapes. The
// parsers must not fail, the lines they find can never outnumber the key's characters, and
// escaping any lines and undoing it gives them back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/StringList.h"
#include "foundation/UTF8.h"
#include "text/TextKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 16)) return 0;
  const std::u16string Input = UTF8BufToWideReplace(Data, static_cast<int32_t>(Size), 0, static_cast<int32_t>(Size));
  const std::u16string Key = UnescapeKey(u"Text: " + Input);
  if (Key.size() > Input.size() + 6) std::abort();

  TRef<TStringList> Lines = MakeRef<TStringList>();
  TTextParams Params = DefaultTextParams;
  bool Flag = false;
  ParseTextKey(Key, *Lines, Params, Flag);
  if (static_cast<size_t>(Lines->GetCount()) > Key.size()) std::abort();

  TRef<TStringList> VectLines = MakeRef<TStringList>();
  TFontParams Font = DefaultFontParams;
  ParseVectTextKey(UnescapeKey(TextKeyToVectKey(Key)), *VectLines, Font);

  // The input's lines survive escaping, and a key built from them gives them back.
  TRef<TStringList> Raw = MakeRef<TStringList>();
  ParseKeyLines(Input, *Raw);
  TRef<TStringList> Escaped = EscapeKeyLines(*Raw);
  for (int32_t I = 0; I < Raw->GetCount(); ++I)
    if (UnescapeKey(Escaped->Get(I)) != Raw->Get(I)) std::abort();
  TRef<TStringList> Back = MakeRef<TStringList>();
  TTextParams Again = DefaultTextParams;
  ParseTextKey(UnescapeKey(BuildTextKey(*Escaped, Params, Flag)), *Back, Again, Flag);
  if (Back->GetCount() > Raw->GetCount()) std::abort();
  return 0;
}
