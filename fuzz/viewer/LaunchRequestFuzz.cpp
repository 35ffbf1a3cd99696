// Launch requests of a show (UTF-8): the split into entries, the command verbs and the deny
// list, the file/parameter split, and the launch itself with a recorder in place of starting
// processes and a question that always agrees. Entries and parts must grow with the text only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/UTF8.h"
#include "viewer/Launcher.h"

namespace {

// Drops every line: the launcher logs what it opens or refuses.
class TLaunchFuzzQuietLog : public TExclLog {
 public:
  void WriteLine(const std::u16string&) override {}
};

size_t LaunchFuzzStarted = 0;
int LaunchFuzzRecord(const std::vector<std::string>& Argv, const std::string&) {
  LaunchFuzzStarted += Argv.size();
  return 0;
}
bool LaunchFuzzAgree(const std::u16string&) { return true; }

void LaunchFuzzCheck(bool Holds) {
  if (!Holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = [] {
    InitializeLog();
    SetLog(new TLaunchFuzzQuietLog);
    InitializeFileStreams();
    SetProcessStarter(&LaunchFuzzRecord);
    SetProgramStartQuestion(&LaunchFuzzAgree);
    return true;
  }();
  (void)Ready;
  if (Size > 65536) return 0;
  const std::u16string Text = UTF8BufToWideReplace(Data, static_cast<int32_t>(Size), 0, static_cast<int32_t>(Size));
  const std::vector<std::u16string> Entries = SplitLaunchRequest(Text);
  LaunchFuzzCheck(Entries.size() <= Text.size() + 1);
  for (const std::u16string& Entry : Entries) {
    LaunchFuzzCheck(Entry.size() <= Text.size());
    LaunchFuzzCheck(ExtractCommandVerb(Entry).size() <= Entry.size());
    IsAllowedCommand(Entry);
    std::u16string File, Params;
    SplitLaunchEntry(Entry, File, Params);
    LaunchFuzzCheck(File.size() <= Entry.size() + 2 && Params.size() <= Entry.size() + 2);
  }
  LaunchFiles(Text, u"/nonexistent-show-folder", nullptr);
  return 0;
}
