/*
 * Provides TStream's operations over one handle of the file API and opens files by name. A closed
 * stream holds INVALID_HANDLE_VALUE, which is what IsOpen tests. Opening goes through OpenFile,
 * while Read and Write first trim the request to the caller's buffer and then pass it to the
 * handle. InitializeFileStreams connects the by-name functions to the ReadFile and WriteFile
 * hooks, so it has to run before code that relies on those hooks.
 */
#include "foundation/FileStream.h"

#include <algorithm>
#include <vector>

#include "foundation/FileHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/PathMacros.h"
#include "foundation/ResourceStream.h"
#include "foundation/Swallowed.h"

TFileStream::TFileStream(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation) {
  OpenFile(Name, Access, Share, Creation);
}

void TFileStream::OpenFile(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation) {
  // The old file goes first, so the handle is already invalid if FileCreate raises; the fields
  // below change only after it succeeds.
  Close();
  FHandle = FileCreate(Name, Access, Share, Creation);
  FFileName = Name;
  FAccess = Access;
  FShare = static_cast<uint8_t>(Share);
}

void TFileStream::Close() {
  if (!IsOpen()) return;
  const THandle H = FHandle;
  // Invalidated before FileClose, so a later Close or Dispose cannot close the same handle twice,
  // even when this close raises.
  FHandle = INVALID_HANDLE_VALUE;
  FFileName.clear();
  FileClose(H);
}

int64_t TFileStream::GetPosition() { return FileSeek(FHandle, 0, FILE_CURRENT); }

void TFileStream::SetPosition(int64_t P) { FileSeek(FHandle, P, FILE_BEGIN); }

int64_t TFileStream::GetSize() { return FileGetSize(FHandle); }

void TFileStream::SetSize(int64_t N) { FileTruncate(FHandle, N); }

void TFileStream::Clear() {
  if (IsOpen()) FileTruncateAt(FHandle, 0, 0);
}

int64_t TFileStream::CopyFrom(TStream* Source, int64_t Count) {
  if (!IsOpen()) return 0;
  constexpr int64_t OneMiB = 1048576;
  const int64_t S = Source->GetSize();
  // A negative size counts as unknown and gets a buffer of 1 MiB + 1 byte. Otherwise the buffer is
  // 32 KiB for up to 1 MiB, the exact amount up to 8 MiB, and 8 MiB beyond: 20 MiB takes passes of
  // 8, 8 and 4 MiB when each read is full.
  const int64_t Planned = S < 0 ? OneMiB + 1 : std::min(Count, S - Source->GetPosition());
  const size_t BufSize = Planned > OneMiB ? static_cast<size_t>(std::min<int64_t>(Planned, 8 * OneMiB)) : 32768;
  std::vector<uint8_t> Buf(BufSize);
  const int32_t High = static_cast<int32_t>(BufSize - 1);
  int64_t Total = 0;
  while (Count > 0) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(BufSize), Count));
    const int32_t Got = Source->Read(Buf.data(), High, 0, Want);
    if (Got <= 0) break;
    if (Write(Buf.data(), High, 0, Got) != Got) throw EStreamWriteError();
    Total += Got;
    Count -= Got;
  }
  return Total;
}

int32_t TFileStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  // The transfer stays inside the caller's buffer, as for the memory streams.
  if (Offset < 0) Offset = 0;
  // High is the last valid index, so Offset equal to High still leaves one byte, and an empty
  // buffer (High = -1) transfers nothing.
  if (Offset > High || Count <= 0) return 0;
  return FileRead(FHandle, Buffer, Offset, CountInBuffer(Count, High, Offset));
}

int32_t TFileStream::Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (Offset > High || Count <= 0) return 0;
  return FileWrite(FHandle, Buffer, Offset, CountInBuffer(Count, High, Offset));
}

void TFileStream::Dispose() {
  try {
    // A close error is reported instead of raised, so that the base class's Dispose still runs.
    Close();
  } catch (...) {
    ReportSwallowedException("TFileStream.Dispose");
  }
  TStream::Dispose();
}

TRef<TFileStream> OpenFileRead(const std::u16string& Name) {
  // A folder gives null too; a file that exists but cannot be opened raises from the constructor.
  if (!FileExists(Name)) return nullptr;
  return MakeRef<TFileStream>(Name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TRef<TFileStream> OpenFileWrite(const std::u16string& Name, bool CreateAnew) {
  return MakeRef<TFileStream>(Name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              CreateAnew ? CREATE_ALWAYS : OPEN_ALWAYS);
}

bool SaveStreamToFile(TStream* Stream, const std::u16string& Name) {
  auto F = MakeRef<TFileStream>(Name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  F->LoadFromStream(Stream);
  // Closed here so that an error the system reports only at close is raised too.
  F->Close();
  return true;
}

TRef<TStream> OpenByName(const std::u16string& Name) {
  if (IsResourceName(Name)) return LoadResourceStream(ResourceNameOf(Name));
  return OpenFileRead(Name);
}

namespace {
TRef<TStream> ReadFileByName(const std::u16string& Name) { return OpenByName(Name); }
TRef<TStream> WriteFileByName(const std::u16string& Name, bool CreateAnew) { return OpenFileWrite(Name, CreateAnew); }
}  // namespace

void InitializeFileStreams() {
  if (!FileAPIInstalled()) SetFileAPI(MakeRef<TFileAPI>());
  ReadFileHook = ReadFileByName;
  WriteFileHook = WriteFileByName;
  RegisterBuiltInPathMacros();
}
