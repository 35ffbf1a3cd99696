/*
 * Forwards each handle operation to the global file API and turns its failure result into an
 * exception. Apart from a failed open, the exceptions take code and text from the thread's last
 * error, so they must be built before another file call replaces it.
 */
#include "foundation/FileHandle.h"

#include "foundation/FileError.h"

THandle FileCreate(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation) {
  const THandle H = FileAPI()->CreateFile(Name, Access, Share, Creation);
  // Code 0 tells handlers that the reason is still in the thread's last error.
  if (H == INVALID_HANDLE_VALUE) throw EFileOpenError(0, Name);
  return H;
}

int64_t FileSeek(THandle Handle, int64_t Distance, uint32_t Method) {
  const int64_t P = FileAPI()->SeekHandle(Handle, Distance, Method);
  if (P == -1) throw EFileSeekError();
  return P;
}

int64_t FileGetSize(THandle Handle) {
  const int64_t N = FileAPI()->GetFileSize(Handle);
  if (N == -1) throw EFileError();
  return N;
}

void FileTruncate(THandle Handle, int64_t NewSize) {
  TFileAPI* Api = FileAPI();
  const int64_t Saved = Api->SeekHandle(Handle, 0, FILE_CURRENT);
  if (Saved == -1) throw EFileAccessError();
  // With the position at 100 and NewSize 40, the seek back still asks for 100, past the new end.
  FileTruncateAt(Handle, NewSize, Saved);
}

void FileTruncateAt(THandle Handle, int64_t EndPos, int64_t NewPos) {
  TFileAPI* Api = FileAPI();
  // SetEndOfFile cuts at the current position, so this seek must come first.
  if (Api->SeekHandle(Handle, EndPos, FILE_BEGIN) == -1) throw EFileAccessError();
  if (!Api->SetEndOfFile(Handle)) throw EFileAccessError();
  if (Api->SeekHandle(Handle, NewPos, FILE_BEGIN) == -1) throw EFileAccessError();
}

int32_t FileRead(THandle Handle, void* Buffer, int32_t Offset, int32_t Count) {
  int32_t Done = 0;
  if (!FileAPI()->ReadHandle(Handle, static_cast<char*>(Buffer) + Offset, Count, Done)) throw EFileReadError();
  return Done;
}

int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Offset, int32_t Count) {
  int32_t Done = 0;
  if (!FileAPI()->WriteHandle(Handle, static_cast<const char*>(Buffer) + Offset, Count, Done))
    throw EFileWriteError();
  return Done;
}

void FileClose(THandle Handle) {
  if (!FileAPI()->CloseHandle(Handle)) throw EFileAccessError();
}
