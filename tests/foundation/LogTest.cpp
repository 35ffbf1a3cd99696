#include "foundation/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/NumberText.h"
#include "foundation/Ref.h"
#include "foundation/Swallowed.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "support/DebugOutputShown.h"
#include "support/LinesLog.h"

namespace log_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// A lines log that reports its deletion.
class TWatchedLog : public TLinesLog {
 public:
  explicit TWatchedLog(bool* Gone) : FGone(Gone) {}

 protected:
  ~TWatchedLog() override { *FGone = true; }

 private:
  bool* FGone;
};

// A stream that takes no byte: every write comes up short.
class TFullStream : public TStream {
 public:
  int64_t GetPosition() override { return 0; }
  void SetPosition(int64_t) override {}
  int64_t GetSize() override { return 1; }
  void SetSize(int64_t) override {}
  int32_t Read(void*, int32_t, int32_t, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }
};

// A log whose line delivery fails.
class TFailingLog : public TLog {
 public:
  void WriteLine(const std::u16string&) override { throw std::runtime_error("no room"); }
};

std::string Bytes(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.GetSize()));
}

// "#", 4 or more upper-case hex digits, a blank, "[", decimal digits, "] ", then Text.
bool HasBothPrefixes(const std::string& Line, const std::string& Text) {
  size_t I = 0;
  if (Line.size() < 1 || Line[I++] != '#') return false;
  const size_t HexStart = I;
  while (I < Line.size() && std::isxdigit(static_cast<unsigned char>(Line[I])) && !std::islower(Line[I])) ++I;
  if (I - HexStart < 4 || Line.compare(I, 2, " [") != 0) return false;
  I += 2;
  const size_t DigitStart = I;
  while (I < Line.size() && std::isdigit(static_cast<unsigned char>(Line[I]))) ++I;
  return I > DigitStart && Line.substr(I) == "] " + Text;
}

std::atomic<uint32_t> FakeNow{0};
uint32_t FakeSource() { return FakeNow.load(); }

}  // namespace

TEST(Log, SetLogReplacesTheCurrentLogAndKeepsItWhenGivenAgain) {
  InitializeLog();
  SetLog(nullptr);  // as at start-up, also after other tests of this process
  EXPECT_NE(dynamic_cast<TDumpLog*>(GetLog().Get()), nullptr) << "discards by default";
  bool Gone = false;
  auto* Mine = new TWatchedLog(&Gone);
  SetLog(Mine);
  EXPECT_EQ(GetLog().Get(), Mine);
  SetLog(Mine);
  EXPECT_FALSE(Gone) << "installing the current log again keeps it";
  GetLog()->Log(u"kept");
  EXPECT_EQ(Mine->Lines(), std::vector<std::u16string>{u"kept"});
  SetLog(nullptr);
  EXPECT_TRUE(Gone);
  EXPECT_NE(dynamic_cast<TDumpLog*>(GetLog().Get()), nullptr);
}

// Another thread may be writing to the log while it is replaced (the player's end swaps its file
// log while a worker still logs): what a caller holds stays until it lets go.
TEST(Log, AReplacedLogLastsWhileAWriterHoldsIt) {
  InitializeLog();
  bool Gone = false;
  auto* Mine = new TWatchedLog(&Gone);
  SetLog(Mine);
  TRef<TLog> Held = GetLog();
  SetLog(nullptr);
  EXPECT_FALSE(Gone);
  Held->Log(u"late");
  EXPECT_EQ(Mine->Lines(), std::vector<std::u16string>{u"late"});
  Held = nullptr;
  EXPECT_TRUE(Gone);
}

TEST(Log, FormattingHelpers) {
  SetTickSource(FakeSource);
  TRef<TLinesLog> L = MakeRef<TLinesLog>();
  uint32_t Mark = 0;
  FakeNow = 1000;
  TLog::MarkTime(Mark);
  FakeNow = 1250;
  struct TCase {
    std::function<void()> Call;
    const char16_t* Line;
  };
  const TCase Cases[] = {
      {[&] { L->LogInt(u"n=", -5, u" px"); }, u"n=-5 px"},
      {[&] { L->LogFloat(u"t=", 0.5); }, u"t=0.5"},
      {[&] { L->LogFloat(u"t=", 2.0, u"s"); }, u"t=2s"},
      {[&] { L->LogFloats(u"f=", {1.25, -3}); }, u"f=1.25, -3"},
      {[&] { L->LogFloats(u"f=", {}, u"."); }, u"f=."},
      {[&] { L->LogBool(u"b=", true); }, u"b=True"},
      {[&] { L->LogBool(u"b=", false); }, u"b=False"},
      {[&] { L->LogInts(u"w=", {7}); }, u"w=7"},
      {[&] { L->LogInts(u"w=", {0x100000005ll, -1, 0xFFFFFFFFll}); }, u"w=5, -1, -1"},  // low 32 bits, signed
      {[&] { L->LogPoint(u"p=", 3, -4); }, u"p=3, -4"},
      {[&] { L->LogElapsed(u"e=", Mark, u" ms"); }, u"e=250 ms"},
  };
  for (const TCase& C : Cases) {
    C.Call();
    ASSERT_FALSE(L->Lines().empty());
    EXPECT_EQ(L->Lines().back(), C.Line);
  }
  EXPECT_EQ(L->Lines().size(), std::size(Cases));
  SetTickSource(SystemTick32);
}

TEST(Log, ThreadIdAndTimePrefixes) {
  FakeNow = 5000;
  SetTickSource(FakeSource);  // the clock starts again at 0
  InitializeLog();            // the log starts now, at start-up: whatever earlier tests did
  FakeNow = 5042;
  // Milliseconds since the log start, not since the first line.
  const std::u16string Ms = u"42";
  TRef<TLinesLog> L = MakeRef<TLinesLog>();
  const std::u16string Tid = IntToHexStr(static_cast<uint32_t>(gettid()), 4);
  L->Log(u"plain");
  L->ShowTime = true;
  L->Log(u"timed");
  L->ShowThreadId = true;
  L->Log(u"both");
  L->ShowTime = false;
  L->Log(u"thread");
  const std::vector<std::u16string> Expected{u"plain", u"[" + Ms + u"] timed", u"#" + Tid + u" [" + Ms + u"] both",
                                             u"#" + Tid + u" thread"};
  EXPECT_EQ(L->Lines(), Expected);
  SetTickSource(SystemTick32);
  // On the real clock the format is the same: "#", 4 or more hex digits, blank, "[ms] ".
  L->ShowTime = true;
  L->Log(u"real");
  EXPECT_TRUE(HasBothPrefixes(ToUtf8(L->Lines().back()), "real")) << ToUtf8(L->Lines().back());
  EXPECT_FALSE(HasBothPrefixes("#12 [5] real", "real")) << "fewer than 4 digits";
}

TEST(Log, StreamLogWritesUtf8LinesAndAByteOrderMarkOnlyIntoAnEmptyStream) {
  auto Empty = MakeRef<TMemoryStream>();
  auto L = MakeRef<TStreamLog>();
  L->SetStream(Empty.Get(), false);
  L->Log(u"Grüße");
  L->Log(u"");
  L->Log(u"\U0001F600");  // each half of the surrogate pair on its own
  EXPECT_EQ(Bytes(*Empty), "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\n\r\n\xED\xA0\xBD\xED\xB8\x80\r\n");

  auto Used = MakeRef<TMemoryStream>();
  Used->WriteAnsiStr("old\r\n");
  L->SetStream(Used.Get(), false);
  L->Log(u"new");
  EXPECT_EQ(Bytes(*Used), "old\r\nnew\r\n");
  EXPECT_EQ(Empty->RefCount(), 1) << "a stream the log does not own stays with its owner";

  L->SetStream(nullptr, false);
  L->Log(u"nowhere");  // no stream: nothing happens
  EXPECT_EQ(L->DroppedLines(), 0);
}

TEST(Log, FailedWritesAreCountedAndNeverRaised) {
  auto L = MakeRef<TStreamLog>();
  L->SetStream(new TFullStream, true);
  EXPECT_NO_THROW(L->Log(u"first"));
  EXPECT_NO_THROW(L->LogInt(u"second ", 2));
  EXPECT_EQ(L->DroppedLines(), 2);
  L->SetStream(new TMemoryStream, true);  // frees the owned one
  L->Log(u"third");
  EXPECT_EQ(L->DroppedLines(), 2);

  auto F = MakeRef<TFailingLog>();
  EXPECT_NO_THROW(F->Log(u"lost"));
  EXPECT_EQ(F->DroppedLines(), 1);
}

// LogOnce writes each text the first time only, until the log forgets them (a new show); texts
// beyond what it remembers are written each time, never dropped.
TEST(Log, LogOnceWritesEachTextOnceUntilForgotten) {
  auto L = MakeRef<TLinesLog>();
  const std::u16string Long(TLog::OnceLineKeptLength + 1, u'x');
  const struct {
    std::function<void()> Act;
    size_t Lines;  // the log's lines after it
    const char* What;
  } Steps[] = {
      {[&] { L->LogOnce(u"A"); }, 1, "a first text"},
      {[&] { L->LogOnce(u"A"); }, 1, "the same text again"},
      {[&] { L->LogOnce(u"a"); }, 2, "another text"},
      {[&] { L->Log(u"A"); }, 3, "Log itself is not held back"},
      {[&] { L->LogOnce(u"A"); }, 3, "nor does it count for LogOnce"},
      {[&] { L->ForgetOnceLines(); }, 3, "forgetting writes nothing"},
      {[&] { L->LogOnce(u"A"); }, 4, "a forgotten text once more"},
      {[&] { L->LogOnce(u"A"); }, 4, "and then not again"},
      {[&] { L->LogOnce(Long); }, 5, "a text too long to remember"},
      {[&] { L->LogOnce(Long); }, 6, "is written each time"},
  };
  for (const auto& S : Steps) {
    S.Act();
    EXPECT_EQ(L->Lines().size(), S.Lines) << S.What;
  }
  // Texts beyond the number remembered are written each time; the remembered stay held back.
  L->ForgetOnceLines();
  for (size_t I = 0; I < TLog::OnceLinesKept; ++I) L->LogOnce(u"kept " + IntToStr(static_cast<int64_t>(I)));
  const size_t Written = L->Lines().size();
  L->LogOnce(u"one more");
  L->LogOnce(u"one more");
  L->LogOnce(u"kept 7");
  EXPECT_EQ(L->Lines().size(), Written + 2);
  // Each log holds its own texts.
  auto Other = MakeRef<TLinesLog>();
  Other->LogOnce(u"A");
  EXPECT_EQ(Other->Lines().size(), 1u);
}

// The slide loader, the music and the decoders warn from their own threads: each text comes
// once, whichever thread gives it first; while a new show makes the log forget its texts
// (the old show's threads still warning), none is ever left unwritten.
TEST(Log, LogOnceFromManyThreadsWritesEachTextOnce) {
  constexpr int Threads = 4, Texts = 200;
  for (const bool Forgetting : {false, true}) {
    SCOPED_TRACE(Forgetting ? "forgotten meanwhile" : "once");
    auto L = MakeRef<TLinesLog>();
    std::atomic<bool> Go{false};
    std::vector<std::thread> Pool;
    for (int T = 0; T < Threads; ++T)
      Pool.emplace_back([&] {
        while (!Go.load()) std::this_thread::yield();
        for (int I = 0; I < Texts; ++I) L->LogOnce(u"warning " + IntToStr(I) + u".");
      });
    if (Forgetting)
      Pool.emplace_back([&] {
        while (!Go.load()) std::this_thread::yield();
        for (int I = 0; I < Texts; ++I) L->ForgetOnceLines();
      });
    Go = true;
    for (auto& T : Pool) T.join();
    if (!Forgetting) {
      EXPECT_EQ(L->Lines().size(), static_cast<size_t>(Texts));
    }
    for (int I = 0; I < Texts; ++I) {
      const int N = L->Count(u"warning " + IntToStr(I) + u".");
      if (Forgetting) {
        EXPECT_GE(N, 1) << I;
      } else {
        EXPECT_EQ(N, 1) << I;
      }
    }
  }
}

TEST(Log, LinesOfManyThreadsNeverMix) {
  auto Stream = MakeRef<TMemoryStream>();
  auto L = MakeRef<TStreamLog>();
  L->SetStream(Stream.Get(), false);
  constexpr int Threads = 4, Lines = 300;
  std::vector<std::thread> Pool;
  for (int T = 0; T < Threads; ++T)
    Pool.emplace_back([&, T] {
      for (int I = 0; I < Lines; ++I) L->Log(u"thread " + IntToStr(T) + u" line " + IntToStr(I) + u" end");
    });
  for (auto& T : Pool) T.join();
  std::string All = Bytes(*Stream);
  ASSERT_EQ(All.rfind("\xEF\xBB\xBF", 0), 0u);
  All.erase(0, 3);
  // Every line whole, and each thread's lines all there in their order.
  std::vector<int> Next(Threads, 0);
  for (size_t Start = 0, End; (End = All.find("\r\n", Start)) != std::string::npos; Start = End + 2) {
    const std::string Line = All.substr(Start, End - Start);
    int T = -1, I = -1, Used = 0;
    ASSERT_EQ(std::sscanf(Line.c_str(), "thread %d line %d end%n", &T, &I, &Used), 2) << Line;
    ASSERT_EQ(Used, static_cast<int>(Line.size())) << Line;
    ASSERT_TRUE(T >= 0 && T < Threads) << Line;
    EXPECT_EQ(I, Next[T]++) << Line;
  }
  EXPECT_EQ(Next, std::vector<int>(Threads, Lines));
}

// The debugger output reaches standard error only while it is shown; the standard-error log
// writes there either way.
TEST(Log, DebugOutAndStdLogWriteToStandardError) {
  auto L = MakeRef<TStdLog>();
  ::testing::internal::CaptureStderr();
  DebugOut(u"hidden");
  L->Log(u"log line");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "log line\n");
  TDebugOutputShown Shown;
  ::testing::internal::CaptureStderr();
  DebugOut(u"x=", 5);
  DebugOut(u"y", NoNumber);
  DebugOut(u"");
  L->LogBool(u"ok ", true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "x=5\ny\n\nok True\n");
}

TEST(Log, SwallowedExceptionsReachTheLog) {
  TLinesLog* Log = InstallLinesLog();
  try {
    throw EStreamWriteError(u"disk full");
  } catch (...) {
    ReportSwallowedException("Saving");
  }
  EXPECT_EQ(Log->Lines(), std::vector<std::u16string>{u"Saving: EStreamWriteError: disk full"});
}
}  // namespace log_test
