#pragma once
// TFileStream: the stream over a file of the file API; the functions that open files by
// name, and the start-up installer of the file layer.
#include <cstdint>
#include <string>

#include "foundation/FileAPI.h"
#include "foundation/Stream.h"

class TFileStream : public TStream {
 public:
  // No file open.
  TFileStream() = default;
  // Opens Name at once (see OpenFile).
  TFileStream(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation);

  // Closes what is open, then opens Name; EFileOpenError (message: Name) leaves it closed.
  void OpenFile(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation);
  // A failed close raises EFileAccessError; the stream is closed either way.
  void Close();
  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }

  THandle Handle() const { return FHandle; }
  uint32_t Access() const { return FAccess; }
  uint8_t Share() const { return FShare; }
  const std::u16string& FileName() const { return FFileName; }

  int64_t GetPosition() override;
  // Any position is accepted, also beyond the end; a write there extends the file.
  void SetPosition(int64_t P) override;
  int64_t GetSize() override;
  // Ends the file at N; the position stays where it was, even beyond the new end.
  void SetSize(int64_t N) override;
  void Clear() override;
  // Copies up to Count bytes from Source; 0 when no file is open. Raises EStreamWriteError
  // when fewer bytes were written than read.
  int64_t CopyFrom(TStream* Source, int64_t Count) override;
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  void Dispose() override;

 private:
  THandle FHandle = INVALID_HANDLE_VALUE;
  uint32_t FAccess = 0;
  uint8_t FShare = 0;
  std::u16string FFileName;
};

// Name opened for reading, or null when it is no existing file.
TRef<TFileStream> OpenFileRead(const std::u16string& Name);
// Name opened for reading and writing at position 0: emptied or created when CreateAnew,
// else kept as it is (created when missing).
TRef<TFileStream> OpenFileWrite(const std::u16string& Name, bool CreateAnew);
// Writes the whole of Stream to the file Name (replacing it); failures raise.
bool SaveStreamToFile(TStream* Stream, const std::u16string& Name);
// "RES:<name>[.ext]" (prefix in any case) opens the resource <name>; any other name a file.
// Null when the resource or file does not exist.
TRef<TStream> OpenByName(const std::u16string& Name);

// Installs the file layer: the POSIX file API (unless one is installed already), the
// ReadFile and WriteFile hooks (OpenByName, OpenFileWrite) and the built-in path macros'
// registrations. Call once at start-up, before other threads run; calling again is harmless.
void InitializeFileStreams();
