#pragma once
// A log that keeps its lines in memory, for tests that check what was logged.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

class TLinesLog : public TExclLog {
 public:
  void WriteLine(const std::u16string& Line) override {
    std::lock_guard<std::mutex> G(FLock);
    FLines.push_back(Line);
    FAdded.notify_all();
  }
  std::vector<std::u16string> Lines() {
    std::lock_guard<std::mutex> G(FLock);
    return FLines;
  }
  // True when some line holds Part.
  bool Has(const std::u16string& Part) {
    std::lock_guard<std::mutex> G(FLock);
    return Holds(Part);
  }
  // How many lines hold Part.
  int Count(const std::u16string& Part) {
    std::lock_guard<std::mutex> G(FLock);
    int N = 0;
    for (const auto& L : FLines)
      if (L.find(Part) != std::u16string::npos) ++N;
    return N;
  }
  // Waits up to TimeoutMs for a line that holds Part.
  bool WaitForLine(const std::u16string& Part, int TimeoutMs = 10000) {
    std::unique_lock<std::mutex> L(FLock);
    return FAdded.wait_for(L, std::chrono::milliseconds(TimeoutMs), [&] { return Holds(Part); });
  }

 private:
  bool Holds(const std::u16string& Part) const {
    for (const auto& L : FLines)
      if (L.find(Part) != std::u16string::npos) return true;
    return false;
  }
  std::mutex FLock;
  std::condition_variable FAdded;
  std::vector<std::u16string> FLines;
};

// Installs a new TLinesLog as the global log for the rest of the test's process: it is never
// freed, since threads a test leaves behind may still be writing to it.
inline TLinesLog* InstallLinesLog() {
  InitializeLog();
  auto* Log = new TLinesLog;
  SetLog(Log);
  return Log;
}
