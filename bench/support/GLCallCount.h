#pragma once
// Counts the GL calls this program makes, so the GL benchmarks can report the calls of a
// frame. The GL entry points the program uses are defined here as forwarders that count and
// jump on to the GL library's own (x86-64 only; elsewhere nothing is counted). An entry point
// left out of the list in GLCallCount.cpp is called directly and not counted.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// GL calls since the program started; -1 where calls are not counted.
int64_t GLCallCount();
// The calls of each counted entry point since the program started (empty where calls are not
// counted).
std::vector<std::pair<std::string, int64_t>> GLCallCountsByName();
