#pragma once
// A temporary folder for files a benchmark makes once, removed when the program ends.
#include <stdlib.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace benchtemp {

// A new folder /tmp/<Prefix>_XXXXXX, removed with its contents at exit; empty when none can be
// made.
inline std::string MakeFolderRemovedAtExit(const std::string& Prefix) {
  static std::mutex Lock;
  static std::vector<std::string> Made;
  std::string Template = "/tmp/" + Prefix + "_XXXXXX";
  if (!mkdtemp(Template.data())) return std::string();
  std::lock_guard<std::mutex> G(Lock);
  if (Made.empty())
    std::atexit([] {
      for (const std::string& F : Made) std::system(("rm -rf '" + F + "'").c_str());
    });
  Made.push_back(Template);
  return Template;
}

}  // namespace benchtemp
