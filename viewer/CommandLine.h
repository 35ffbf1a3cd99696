#pragma once
// The command line: tokens grouped into options with values. The process command line is
// read once at start-up (InitializeCommandLine) and is read-only afterwards; only the GUI
// thread reads it, as a lookup moves the hash list's cached last key. The same parser reads
// the command texts of actions into storages that belong to their caller.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/HashList.h"
#include "foundation/RefObject.h"

class TStringList;

// One value of an option.
class TCommandItem : public TRefObject {
 public:
  explicit TCommandItem(std::u16string AText) : Text(std::move(AText)) {}
  // The text as a decimal integer; Default when it is none.
  int32_t AsInteger(int32_t Default) const;

  std::u16string Text;
};

// One option: its key is the name in lower case, its values the TCommandItems in order.
class TCommand : public TKeyItem {
 public:
  using TKeyItem::TKeyItem;
  // The value at Index, nil when out of range.
  TCommandItem* Item(int32_t Index) const { return static_cast<TCommandItem*>(Get(Index)); }
};

// The options of one command line by name; owns the options and their values.
class TCommandsStorage : public THashList {
 public:
  explicit TCommandsStorage(int32_t BucketCount = 251) : THashList(BucketCount) {}
  void Dispose() override;
  TKeyItem* CreateKeyItem(THashItem* Bucket, std::u16string_view Key) override;
};

// Splits Text into Tokens (blanks and control characters separate, except between double
// quotes; every double quote is then dropped, and a token of quotes only is kept empty) and
// groups them into Storage (GroupCommandTokens).
void ParseCommandLine(std::u16string_view Text, TStringList& Tokens, TCommandsStorage& Storage);
// Groups tokens into options: a token starting with "-" names the current option (lower
// case, made when missing); any other non-empty token is a value of the current option,
// which starts as the option with the empty name. The token after "-filename" or "-exename"
// is their value even when it starts with "-".
void GroupCommandTokens(TStringList& Tokens, TCommandsStorage& Storage);

// The option Name (looked up unchanged) of Storage, nil when absent.
TCommand* FindCommand(TCommandsStorage& Storage, std::u16string_view Name);
// Value := the value at Index of option Name (lower-cased here) of Storage; false, with
// Value empty, when there is none. The form without Storage reads the process command line.
bool GetCommandParam(TCommandsStorage& Storage, std::u16string_view Name, int32_t Index, std::u16string& Value);
bool GetCommandParam(std::u16string_view Name, int32_t Index, std::u16string& Value);
// The 0-based start position: "slide" (a slide number from 1) when it has a value, else
// "time" (IsTime true); each value minus 1, 0 when it is not a positive integer; 0 without both.
int32_t GetStartPosition(TCommandsStorage& Storage, bool& IsTime);

// Reads the process command line: each argv element is one token as the shell left it (no
// quote removal), its bytes kept as a file name keeps them (NativePath.h). Called by the main
// program before anything reads an option; a second call reads the new arguments.
void InitializeCommandLine(int Argc, const char* const* Argv);
// Frees the process command line's tokens and options.
void FinalizeCommandLine();
// The process command line's options and tokens (empty before InitializeCommandLine).
TCommandsStorage& ProcessCommands();
TStringList& ProcessCommandTokens();
// True when some token of the process command line equals Text exactly (case-sensitive).
bool HasCommandLineToken(std::u16string_view Text);
