// A library's exit() while the program runs: on a guarded thread (the main thread once armed,
// every TThread) it ends the process at once with the status set, after a log line, and no
// object of static storage duration is destroyed; a guard disarmed lets exit() run as usual.
#include "foundation/ExitGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Log.h"
#include "foundation/Ref.h"
#include "foundation/Thread.h"

namespace exitguard_test {

// Writes a mark to standard error when destroyed: the sign that exit() ran static destructors.
struct TStaticMark {
  ~TStaticMark() { std::fputs("static object destroyed\n", stderr); }
};

// Logs to standard error, where the death test reads.
void LogToStdErr() {
  InitializeLog();
  SetLog(new TStdLog);
}

// Calls exit(0) from its Execute, as a decoder's fatal-error handler would.
class TExitingThread : public TThread {
 protected:
  void Execute() override { std::exit(0); }
};

class ExitGuard : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ExitGuard, AnExitOnTheArmedMainThreadEndsAtOnceWithTheStatusSet) {
  EXPECT_EXIT(
      {
        static TStaticMark Mark;
        LogToStdErr();
        SetExitCallStatus(7);
        ArmExitGuard();
        std::exit(0);
      },
      testing::ExitedWithCode(7), "^exit\\(\\) was called while the program runs: it ends at once\n$");
}

TEST_F(ExitGuard, AnExitOnAProgramThreadEndsAtOnceToo) {
  EXPECT_EXIT(
      {
        static TStaticMark Mark;
        LogToStdErr();
        SetExitCallStatus(5);
        TRef<TExitingThread> Thread = MakeRef<TExitingThread>();
        Thread->Start();
        Thread->WaitFor(60000);
        std::exit(1);  // not reached: the thread ended the process
      },
      testing::ExitedWithCode(5), "^exit\\(\\) was called while the program runs: it ends at once\n$");
}

TEST_F(ExitGuard, ADisarmedGuardLetsExitRunItsCourse) {
  EXPECT_EXIT(
      {
        static TStaticMark Mark;
        SetExitCallStatus(7);
        ArmExitGuard();
        DisarmExitGuard();
        std::exit(4);
      },
      testing::ExitedWithCode(4), "static object destroyed");
}

}  // namespace exitguard_test
