// The show an open-show action names (UTF-8): the input's first line is the open show's
// "opt_exefn", the rest the action text. It goes through the resolution the dispatcher makes
// for "open another show" (with and without coming back): the command line, the name beside
// the current show, the folder fallbacks, the show test and the error text. The disk is a
// recorder that knows a few files; opening is a recorder too. Every name it is asked about
// and every text it gives must grow with the input only.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "foundation/Log.h"
#include "foundation/UTF8.h"
#include "viewer/RunStack.h"
#include "viewer/ShowActionTarget.h"

namespace {

class TShowActionFuzzQuietLog : public TExclLog {
 public:
  void WriteLine(const std::u16string&) override {}
};

void ShowActionFuzzCheck(bool Holds) {
  if (!Holds) __builtin_trap();
}

// A disk of a few files; records the longest name it was asked about.
class TShowActionFuzzProbe final : public TShowFileProbe {
 public:
  bool Exists(const std::u16string& Name) override {
    Note(Name);
    return Files.count(Name) > 0;
  }
  std::u16string Resolve(const std::u16string& Name) override {
    Note(Name);
    return Name;
  }
  bool IsPacked(const std::u16string& Name) override {
    Note(Name);
    return Packed.count(Name) > 0;
  }
  void Note(const std::u16string& Name) { Longest = std::max(Longest, Name.size()); }

  std::set<std::u16string> Files{u"/shows/main.vykav", u"/shows/other.vykav", u"/shows/sub/deep.vykav", u"/shows/notes.txt",
                                  u"/shows/Project.vyk"};
  std::set<std::u16string> Packed{u"/shows/main.vykav", u"/shows/other.vykav", u"/shows/sub/deep.vykav"};
  size_t Longest = 0;
};

// What the dispatcher would open.
struct TShowActionFuzzOpen {
  std::u16string FileName;
  bool Packed = false;
  int32_t StartValue = 0;
  bool StartIsTime = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = [] {
    InitializeLog();
    SetLog(new TShowActionFuzzQuietLog);
    return true;
  }();
  (void)Ready;
  if (Size > 2 * MaxShowActionText) return 0;
  const std::u16string Input = UTF8BufToWideReplace(Data, static_cast<int32_t>(Size), 0, static_cast<int32_t>(Size));
  const size_t Line = Input.find(u'\n');
  const std::u16string ExeFn = Line == std::u16string::npos ? std::u16string() : Input.substr(0, Line);
  const std::u16string Text = Line == std::u16string::npos ? Input : Input.substr(Line + 1);

  TShowActionContext Context{u"/shows/main.vykav", u"/shows", u"/shows/Project.vyk", ExeFn};
  TShowActionFuzzProbe Probe;
  const TShowActionTarget Target = ResolveShowAction(Text, Context, Probe);
  // Names are the text's name joined to a folder of the context at most.
  const size_t Bound = Text.size() + ExeFn.size() + Context.ShowFolder.size() + Context.ShowPath.size() + 16;
  ShowActionFuzzCheck(Probe.Longest <= Bound);
  ShowActionFuzzCheck(Target.FileName.size() <= Bound);
  ShowActionFuzzCheck(!Target.Refused || Text.size() > MaxShowActionText);
  ShowActionFuzzCheck(Target.StartValue >= 0);
  if (!Target.IsShow) {
    const std::u16string Error = ShowActionErrorText(Target, Text);
    ShowActionFuzzCheck(Error.size() <= Bound + 64);
    return 0;
  }
  TShowActionFuzzOpen Open{Target.FileName, Target.FileName != Context.ProjectPath, Target.StartValue,
                           Target.StartIsTime};
  ShowActionFuzzCheck(!Open.FileName.empty());
  // Coming back: the run-stack entry reopens the current show, at the slide it names, through
  // the same resolution.
  const std::u16string URI = RunStackURI(Context.ShowPath, Target.StartValue);
  TShowActionContext Back{Open.FileName, u"/shows", u"/shows/Project.vyk", ExeFn};
  const TShowActionTarget Return = ResolveShowAction(URI, Back, Probe);
  ShowActionFuzzCheck(Return.IsShow && Return.FileName == Context.ShowPath && !Return.StartIsTime &&
                      Return.StartValue == Target.StartValue);
  return 0;
}
