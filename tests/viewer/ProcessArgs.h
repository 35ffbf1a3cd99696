#pragma once
// The process command line for one case: "vykviewer" + Args while the object lives, the bare
// "vykviewer" afterwards.
#include <string>
#include <utility>
#include <vector>

#include "viewer/CommandLine.h"

class TProcessArgs {
 public:
  explicit TProcessArgs(std::vector<std::string> Args) : FArgs(std::move(Args)) {
    FArgs.insert(FArgs.begin(), "vykviewer");
    std::vector<const char*> Argv;
    for (const std::string& A : FArgs) Argv.push_back(A.c_str());
    InitializeCommandLine(static_cast<int>(Argv.size()), Argv.data());
  }
  ~TProcessArgs() {
    const char* Argv[] = {"vykviewer"};
    InitializeCommandLine(1, Argv);
  }
  TProcessArgs(const TProcessArgs&) = delete;
  TProcessArgs& operator=(const TProcessArgs&) = delete;

 private:
  std::vector<std::string> FArgs;
};
