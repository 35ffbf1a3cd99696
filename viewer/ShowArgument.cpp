/*
 * Picks the show to open out of a command line's tokens, and the argument to name in the error
 * when one was not accepted. FindShowArgument makes one pass, remembering whether the token before
 * was an option that takes a value. It shares ShowFileExtensions with RefusedArgumentText, so the
 * endings accepted and the endings listed to the user agree.
 */
#include "viewer/ShowArgument.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "foundation/CaseMapping.h"
#include "foundation/StringList.h"
#include "viewer/WordLists.h"

namespace {
namespace showargument_impl {

// The options whose next token is their value (the README's table of options).
constexpr std::u16string_view OptionsWithValue[] = {u"icc", u"slide", u"time", u"filename", u"exename", u"display"};
// Plain tokens of their own that name no file.
constexpr std::u16string_view PlainTokens[] = {u"/s", u"/S"};

template <size_t N>
bool ShowArgumentListHas(const std::u16string_view (&List)[N], std::u16string_view Word) {
  return std::find(std::begin(List), std::end(List), Word) != std::end(List);
}

}  // namespace showargument_impl
}  // namespace

const std::vector<std::u16string>& ShowFileExtensions() {
  // Never deleted, so the reference stays valid even while static objects are being destroyed at
  // exit.
  static const std::vector<std::u16string>* Exts = new std::vector<std::u16string>{u"vykav", u"vkshow", u"exe"};
  return *Exts;
}

TShowArgument FindShowArgument(TStringList& Tokens) {
  using namespace showargument_impl;
  TShowArgument Result;
  bool ValueNext = false;
  for (int32_t I = 1; I < Tokens.GetCount(); ++I) {
    const std::u16string T = Tokens.Get(I);
    if (T.empty()) continue;
    // The flag lasts for one non-empty token: in "-slide 5 show.dat", "5" uses it up and
    // "show.dat" is refused.
    const bool Value = ValueNext;
    ValueNext = false;
    const bool ShowExt = HasExtIn(T, ShowFileExtensions());
    if (T[0] == u'-') {
      // A value may itself begin with "-": the "-5" of "-slide -5" is skipped, not read as an
      // option.
      if (Value) continue;
      ValueNext = ShowArgumentListHas(OptionsWithValue, StrLower(std::u16string_view(T).substr(1)));
      if (ShowExt && Result.Refused.empty()) {
        Result.Refused = T;
        Result.RefusedAsOption = true;
      }
      continue;
    }
    if (ShowExt) {
      // Value is not consulted here, so the name in "-filename a.vykav" still becomes Show.
      if (Result.Show.empty()) Result.Show = T;
      continue;
    }
    if (!Value && !ShowArgumentListHas(PlainTokens, T) && Result.Refused.empty()) Result.Refused = T;
  }
  return Result;
}

std::u16string RefusedArgumentText(const TShowArgument& Argument) {
  const std::u16string Quoted = u"\"" + Argument.Refused + u"\"";
  if (Argument.RefusedAsOption)
    return u"Read as an Option, not as a Show File: write \"./" + Argument.Refused + u"\" to open it\r" + Quoted;
  std::u16string Exts;
  const std::vector<std::u16string>& List = ShowFileExtensions();
  // Gives ".vykav, .vkshow or .exe" for the present three.
  for (size_t I = 0; I < List.size(); ++I)
    Exts += (I == 0 ? u"." : I + 1 == List.size() ? u" or ." : u", .") + List[I];
  return u"Not a Show File (a show's name ends in " + Exts + u")\r" + Quoted;
}
