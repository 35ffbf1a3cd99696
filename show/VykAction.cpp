/*
 * Translates the command text of a show object into an action record. ParseActionCommand matches a
 * lower-cased copy against whole commands, then against prefixes, and cuts the argument out of the
 * original text. ActionFromCommand maps the resulting code through CodeToType, since codes and
 * action types are numbered differently: "nextslide" is code 2 but type 3.
 */
#include "show/VykAction.h"

#include <array>

#include "foundation/StringUtils.h"

namespace {
namespace vykaction_impl {

struct TCommandRow {
  std::u16string_view Text;
  int32_t Code;
};

// Whole commands, compared with the text lower-cased (ASCII letters only), in the order they are tried.
constexpr std::array<TCommandRow, 11> PlainCommands = {{
    {u"exit", 1},
    {u"nextslide", 2},
    {u"prevslide", 3},
    {u"help", 4},
    {u"gotofirstslide", 5},
    {u"pause", 7},
    {u"print", 11},
    {u"stop", 14},
    {u"closedialog", 17},
    {u"saveslide", 18},
    {u"changeprinter", 19},
}};

constexpr int32_t GotoSlideCode = 6;

// Commands with an argument, each matched over the prefix's exact length, in this order.
constexpr std::array<TCommandRow, 8> PrefixCommands = {{
    {u"gotoslide(", GotoSlideCode},
    {u"openwebsite(", 8},
    {u"writeemail(", 9},
    {u"runapp(", 10},
    {u"runappandexit(", 12},
    {u"runpresentation(", 13},
    {u"runpresentationandreturn(", 15},
    {u"opendialog(", 16},
}};

// Action type of each command code (index = code).
constexpr std::array<int32_t, 20> CodeToType = {
    vatNone,         vatExit,        vatNextSlide,       vatPrevSlide,       vatHelp,
    vatGotoSlide,    vatGotoSlide,   vatPause,           vatOpenWebSite,     vatWriteEmail,
    vatRunApp,       vatPrint,       vatRunAppAndExit,   vatRunPresentation, vatStop,
    vatRunPresentationAndReturn,     vatOpenDialog,      vatCloseDialog,     vatSaveSlide,
    vatChangePrinter,
};

// Characters First .. Last (0-based, inclusive) of S; empty when the range is empty or
// reaches outside S.
std::u16string CutArgument(std::u16string_view S, size_t First, int64_t Last) {
  // For "runapp(" alone First is 8 and Last is 4; without this test substr would throw, as 8 lies
  // beyond the 7 characters.
  if (Last < static_cast<int64_t>(First) || Last >= static_cast<int64_t>(S.size())) return {};
  return std::u16string(S.substr(First, static_cast<size_t>(Last) - First + 1));
}

}  // namespace vykaction_impl
}  // namespace

void SetActionInfo(TVykActionInfo& Info, int32_t Type, int32_t Index, std::u16string_view Text) {
  Info.Type = Type;
  Info.Index = Index;
  Info.Text.assign(Text);
}

int32_t ParseActionCommand(std::u16string_view Command, std::u16string& Argument) {
  using namespace vykaction_impl;
  // Plain and unknown commands thus leave no old argument behind. Command must not view Argument's
  // own text, which is emptied here before it is read.
  Argument.clear();
  // Lower-casing keeps the length, so positions found in L also fit Command, whose argument keeps
  // its case.
  std::u16string L(Command);
  for (char16_t& C : L)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  for (const TCommandRow& Row : PlainCommands)
    if (L == Row.Text) return Row.Code;
  const int64_t N = static_cast<int64_t>(Command.size());
  for (const TCommandRow& Row : PrefixCommands) {
    // The bracket is part of the prefix, so "runapp(" does not catch "runappandexit(".
    if (L.size() < Row.Text.size() || std::u16string_view(L).substr(0, Row.Text.size()) != Row.Text) continue;
    const size_t P = Row.Text.size();
    // "gotoslide(12)" has 13 characters: positions 10 .. 11 give "12". With a quoted argument,
    // runapp("a.exe") has 15, and positions 8 .. 12 give a.exe.
    if (Row.Code == GotoSlideCode)
      Argument = CutArgument(Command, P, N - 2);
    else
      Argument = CutArgument(Command, P + 1, N - 3);
    // The prefix alone decides the code, even when the argument comes out empty.
    return Row.Code;
  }
  return 0;
}

TVykActionInfo ActionFromCommand(std::u16string_view Command) {
  using namespace vykaction_impl;
  TVykActionInfo Info;
  std::u16string Argument;
  const int32_t Code = ParseActionCommand(Command, Argument);
  if (Code <= 0 || Code >= static_cast<int32_t>(CodeToType.size())) return Info;
  const int32_t Type = CodeToType[static_cast<size_t>(Code)];
  // "gotoslide(Intro)" gives Index -1 and Text "Intro"; a number is used as written.
  // "gotofirstslide" has the same type but takes the other branch, with Index 0 and no text.
  if (Code == GotoSlideCode)
    SetActionInfo(Info, Type, StringToIntDef(Argument, -1), Argument);
  else
    SetActionInfo(Info, Type, 0, Argument);
  return Info;
}
