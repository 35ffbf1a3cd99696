#pragma once
// Runs the fixture scripts under tests/tools with python3 (argument vector, no shell).
#include <string>
#include <vector>

// Runs tests/tools/<Script> with Args; throws std::runtime_error when python3 cannot be
// started or the script ends with a status other than 0.
void RunToolScript(const std::string& Script, const std::vector<std::string>& Args);

// The folder of files that tests/tools/<Script> writes when run with the folder followed by
// Args. Made once per build for each script text and Args, and shared by every test process
// after that (tests run in several processes at once). The files are read-only fixtures:
// a test that changes one must copy it first.
std::string ToolScriptOutput(const std::string& Script, const std::vector<std::string>& Args = {});
