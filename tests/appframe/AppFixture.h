#pragma once
// Shared pieces of the application framework's tests: an object that counts its disposal,
// a wait for other threads, and a fixture with the headless backend, the hook manager and a
// platform application. AssertTextOf comes from support/AssertText.h.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/Assert.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"

// Counts its disposals in a counter the test owns.
class TTracked : public TRefObject {
 public:
  explicit TTracked(std::atomic<int>* Disposed, int Tag = 0) : Tag(Tag), FDisposed(Disposed) {}
  void Dispose() override {
    ++*FDisposed;
    TRefObject::Dispose();
  }
  const int Tag;

 private:
  std::atomic<int>* FDisposed;
};

// Waits (10 s at most, polling every millisecond) until Done holds; for states of other
// threads that announce themselves by no event.
inline bool WaitUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    SleepMs(1);
  }
  return true;
}

// Posts Count calls from a worker thread, then Terminate from it, and runs the loop until it
// ends. Returns the values of the calls in the order they ran (all of them ran on the GUI
// thread when AllOnMain holds).
struct TPostedBurst {
  std::vector<int32_t> Ran;
  bool AllOnMain = true;
  void Call(TRefObject*, int32_t Value, TRefObject*) {
    if (!IsMainThread()) AllOnMain = false;
    Ran.push_back(Value);
  }
  void Run(TPlatformApplication* App, int32_t Count) {
    Ran.reserve(Count);
    int32_t Refused = 0;
    std::thread Worker([&] {
      for (int32_t I = 0; I < Count; ++I)
        if (!App->PostCall(MakeMethod<&TPostedBurst::Call>(this), nullptr, I, nullptr)) ++Refused;
      App->Terminate();
    });
    App->Run();
    Worker.join();
    EXPECT_EQ(Refused, 0);
  }
};

// Installs a backend, the hook manager and a platform application; tears them down after.
class TAppTest : public testing::Test {
 protected:
  explicit TAppTest(TPlatformKind Kind = TPlatformKind::Headless) : FKind(Kind) {}
  void SetUp() override {
    Log = InstallLinesLog();
    ASSERT_EQ(InitializePlatform(FKind), FKind);
    InitializeHookManager();
    InitializeApplication();
    CreateApplication();
    App = PlatformApplication();
    ASSERT_NE(App, nullptr);
  }
  void TearDown() override {
    if (TPlatformApplication* A = PlatformApplication())
      if (!A->Finalized()) A->Finalize();
    FinalizeApplication();
    FinalizeHookManager();
    FinalizePlatform();
  }

  TLinesLog* Log = nullptr;
  TPlatformApplication* App = nullptr;

 private:
  TPlatformKind FKind;
};
