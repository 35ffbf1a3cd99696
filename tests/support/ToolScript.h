#pragma once
// Runs the fixture scripts under tests/tools with python3 (argument vector, no shell).
#include <string>
#include <vector>

// Runs tests/tools/<Script> with Args; throws std::runtime_error when python3 cannot be
// started or the script ends with a status other than 0.
void RunToolScript(const std::string& Script, const std::vector<std::string>& Args);
