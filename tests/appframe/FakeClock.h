#pragma once
// A millisecond clock the test moves by hand, installed as the source of TickCount64 (and so
// of the timer ticks) for the fixture's lifetime, or through another setter of that kind
// (SetFiniteWaitClock: the clock of the monitors' finite waits); the clock starts at 0. It
// counts its readings, so that a test can wait until a worker thread has looked at the time N
// more times, and notes when (steady clock) the last one was taken. Install and remove it
// while no other thread runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/Tick.h"

class TFakeClock {
 public:
  using TInstall = TTickSource32 (*)(TTickSource32 Source);

  explicit TFakeClock(TInstall Install = &SetTickSource) : FInstall(Install) {
    Instance = this;
    FSaved = FInstall(&Read);
  }
  ~TFakeClock() {
    FInstall(FSaved);
    Instance = nullptr;
  }
  TFakeClock(const TFakeClock&) = delete;
  TFakeClock& operator=(const TFakeClock&) = delete;

  void Advance(uint32_t Ms) { FNow.fetch_add(Ms); }
  // Moves the clock on by Ms in steps TickCount64 takes for time passing (each below 2^31 ms
  // and read at once), so that the 64-bit count, and with it the low word, can go past 2^32.
  void Pass(uint64_t Ms) {
    while (Ms > 0) {
      const uint64_t Step = Ms < (uint64_t{1} << 30) ? Ms : uint64_t{1} << 30;
      FNow.fetch_add(static_cast<uint32_t>(Step));
      TickCount64();
      Ms -= Step;
    }
  }
  int64_t Reads() {
    std::lock_guard<std::mutex> G(FLock);
    return FReads;
  }
  // Waits (10 s at most) until the clock was read N times in all.
  bool WaitReads(int64_t N) {
    std::unique_lock<std::mutex> L(FLock);
    return FRead.wait_for(L, std::chrono::seconds(10), [&] { return FReads >= N; });
  }
  // When the last reading was taken.
  std::chrono::steady_clock::time_point LastReadAt() {
    std::lock_guard<std::mutex> G(FLock);
    return FLastReadAt;
  }

 private:
  static uint32_t Read() {
    TFakeClock* C = Instance;
    {
      std::lock_guard<std::mutex> G(C->FLock);
      ++C->FReads;
      C->FLastReadAt = std::chrono::steady_clock::now();
    }
    C->FRead.notify_all();
    return C->FNow.load();
  }

  static inline TFakeClock* Instance = nullptr;
  TInstall FInstall;
  TTickSource32 FSaved;
  std::atomic<uint32_t> FNow{0};
  std::mutex FLock;
  std::condition_variable FRead;
  int64_t FReads = 0;
  std::chrono::steady_clock::time_point FLastReadAt;
};
