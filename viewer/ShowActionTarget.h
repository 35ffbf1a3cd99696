#pragma once
// The show that an "open another show" action names: its text is a command line (a file name
// with "-slide" or "-time"), and the name is looked for as given, beside the current show,
// and re-based from the folder the show was made in ("opt_exefn") onto the folder it is in
// now. What it asks of the disk goes through a probe, so that tests and the fuzz target can
// answer instead of the file system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest action text resolved; a longer one is refused (logged), so that a damaged show
// cannot make parsing and path work grow without bound.
inline constexpr size_t MaxShowActionText = 32767;
// Refused texts appear in the error box cut to this many characters.
inline constexpr size_t ShownRefusedTextLength = 260;

// The error texts of a target that is not a show.
inline constexpr std::u16string_view NotAShowText = u"Not a Quorvane Studio show or file corrupted:\r";
inline constexpr std::u16string_view ShowNotFoundText = u"Quorvane Studio show file not found:\r";

// What resolving an action text found.
struct TShowActionTarget {
  std::u16string FileName;  // the show to open: as given, or the fallback that exists
  int32_t StartValue = 0;   // the text's "-slide" / "-time" (GetStartPosition)
  bool StartIsTime = false;
  bool IsShow = false;      // FileName is the open project or a packed show
  bool Exists = false;      // FileName names a file
  bool Refused = false;     // the text was longer than MaxShowActionText
};

// Where the current show lives (the main form's fields) and where it was made.
struct TShowActionContext {
  std::u16string ShowPath;
  std::u16string ShowFolder;
  std::u16string ProjectPath;
  std::u16string ExeFn;  // the open show's "opt_exefn"; empty without one or without a show
};

// What resolution asks of the disk. Names may use "\" and any letter case.
class TShowFileProbe {
 public:
  virtual ~TShowFileProbe() = default;
  // Name is an existing regular file.
  virtual bool Exists(const std::u16string& Name) = 0;
  // The show file Name stands for (ResolveShowFile).
  virtual std::u16string Resolve(const std::u16string& Name) = 0;
  // Name is a regular file that opens as a packed show.
  virtual bool IsPacked(const std::u16string& Name) = 0;
};
// The probe of the real file system.
TShowFileProbe& DiskShowFileProbe();

// Resolves the action text Text (types 12 and 14) against Context.
TShowActionTarget ResolveShowAction(std::u16string_view Text, const TShowActionContext& Context,
                                    TShowFileProbe& Probe);
// The error box text for a target that is not a show.
std::u16string ShowActionErrorText(const TShowActionTarget& Target, std::u16string_view Text);
