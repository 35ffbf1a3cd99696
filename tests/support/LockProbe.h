#pragma once
// Checks that a recursive lock entered Depth times by the calling thread keeps a second
// thread out until the last Leave, and then lets it in.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "foundation/Locks.h"

inline void ExpectHeldUntilLastLeave(const std::function<void()>& Enter, const std::function<void()>& Leave,
                                     int Depth = 3) {
  for (int I = 0; I < Depth; ++I) Enter();
  TRef<TEvent> Inside = MakeRef<TEvent>();
  std::thread Other([&] {
    Enter();
    Inside->SetEvent();
    Leave();
  });
  for (int I = Depth; I > 1; --I) {
    EXPECT_FALSE(Inside->WaitFor(30)) << "the other thread got in at depth " << I;
    Leave();
  }
  EXPECT_FALSE(Inside->WaitFor(30)) << "the other thread got in at depth 1";
  Leave();
  EXPECT_TRUE(Inside->WaitFor(10000)) << "the other thread stayed out after the last Leave";
  Other.join();
}
