// The command-line parser over an action text (UTF-8): tokenising, grouping, the start
// position and the show argument the tokens name.
#include <cstddef>
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "foundation/UTF8.h"
#include "viewer/CommandLine.h"
#include "viewer/ShowArgument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  const std::u16string Text = UTF8BufToWideReplace(Data, static_cast<int32_t>(Size), 0, static_cast<int32_t>(Size));
  TRef<TStringList> Tokens(new TStringList);
  TRef<TCommandsStorage> Storage(new TCommandsStorage(251));
  ParseCommandLine(Text, *Tokens, *Storage);
  bool IsTime = false;
  GetStartPosition(*Storage, IsTime);
  std::u16string Value;
  GetCommandParam(*Storage, u"filename", 0, Value);
  const TShowArgument Argument = FindShowArgument(*Tokens);
  if (!Argument.Refused.empty()) (void)RefusedArgumentText(Argument);
  return 0;
}
