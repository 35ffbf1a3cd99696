#pragma once
// The global log: one process-wide object that receives the program's diagnostic lines, no
// levels or categories. The default discards everything; start-up may install a file log
// (FileLog.h) or the standard-error log. Logging never raises into its caller: a line that
// cannot be written is counted and dropped.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/DateText.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

// Builds lines (with the optional thread-id and time prefixes) and hands them to WriteLine,
// which does nothing here: a plain TLog discards its lines.
class TLog : public TRefObject {
 public:
  // Delivers one finished line.
  virtual void WriteLine(const std::u16string& Line);
  // One line: "#<thread id, 4+ hex digits> " when ShowThreadId, "[<ms since the log start>] "
  // when ShowTime, then Text.
  virtual void Log(const std::u16string& Text);

  // Text + value + Suffix as one line.
  void LogInt(const std::u16string& Text, int32_t Value, const std::u16string& Suffix = {});
  // The value with up to 16 decimals, trailing zeros cut.
  void LogFloat(const std::u16string& Text, double Value, const std::u16string& Suffix = {});
  void LogFloats(const std::u16string& Text, const std::vector<double>& Values, const std::u16string& Suffix = {});
  void LogBool(const std::u16string& Text, bool Value, const std::u16string& Suffix = {});
  // Each value's low 32 bits as a signed number, joined by ", ".
  void LogInts(const std::u16string& Text, const std::vector<int64_t>& Values, const std::u16string& Suffix = {});
  void LogPoint(const std::u16string& Text, int32_t X, int32_t Y, const std::u16string& Suffix = {});
  // The milliseconds since Start (from MarkTime).
  void LogElapsed(const std::u16string& Text, uint32_t Start, const std::u16string& Suffix = {});
  static void MarkTime(uint32_t& Start);

  // Text as one line, unless LogOnce gave this log the same Text before (since it was made or
  // since ForgetOnceLines). For warnings about a show's own values (a key cut, refused or
  // ignored): a looping show loads its slides again each loop and would repeat them each time.
  // The first OnceLinesKept texts of up to OnceLineKeptLength units are remembered; any other
  // is written each time.
  void LogOnce(const std::u16string& Text);
  // Every text may be written once more: a new show starts.
  void ForgetOnceLines();
  static constexpr size_t OnceLinesKept = 1024;
  static constexpr size_t OnceLineKeptLength = 512;

  // Lines that could not be written.
  int64_t DroppedLines() const { return FDropped.load(std::memory_order_relaxed); }

  std::atomic<bool> ShowThreadId{false};
  std::atomic<bool> ShowTime{false};

 protected:
  void CountDropped() { FDropped.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> FDropped{0};
  std::mutex FOnceLock;
  std::unordered_set<std::u16string> FOnceLines;  // under FOnceLock
};

// Discards every call; the default global log.
class TDumpLog : public TLog {
 public:
  void Log(const std::u16string&) override {}
};

// Serialises Log under its own lock, so lines of different threads never mix.
class TExclLog : public TLog {
 public:
  void Log(const std::u16string& Text) override;

 private:
  std::recursive_mutex FLock;
};

// Writes lines in the system's UTF-8 form (UTF8.h), each ended by CR LF, to a stream; an
// empty stream first gets the UTF-8 byte-order mark. A file-name byte that is not UTF-8
// (NativePath.h) is written "\xNN".
class TStreamLog : public TExclLog {
 public:
  void Dispose() override;
  void WriteLine(const std::u16string& Line) override;
  // Installs Stream (may be null); the current one is freed first when the log owns it.
  void SetStream(TStream* Stream, bool Owns);
  TStream* Stream() const { return FStream; }
  bool OwnsStream() const { return FOwnsStream; }

 protected:
  // Frees the stream when the log owns it; no stream afterwards.
  virtual void ReleaseStream();
  // Lines that would grow the stream beyond this many bytes are dropped (-1: no limit).
  void SetSizeLimit(int64_t Bytes) { FSizeLimit = Bytes; }

 private:
  TStream* FStream = nullptr;
  bool FOwnsStream = false;
  int64_t FSizeLimit = -1;
};

// Writes lines to standard error, the debugger's output here (whether DebugOut's own lines are
// shown or not).
class TStdLog : public TLog {
 public:
  void WriteLine(const std::u16string& Line) override;
};

// The current log, held for the caller; never null (a discarding log when none was installed).
// Any thread: a log replaced meanwhile goes only once its last holder lets go of it.
TRef<TLog> GetLog();
// Installs Log, taking over the caller's reference, and lets go of the current log; null
// installs a new discarding log. Installing the current log again does nothing.
void SetLog(TLog* Log);

// The value of DebugOut's Number that stands for no number.
constexpr int32_t NoNumber = INT32_MIN;
// The debugger output: Text (followed by the decimal Number, unless NoNumber) as one line on
// standard error (a file-name byte that is not UTF-8 written "\xNN") while it is shown, else
// nothing.
void DebugOut(const std::u16string& Text, int32_t Number = NoNumber);
// Shows the debugger output on standard error, or not (the start: it has no reader then, and
// standard error keeps to what the user is told).
void ShowDebugOutput(bool On);

// Writes an empty line and the banner: 64 "=", "Program : <executable path>", "started :
// <log start as dd.mm.yyyy hh:mm:ss.zzz>", 64 "=", without line prefixes.
void WriteStartBanner(TLog* Log);

// The log start: the local date and time and the millisecond tick, taken by InitializeLog
// (at start-up; on first use when it never ran).
struct TLogStart {
  TSystemTime Time;
  int64_t Tick;
};
const TLogStart& LogStart();

// Start-up of the log: takes the log start (again, when called again), installs the discarding log when none is
// installed, and routes exceptions that nothing else may catch (thread entry points,
// destructors) to the log. Call once at start-up, before other threads run.
void InitializeLog();
