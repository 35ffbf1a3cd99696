#pragma once
// The font tests' environment: a fonts.conf written into the build folder that lists only the
// folders of the fonts scripts/setup installs, includes the system's rules (for the metric
// aliases) and keeps a cache folder of its own; FONTCONFIG_FILE names it before fontconfig
// starts. Also runs the independent readers (fc-match, hb-shape) under the same file.
#include <string>

namespace fontfix {

// Writes the file, sets FONTCONFIG_FILE, starts the text layer (once per process).
void StartFonts();
// Standard output of a shell command (its arguments quoted by the caller).
std::string RunCommand(const std::string& Command);

}  // namespace fontfix
