#pragma once
// Timing of a benchmark against a reference doing the same work on the same data: each
// iteration times ours (reported as the iteration time, for UseManualTime) and the reference
// beside it, and the benchmark reports "ratio", our time divided by the reference's.
#include <benchmark/benchmark.h>

#include <chrono>

// Prepare runs untimed before both.
template <class TPrepare, class TOurs, class TReference>
void RunAgainst(benchmark::State& State, TPrepare&& Prepare, TOurs&& Ours, TReference&& Reference) {
  using TClock = std::chrono::steady_clock;
  double OursTotal = 0, RefTotal = 0;
  for (auto _ : State) {
    Prepare();
    const auto T0 = TClock::now();
    Ours();
    const auto T1 = TClock::now();
    Reference();
    const auto T2 = TClock::now();
    const double Own = std::chrono::duration<double>(T1 - T0).count();
    OursTotal += Own;
    RefTotal += std::chrono::duration<double>(T2 - T1).count();
    State.SetIterationTime(Own);
  }
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
}
