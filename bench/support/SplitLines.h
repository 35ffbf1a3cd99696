#pragma once
// The plain reference of the tree document's reading benchmarks: a text split into lines at
// CR, LF or CR LF, each line copied out into a string of its own.
#include <string>
#include <vector>

namespace bench_lines {

inline std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.emplace_back(Text, Start, End - Start);
    Start = End + 1;
    if (Start < Text.size() && Text[Start - 1] == '\r' && Text[Start] == '\n') ++Start;
  }
  return Lines;
}

}  // namespace bench_lines
