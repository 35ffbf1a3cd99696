#pragma once
// TFileLog: the log written to a file, by default the executable's path with the extension
// ".log". A file it cannot open, lock or write at start (another player logging to it, a
// read-only folder) leaves the lines in memory instead, up to FileLogMemoryLimit bytes.
#include <cstdint>
#include <string>

#include "foundation/Log.h"

// Bytes the in-memory fallback keeps; later lines are counted and dropped.
constexpr int64_t FileLogMemoryLimit = 1 << 20;

class TFileLog : public TStreamLog {
 public:
  // Opens FileName (empty: "<executable path without extension>.log"), emptied unless
  // Append. The file is locked for this log while it is open, and only emptied once the
  // lock is held, so a second log on the same file never destroys the first one's lines.
  explicit TFileLog(const std::u16string& FileName = {}, bool Append = false);
  // True when the lines go to the file.
  bool ToFile() const { return FToFile; }
  // The file's name, as given or made.
  const std::u16string& FileName() const { return FFileName; }
  // Why the lines do not go to the file (the system's error text); empty when they do.
  const std::u16string& ErrorText() const { return FError; }

 private:
  bool FToFile = false;
  std::u16string FFileName;
  std::u16string FError;
};
