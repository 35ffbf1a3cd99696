/*
 * Turns a command text or argv into a token list and groups the tokens into options with values.
 * ParseCommandLine and InitializeCommandLine differ in how they get tokens; both end in
 * GroupCommandTokens, and lookups then go through the hash storage. The process-wide pair of lists
 * lives in one function static, so InitializeCommandLine must run before its readers or they find
 * no options.
 */
#include "viewer/CommandLine.h"

#include <algorithm>
#include <iterator>

#include "foundation/CaseMapping.h"
#include "foundation/NativePath.h"
#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "foundation/StringUtils.h"

namespace {

// The options whose value is the next token whatever it begins with: a show or folder named
// "-dash show" is a value, not an option.
constexpr std::u16string_view OptionsTakingAnyToken[] = {u"filename", u"exename"};

bool TakesAnyToken(std::u16string_view Option) {
  return std::find(std::begin(OptionsTakingAnyToken), std::end(OptionsTakingAnyToken), Option) !=
         std::end(OptionsTakingAnyToken);
}

// The process command line, made on first use.
struct TProcessCommandLine {
  TRef<TStringList> Tokens;
  TRef<TCommandsStorage> Commands;
};

// Missing lists are made here on each call, so the accessors can dereference them without a check,
// before InitializeCommandLine as well as after FinalizeCommandLine.
TProcessCommandLine& ProcessCommandLine() {
  static TProcessCommandLine State;
  if (!State.Tokens) State.Tokens.Reset(new TStringList);
  if (!State.Commands) State.Commands.Reset(new TCommandsStorage(251));
  return State;
}

}  // namespace

int32_t TCommandItem::AsInteger(int32_t Default) const { return StringToIntDef(Text, Default); }

void TCommandsStorage::Dispose() {
  Clear(true);
  THashList::Dispose();
}

// Key items of this storage are made here as TCommand, which is what the static_cast in
// FindCommand relies on.
TKeyItem* TCommandsStorage::CreateKeyItem(THashItem* Bucket, std::u16string_view Key) {
  return new TCommand(Bucket, Key);
}

void ParseCommandLine(std::u16string_view Text, TStringList& Tokens, TCommandsStorage& Storage) {
  std::size_t I = 0;
  const std::size_t N = Text.size();
  while (I < N) {
    while (I < N && Text[I] <= u' ') ++I;
    if (I >= N) break;
    std::u16string Token;
    bool InQuotes = false;
    // Quotes may open inside a token: ab"c d"e becomes the one token abc de. An unclosed quote
    // runs to the end of the text.
    for (; I < N && (InQuotes || Text[I] > u' '); ++I) {
      if (Text[I] == u'"') InQuotes = !InQuotes;
      else Token.push_back(Text[I]);
    }
    Tokens.Add(Token);
  }
  GroupCommandTokens(Tokens, Storage);
}

void GroupCommandTokens(TStringList& Tokens, TCommandsStorage& Storage) {
  std::u16string Current;
  // Stays set across an empty token, so the value of filename is the next token that has text.
  bool ValueNext = false;
  const int32_t Count = Tokens.GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    const std::u16string Token = Tokens.Get(I);
    if (Token.empty()) continue;
    if (Token[0] == u'-' && !ValueNext) {
      Current = StrLower(std::u16string_view(Token).substr(1));
      // Made even if no value follows, so a bare switch can be found. A repeated option collects
      // its values: -slide 3 -slide 5 gives 3 at index 0 and 5 at index 1.
      Storage.FindOrAdd(Current);
      ValueNext = TakesAnyToken(Current);
      continue;
    }
    ValueNext = false;
    Storage.FindOrAdd(Current)->Add(new TCommandItem(Token));
  }
}

TCommand* FindCommand(TCommandsStorage& Storage, std::u16string_view Name) {
  TKeyItem* Item = nullptr;
  return Storage.TryGet(Name, Item) ? static_cast<TCommand*>(Item) : nullptr;
}

bool GetCommandParam(TCommandsStorage& Storage, std::u16string_view Name, int32_t Index, std::u16string& Value) {
  Value.clear();
  TCommand* Command = FindCommand(Storage, StrLower(Name));
  TCommandItem* Item = Command ? Command->Item(Index) : nullptr;
  if (!Item) return false;
  Value = Item->Text;
  return true;
}

bool GetCommandParam(std::u16string_view Name, int32_t Index, std::u16string& Value) {
  return GetCommandParam(ProcessCommands(), Name, Index, Value);
}

int32_t GetStartPosition(TCommandsStorage& Storage, bool& IsTime) {
  IsTime = false;
  auto FromOneBased = [](TCommandItem* Item) {
    // Slide 5 gives 4; 0, a negative number or text that is no number gives 0.
    const int32_t V = Item->AsInteger(0);
    return V >= 1 ? V - 1 : 0;
  };
  if (TCommand* Slide = FindCommand(Storage, u"slide"); Slide && Slide->Item(0)) return FromOneBased(Slide->Item(0));
  if (TCommand* Time = FindCommand(Storage, u"time"); Time && Time->Item(0)) {
    IsTime = true;
    return FromOneBased(Time->Item(0));
  }
  return 0;
}

void InitializeCommandLine(int Argc, const char* const* Argv) {
  TProcessCommandLine& State = ProcessCommandLine();
  State.Tokens.Reset(new TStringList);
  State.Commands.Reset(new TCommandsStorage(251));
  // The first element, normally the program's path, becomes a value of the option with the empty
  // name.
  for (int I = 0; I < Argc; ++I) {
    if (!Argv[I]) continue;
    State.Tokens->Add(PathFromNative(Argv[I]));
  }
  GroupCommandTokens(*State.Tokens, *State.Commands);
}

void FinalizeCommandLine() {
  TProcessCommandLine& State = ProcessCommandLine();
  State.Tokens = nullptr;
  State.Commands = nullptr;
}

TCommandsStorage& ProcessCommands() { return *ProcessCommandLine().Commands; }

TStringList& ProcessCommandTokens() { return *ProcessCommandLine().Tokens; }

// Compares whole tokens as they were read, so Text must include the leading "-" of an option.
bool HasCommandLineToken(std::u16string_view Text) {
  TStringList& Tokens = ProcessCommandTokens();
  const int32_t Count = Tokens.GetCount();
  for (int32_t I = 0; I < Count; ++I)
    if (Tokens.Get(I) == Text) return true;
  return false;
}
