#include "foundation/FileLog.h"

#include <sys/file.h>

#include "foundation/Exceptions.h"
#include "foundation/FileError.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/MemoryStream.h"
#include "foundation/PathText.h"

namespace {

// An advisory lock on the whole file for as long as the handle stays open; refused at once
// when another open of the file holds one.
bool LockForThisLog(THandle Handle) { return ::flock(static_cast<int>(Handle), LOCK_EX | LOCK_NB) == 0; }

// The log file opened, locked, emptied or positioned at its end, and shown to take a byte;
// null on any failure, with Why saying what failed.
TRef<TFileStream> OpenLogFile(const std::u16string& Name, bool Append, std::u16string& Why) {
  try {
    // Opened without emptying: only the holder of the lock may do that.
    auto File = MakeRef<TFileStream>(Name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    if (!LockForThisLog(File->Handle())) {
      Why = u"another log writes to it";
      return nullptr;
    }
    if (Append) File->SetPosition(File->GetSize());
    else File->SetSize(0);
    const int64_t At = File->GetPosition();
    File->WriteByte(0x20);
    File->SetPosition(At);
    File->SetSize(At);
    return File;
  } catch (const EFileError& E) {
    // The system's reason: a failed open leaves it as the thread's last error, a later step
    // carries it.
    Why = E.OSCode ? FileErrorText(E.OSCode) : LastFileErrorText();
    return nullptr;
  } catch (...) {
    Why = ExceptionText(std::current_exception());
    return nullptr;
  }
}

}  // namespace

TFileLog::TFileLog(const std::u16string& FileName, bool Append) {
  FFileName = FileName.empty() ? ChangeExt(ExeName(), u".log") : FileName;
  if (TRef<TFileStream> File = OpenLogFile(FFileName, Append, FError)) {
    FToFile = true;
    SetStream(File.Detach(), true);
    return;
  }
  SetSizeLimit(FileLogMemoryLimit);
  SetStream(new TMemoryStream, true);
}
