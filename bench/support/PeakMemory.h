#pragma once
// Peak resident memory of one call: the process's high-water mark is reset (Linux
// /proc/self/clear_refs), the call runs, and the growth of the mark over the resident size
// before it is the call's peak. Freed memory is handed back to the system first, so that the
// call starts from the same place whichever side ran before.
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

namespace bench_peak {

// Resident memory in kiB: "VmRSS:" the current amount, "VmHWM:" the high-water mark.
inline long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const std::size_t N = std::strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, N, Field) == 0) return std::stol(Line.substr(N + 1));
  return -1;
}

inline bool ResetPeak() {
  std::ofstream ClearRefs("/proc/self/clear_refs");
  ClearRefs << "5";
  return bool(ClearRefs.flush());
}

// The peak in MiB above the resident size before Call; -1 when the mark cannot be reset.
template <class TCall>
double PeakMiB(TCall&& Call) {
  malloc_trim(0);
  if (!ResetPeak()) return -1;
  const long Before = StatusKiB("VmRSS:");
  Call();
  return double(StatusKiB("VmHWM:") - Before) / 1024;
}

}  // namespace bench_peak
