/*
 * Turns values into text lines and passes them to whichever log is current. The typed methods
 * build one string and call Log, which adds the optional prefixes and calls the virtual WriteLine;
 * derived logs override one or both to discard, serialise or store the line. GetLog and SetLog
 * share the current log under one mutex, with references keeping a replaced log alive for its
 * users. InitializeLog fixes the time origin that the prefixes and the banner use, and should run
 * before other threads start.
 */
#include "foundation/Log.h"

#include <unistd.h>

#include <cstdio>

#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "foundation/UTF8.h"

namespace {

// The current log, with the reference the process holds; guarded by CurrentLogLock.
std::mutex CurrentLogLock;
TLog* CurrentLog = nullptr;

// The values, each as Text gives it, joined by ", ".
template <class T, class TText>
std::u16string Join(const std::vector<T>& Values, TText Text) {
  std::u16string S;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I) S += u", ";
    S += Text(Values[I]);
  }
  return S;
}

void LogSwallowed(const char* Where, const std::u16string& Text) {
  // The log is looked up on each call, so a log installed after start-up receives these lines too.
  GetLog()->Log(FromUtf8(Where) + u": " + Text);
}

// Whether DebugOut writes (ShowDebugOutput).
std::atomic<bool> DebugOutputOn{false};

void WriteStandardErrorLine(const std::u16string& Text) {
  const std::string Bytes = ToUtf8(ReadablePath(Text)) + "\n";
  std::fwrite(Bytes.data(), 1, Bytes.size(), stderr);
}

}  // namespace

namespace {
TLogStart TheLogStart;
std::atomic<bool> LogStartTaken{false};
std::once_flag LogStartOnce;

void TakeLogStart() {
  LocalTimeNow(TheLogStart.Time);
  TheLogStart.Tick = TickCount64();
  // Stored last with release order, so a thread that reads true also sees both fields filled.
  LogStartTaken.store(true, std::memory_order_release);
}
}  // namespace

const TLogStart& LogStart() {
  // A program that never ran InitializeLog takes it on first use.
  if (!LogStartTaken.load(std::memory_order_acquire))
    std::call_once(LogStartOnce, [] {
      // Tested again because InitializeLog sets the start without going through the once flag.
      if (!LogStartTaken.load(std::memory_order_acquire)) TakeLogStart();
    });
  return TheLogStart;
}

void TLog::WriteLine(const std::u16string&) {}

void TLog::Log(const std::u16string& Text) {
  try {
    if (!ShowThreadId && !ShowTime) {
      WriteLine(Text);
      return;
    }
    std::u16string Line;
    if (ShowThreadId) Line = u"#" + IntToHexStr(static_cast<uint32_t>(gettid()), 4) + u" ";
    if (ShowTime) {
      // Unsigned subtraction of the low 32 bits stays right when they wrap between the two ticks.
      const auto Ms = static_cast<int32_t>(static_cast<uint32_t>(TickCount64()) -
                                           static_cast<uint32_t>(LogStart().Tick));
      Line += u"[" + IntToStr(Ms) + u"] ";
    }
    WriteLine(Line + Text);
  } catch (...) {
    // Building the line can fail as well as writing it; both end here, so the caller sees no
    // exception.
    CountDropped();
  }
}

void TLog::LogInt(const std::u16string& Text, int32_t Value, const std::u16string& Suffix) {
  Log(Text + IntToStr(Value) + Suffix);
}

void TLog::LogFloat(const std::u16string& Text, double Value, const std::u16string& Suffix) {
  Log(Text + FloatToStrTrim(Value, 16) + Suffix);
}

void TLog::LogFloats(const std::u16string& Text, const std::vector<double>& Values, const std::u16string& Suffix) {
  Log(Text + Join(Values, [](double V) { return FloatToStrTrim(V, 16); }) + Suffix);
}

void TLog::LogBool(const std::u16string& Text, bool Value, const std::u16string& Suffix) {
  Log(Text + (Value ? u"True" : u"False") + Suffix);
}

void TLog::LogInts(const std::u16string& Text, const std::vector<int64_t>& Values, const std::u16string& Suffix) {
  // The casts keep the low 32 bits: 4294967297 is written as 1, and 4294967295 as -1.
  Log(Text + Join(Values, [](int64_t V) { return IntToStr(static_cast<int32_t>(static_cast<uint32_t>(V))); }) + Suffix);
}

void TLog::LogPoint(const std::u16string& Text, int32_t X, int32_t Y, const std::u16string& Suffix) {
  // Widening to 64 bits and cutting back leaves each coordinate unchanged, so 5 and -3 give "5,
  // -3".
  LogInts(Text, {X, Y}, Suffix);
}

void TLog::LogElapsed(const std::u16string& Text, uint32_t Start, const std::u16string& Suffix) {
  // Start holds just the low 32 bits of a tick, so the difference survives one wrap: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  Log(Text + IntToStr(static_cast<uint32_t>(TickCount64()) - Start) + Suffix);
}

void TLog::MarkTime(uint32_t& Start) { Start = static_cast<uint32_t>(TickCount64()); }

void TLog::LogOnce(const std::u16string& Text) {
  try {
    // Guards the set alone; it is released before Log runs, so slow output does not hold up other
    // LogOnce callers.
    std::lock_guard<std::mutex> G(FOnceLock);
    if (FOnceLines.count(Text)) return;
    if (FOnceLines.size() < OnceLinesKept && Text.size() <= OnceLineKeptLength) FOnceLines.insert(Text);
  } catch (...) {
    // Not remembered (no memory): written all the same.
  }
  Log(Text);
}

void TLog::ForgetOnceLines() {
  std::lock_guard<std::mutex> G(FOnceLock);
  FOnceLines.clear();
}

void TExclLog::Log(const std::u16string& Text) {
  // The lock is recursive, so a WriteLine that logs again on the same thread does not block
  // itself.
  std::lock_guard<std::recursive_mutex> G(FLock);
  TLog::Log(Text);
}

void TStreamLog::Dispose() {
  ReleaseStream();
  TExclLog::Dispose();
}

void TStreamLog::ReleaseStream() {
  TStream* Old = FStream;
  // Cleared before the stream is freed, so a line logged during its teardown finds no stream and
  // is ignored.
  FStream = nullptr;
  if (Old && FOwnsStream) Old->Free();
}

void TStreamLog::SetStream(TStream* Stream, bool Owns) {
  // Installing the same stream again must not free it; just the ownership changes.
  if (Stream != FStream) ReleaseStream();
  FStream = Stream;
  FOwnsStream = Owns;
}

void TStreamLog::WriteLine(const std::u16string& Line) {
  if (!FStream) return;
  static const uint8_t Bom[3] = {0xEF, 0xBB, 0xBF};
  const std::string Bytes = WideToUTF8(ReadablePath(Line)) + "\r\n";
  const int64_t Size = FStream->GetSize();
  // An empty stream also needs 3 bytes for the byte-order mark: with a limit of 100, a first line
  // of 98 bytes makes 101 and is dropped. Lines are dropped whole, not cut.
  if (FSizeLimit >= 0 && Size + (Size == 0 ? 3 : 0) + static_cast<int64_t>(Bytes.size()) > FSizeLimit) {
    CountDropped();
    return;
  }
  if (Size == 0) FStream->WriteBuf(Bom, 2, 3);
  FStream->WriteAnsiStr(Bytes);
}

void TStdLog::WriteLine(const std::u16string& Line) { WriteStandardErrorLine(Line); }

void DebugOut(const std::u16string& Text, int32_t Number) {
  // Tested first, so hidden output costs no text conversion. The current log plays no part here.
  if (!DebugOutputOn.load(std::memory_order_relaxed)) return;
  WriteStandardErrorLine(Number == NoNumber ? Text : Text + IntToStr(Number));
}

void ShowDebugOutput(bool On) { DebugOutputOn.store(On, std::memory_order_relaxed); }

TRef<TLog> GetLog() {
  std::lock_guard<std::mutex> G(CurrentLogLock);
  if (!CurrentLog) CurrentLog = new TDumpLog;
  // The reference is taken under the lock; otherwise SetLog could let the log go between reading
  // the pointer and sharing it.
  return ShareRef(CurrentLog);
}

void SetLog(TLog* Log) {
  // The old log is let go outside the lock: its teardown may write.
  TRef<TLog> Old;
  {
    std::lock_guard<std::mutex> G(CurrentLogLock);
    if (Log && Log == CurrentLog) return;
    if (!Log) Log = new TDumpLog;
    Old = TRef<TLog>(CurrentLog);
    CurrentLog = Log;
  }
}

void WriteStartBanner(TLog* Log) {
  // The banner goes out without prefixes; the log's own settings come back afterwards.
  struct TSavedFlags {
    TLog* L;
    // L must stay the first member, as these initialisers read it. Each exchange saves a flag and
    // clears it in one step, and the destructor restores both even when a line throws.
    bool ThreadId = L->ShowThreadId.exchange(false);
    bool Time = L->ShowTime.exchange(false);
    ~TSavedFlags() {
      L->ShowThreadId = ThreadId;
      L->ShowTime = Time;
    }
  } Saved{Log};
  const std::u16string Rule(64, u'=');
  Log->Log(u"");
  Log->Log(Rule);
  Log->Log(u"Program : " + ExeName());
  Log->Log(u"started : " + FormatDateAndTime(LogStart().Time, u"", tfHours | tfMinutes | tfSeconds | tfMilliseconds));
  Log->Log(Rule);
}

void InitializeLog() {
  TakeLogStart();
  // Called for its side effect: the first call sets the zero of that clock, close to the log
  // start.
  MillisSinceStart();
  // Creates the discarding log if there is none; the returned reference is not needed.
  GetLog();
  SwallowedExceptionHook = LogSwallowed;
}
