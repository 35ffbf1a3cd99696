#pragma once
// ZIP reading: the entries of a one-disk archive (with or without the Zip64 records), and
// their extraction, stored (0) or deflated (8), each checked against its CRC-32, into files
// below a folder or into streams the caller makes. Archives and outputs are standard stream
// buffers; by default files opened through the file API (TStdStreamAdapter over TFileStream).
// Entries whose names would leave the target folder (absolute names, ".." components, paths
// through symbolic links) are not written.
#include <cstdint>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "foundation/SystemTime.h"

// Every archive failure.
class EZipError : public Exception {
 public:
  using Exception::Exception;
};

// One entry as the archive describes it.
class TZipFileEntry {
 public:
  // Host 0, attributes 0, the current time.
  TZipFileEntry();

  // The stored name with "/" separators.
  const std::u16string& ArchiveName() const { return FArchiveName; }
  void SetArchiveName(const std::u16string& Name);
  // The stored name with "\" separators.
  const std::u16string& DiskName() const { return FDiskName; }
  void SetDiskName(const std::u16string& Name);
  // ArchiveName, or DiskName when that is empty: the name messages use.
  const std::u16string& MessageName() const { return FArchiveName.empty() ? FDiskName : FArchiveName; }

  // External attributes; for entries made on Unix (host 3) the Unix mode.
  uint32_t Attributes = 0;
  // Local time of the entry.
  TSystemTime DateTime;
  int64_t LocalHeaderPos = 0;
  // The upper byte of the version-made-by field (0 DOS, 3 Unix, 10 NTFS, 19 macOS, ...).
  uint8_t HostOS = 0;
  // Uncompressed size.
  int64_t Size = 0;

 private:
  std::u16string FArchiveName;
  std::u16string FDiskName;
};

// An entry with the central directory's values besides.
class TFullZipFileEntry : public TZipFileEntry {
 public:
  uint16_t Flags = 0;
  int64_t CompressedSize = 0;
  uint32_t Crc32 = 0;
};

// Decompresses one entry from the archive's position into the output, keeping the CRC-32
// of what it wrote. A descendant handles one compression method.
class TDeCompressor {
 public:
  using TProgressEvent = std::function<void(int64_t Position, int64_t Total)>;

  TDeCompressor(std::streambuf* Input, std::streambuf* Output, int32_t BufferSize);
  virtual ~TDeCompressor() = default;
  TDeCompressor(const TDeCompressor&) = delete;
  TDeCompressor& operator=(const TDeCompressor&) = delete;

  // Decompresses everything; a short write raises EStreamWriteError. Output beyond MaxOutput
  // is never written: it raises "Corrupt ZIP file <ArchiveName>." instead.
  virtual void Run() = 0;
  // The compression method handled.
  virtual uint16_t Method() const = 0;
  // The CRC-32 of the bytes written by Run.
  uint32_t Crc32() const { return FCrc32; }
  // The bytes written by Run.
  int64_t Written() const { return FWritten; }
  // Where Run writes (a decompressor may be made before its output exists).
  void SetOutput(std::streambuf* Output) { FOutput = Output; }

  // The most bytes Run may write (the entry's declared size); -1: no limit.
  int64_t MaxOutput = -1;
  // The archive's name in the message of output beyond MaxOutput.
  std::u16string ArchiveName;

  // Progress in steps of this percentage of the archive's size (0 counts as 1).
  int32_t ProgressStep = 1;
  // Bytes written so far and the archive's size.
  TProgressEvent OnProgress;

 protected:
  std::streambuf* FInput;
  std::streambuf* FOutput;
  uint32_t FCrc32 = 0;
  int64_t FWritten = 0;
  int32_t FBufferSize;
};

// Method 8: raw deflate data.
class TInflater : public TDeCompressor {
 public:
  using TDeCompressor::TDeCompressor;
  // Inflates until the deflate data ends; corrupt or cut data raises EZDecompressionError.
  void Run() override;
  uint16_t Method() const override { return 8; }
};

// Reads an archive's directory and extracts its entries.
class TUnZipper {
 public:
  using TStreamPtr = std::unique_ptr<std::streambuf>;

  TUnZipper();
  virtual ~TUnZipper();
  TUnZipper(const TUnZipper&) = delete;
  TUnZipper& operator=(const TUnZipper&) = delete;

  // Both names are UTF-8. Changing one while an extraction runs raises EZipError.
  const std::string& ZipFileName() const { return FZipFileName; }
  void SetZipFileName(const std::string& Name);
  const std::string& OutputFolder() const { return FOutputFolder; }
  void SetOutputFolder(const std::string& Folder);

  // The archive's comment and its entries, as the last extraction read them.
  const std::string& Comment() const { return FComment; }
  const std::vector<TFullZipFileEntry>& Entries() const { return FEntries; }
  // The archive names to extract (compared without regard to case); empty: all.
  TStringList& FileNames() { return *FFileNames; }

  int32_t BufferSize = 16384;
  int32_t ProgressStep = 1;

  // Gives the archive stream for a name; unset: the file opened for reading.
  std::function<TStreamPtr(const std::string& FileName)> OnOpenInput;
  // Sees the archive stream before it is freed; it may take it over by moving it out.
  std::function<void(TStreamPtr& Stream)> OnCloseInput;
  // A stream of the caller's for an entry; entries that get one are written to it only, with
  // no folder in front, no folders made and no date or attributes set.
  std::function<void(TStreamPtr& Stream, TFullZipFileEntry& Entry)> OnCreateStream;
  // Makes an output file; unset: the file is created (or emptied) through the file API.
  std::function<TStreamPtr(const std::string& FileName)> OnCreateFile;
  // Told before an entry's data is written.
  std::function<void(const std::string& FileName)> OnOpenFile;
  // Gets each output stream back; unset: it is freed.
  std::function<void(TStreamPtr Stream)> OnCloseOutput;
  // Progress of one entry's decompression.
  std::function<void(int64_t Position, int64_t Total)> OnProgress;
  // After each file: the compression saving in percent, negative when the data grew.
  std::function<void(int64_t Percent)> OnEntryDone;

  // Opens the archive, reads its directory and extracts every entry asked for, in directory
  // order. The archive is closed in every case; files written before an error stay.
  virtual void ExtractAll();

 protected:
  virtual void ExtractEntry(TFullZipFileEntry& Entry);
  // A decompressor for Method (only 8); any other raises EZipError. Output may be nil (then
  // set before Run): it is made before the entry's output exists.
  virtual std::unique_ptr<TDeCompressor> NewDecompressor(TFullZipFileEntry& Entry, uint16_t Method,
                                                        std::streambuf* Input, std::streambuf* Output);

 private:
  struct TEndRecords;
  bool LocateEndRecords(TEndRecords& R);
  void ReadDirectory();
  void ReadAt(int64_t Pos, void* Buffer, size_t Count);
  [[noreturn]] void Corrupt() const;
  // True when none of the parts of Rest (a name below the folder Base) that exist already is
  // a symbolic link (or another reparse point).
  bool PassesNoLink(const std::u16string& Base, const std::u16string& Rest) const;

  bool FBusy = false;
  std::string FZipFileName;
  std::string FOutputFolder;
  std::string FComment;
  std::vector<TFullZipFileEntry> FEntries;
  TRef<TStringList> FFileNames;
  std::streambuf* FArchive = nullptr;  // while extracting
  int64_t FArchiveSize = 0;
};

// The DOS attributes an entry's Unix mode stands for (archive always; hidden for a last
// name component starting with "."; system for devices, pipes and sockets; directory;
// 0x400 for a symbolic link; read-only without the owner-write bit).
uint32_t UnixModeToAttributes(uint32_t Mode, const std::u16string& ArchiveName);
// A DOS date and time as a calendar time; an invalid one raises EConvertError.
TSystemTime DosDateTimeToSystemTime(uint16_t Date, uint16_t Time);
