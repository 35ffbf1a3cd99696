/*
 * Reads a ZIP archive through its central directory and writes its entries out. ExtractAll opens
 * and measures the archive, ReadDirectory finds the end records and fills FEntries, and
 * ExtractEntry reads each chosen entry's local header, copies or inflates the data and compares
 * the CRC-32 before the file's date and attributes are set. These steps share FArchive and
 * FArchiveSize, which ExtractAll sets first, so they depend on being called from there. Header
 * reads go through ReadAt, which keeps them inside the archive.
 */
#include "foundation/Zipper.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/DateText.h"
#include "foundation/FileAPI.h"
#include "foundation/FileError.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/StdStreamAdapter.h"
#include "foundation/StringUtils.h"
#include "foundation/TextConv.h"
#include "foundation/Unaligned.h"
#include "foundation/ZLib.h"

namespace {

enum TZipMessage {
  zmCorrupt,
  zmUnsupportedMethod,
  zmOffsetTooLarge,
  zmTooManyEntries,
  zmEncrypted,
  zmPatchSet,
  zmBadCrc,
  zmBusy,
  zmSplit,
};
// Indexed by TZipMessage, so both lists must keep the same order: zmCorrupt is 0 and picks the
// first text.
constexpr const char16_t* ZipMessages[] = {
    u"Corrupt ZIP file %1.",
    u"Unsupported compression format %1",
    u"Position/offset %1 is larger than maximum supported %2.",
    u"Encountered %1 file entries; maximum supported is %2.",
    u"Cannot unzip item \"%1\" : encryption is not supported.",
    u"Cannot unzip item \"%1\" : Patch sets are not supported.",
    u"Invalid CRC checksum while unzipping %1.",
    u"Changing output file name is not allowed while (un)zipping.",
    u"A central directory split over multiple disks is unsupported.",
};

[[noreturn]] void RaiseZip(TZipMessage M, const std::vector<std::u16string>& Args = {}) {
  throw EZipError(FormatPlaceholders(ZipMessages[M], Args));
}

std::u16string UnsignedText(uint64_t V) { return FromUtf8(std::to_string(V)); }

// Offsets are kept as signed 64-bit values.
int64_t CheckedOffset(uint64_t V) {
  // Tested while still unsigned: a value of 2^63 or more would turn negative in the cast below.
  if (V > static_cast<uint64_t>(MaxInt64)) RaiseZip(zmOffsetTooLarge, {UnsignedText(V), IntToStr(MaxInt64)});
  return static_cast<int64_t>(V);
}

constexpr uint32_t EndSig = 0x06054B50;
constexpr uint32_t Zip64LocatorSig = 0x07064B50;
constexpr uint32_t Zip64EndSig = 0x06064B50;
constexpr uint32_t CentralSig = 0x02014B50;
constexpr int32_t EndSize = 22;
// More than the longest possible end record, 22 + 65535 = 65557 bytes, since the comment's length
// is a 16-bit field.
constexpr int32_t EndSearchSize = 65686;
constexpr int32_t CentralSize = 46;
constexpr int32_t LocalSize = 30;
// A 32-bit size or offset holding this value has its real value in the Zip64 block.
constexpr uint32_t Overflow32 = 0xFFFFFFFF;

constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDataDescriptor = 0x0008;
constexpr uint16_t FlagPatchData = 0x0020;

constexpr uint32_t AttrReadOnly = 0x01;
constexpr uint32_t AttrHidden = 0x02;
constexpr uint32_t AttrSystem = 0x04;
constexpr uint32_t AttrDirectory = 0x10;
constexpr uint32_t AttrArchive = 0x20;
constexpr uint32_t AttrReparsePoint = 0x400;

constexpr uint8_t HostDos = 0, HostUnix = 3, HostHpfs = 6, HostNtfs = 10, HostVfat = 14, HostMac = 19;

// One value of the Zip64 extra block: present only where the header's field overflowed.
struct TZip64Field {
  // Holds the header's own value on entry and is overwritten only when the block supplies a
  // replacement.
  uint64_t* Value;
  bool Present;
};

// Reads the Zip64 extended information block (header ID 1) of an extra field. Its fields
// come in a fixed order, each only when present; the block's own size bounds the reading.
void ReadZip64Block(const std::string& Extra, std::initializer_list<TZip64Field> Fields) {
  size_t P = 0;
  while (P + 4 <= Extra.size()) {
    const uint16_t Id = PeekWord(Extra.data(), P);
    const size_t Size = PeekWord(Extra.data(), P + 2);
    const size_t Data = P + 4;
    // A block claiming more bytes than the extra field has left ends the search, and the header's
    // values stay as they are.
    if (Data + Size > Extra.size()) return;
    if (Id == 1) {
      size_t Q = 0;
      for (const auto& F : Fields) {
        // A field that did not overflow takes no room in the block, so Q stays put: when only the
        // offset overflowed, it is read from the block's first 8 bytes.
        if (!F.Present) continue;
        if (Q + 8 > Size) break;
        *F.Value = static_cast<uint64_t>(PeekInt64(Extra.data(), Data + Q));
        Q += 8;
      }
      return;
    }
    P = Data + Size;
  }
}

// A name that would leave the folder it is extracted to: absolute (a leading separator or a
// drive) or with a ".." component. Name has "/" separators.
bool LeavesFolder(const std::u16string& Name) {
  if (!Name.empty() && Name[0] == u'/') return true;
  if (Name.size() >= 2 && Name[1] == u':') return true;
  size_t Start = 0;
  while (Start <= Name.size()) {
    size_t End = Name.find(u'/', Start);
    if (End == std::u16string::npos) End = Name.size();
    // Whole components are compared, so "a/../b" is refused while "a/..b" passes.
    if (Name.compare(Start, End - Start, u"..") == 0) return true;
    Start = End + 1;
  }
  return false;
}

// Nonzero DOS or Unix attributes decide alone, whatever the name looks like; in other cases a
// trailing "/" marks a folder. ReadDirectory has already shifted Unix modes down by 16 bits, so
// 0x41ED & 0xF000 gives 0x4000, a folder.
bool IsFolderEntry(const TZipFileEntry& E) {
  if (E.Attributes != 0 && E.HostOS == HostDos) return (E.Attributes & AttrDirectory) != 0;
  if (E.Attributes != 0 && E.HostOS == HostUnix) return (E.Attributes & 0xF000) == 0x4000;
  return !E.ArchiveName().empty() && E.ArchiveName().back() == u'/';
}

// Copies Count stored bytes, keeping their CRC-32.
uint32_t CopyStored(std::streambuf& In, std::streambuf& Out, int64_t Count, int32_t BufferSize, const std::u16string& Name) {
  // At least one byte: with an empty buffer N would be 0, Count would not shrink and the loop
  // would not end.
  std::vector<char> Buf(static_cast<size_t>(std::max(BufferSize, 1)));
  uLong Crc = crc32_z(0, nullptr, 0);
  while (Count > 0) {
    const std::streamsize N = static_cast<std::streamsize>(std::min<int64_t>(Count, static_cast<int64_t>(Buf.size())));
    if (In.sgetn(Buf.data(), N) != N) RaiseZip(zmCorrupt, {Name});
    Crc = crc32_z(Crc, reinterpret_cast<const Bytef*>(Buf.data()), static_cast<size_t>(N));
    if (Out.sputn(Buf.data(), N) != N) throw EStreamWriteError();
    Count -= N;
  }
  return static_cast<uint32_t>(Crc);
}

// (Size - Compressed) * 100 / Size without overflow; 0 for an empty entry.
int64_t SavingPercent(int64_t Size, int64_t Compressed) {
  if (Size <= 0) return 0;
  // Data that grew gives a negative figure: Size 100 and Compressed 120 give -20. The clamp
  // matters for a tiny Size with a huge Compressed, where the quotient itself no longer fits 64
  // bits.
  const __int128 P = (static_cast<__int128>(Size) - Compressed) * 100 / Size;
  return static_cast<int64_t>(std::clamp<__int128>(P, -MaxInt64, MaxInt64));
}

TUnZipper::TStreamPtr OpenFileStream(const std::string& FileName, uint32_t Access, uint32_t Share, uint32_t Creation) {
  return std::make_unique<TStdStreamAdapter>(MakeRef<TFileStream>(FromUtf8(FileName), Access, Share, Creation));
}

}  // namespace

// Date packs the year since 1980 into 7 bits, the month into 4 and the day into 5. Time packs the
// hour into 5 bits, the minute into 6 and the seconds, halved, into 5: 0x6C3D is hour 13, minute
// 33 and 29 * 2 = 58 seconds.
TSystemTime DosDateTimeToSystemTime(uint16_t Date, uint16_t Time) {
  TSystemTime T;
  T.Year = static_cast<uint16_t>((Date >> 9) + 1980);
  // A zero month or day counts as 1, so an entry with an all-zero date word still converts instead
  // of raising.
  T.Month = std::max<uint16_t>((Date >> 5) & 15, 1);
  T.Day = std::max<uint16_t>(Date & 31, 1);
  T.Hour = Time >> 11;
  T.Minute = (Time >> 5) & 63;
  T.Second = static_cast<uint16_t>((Time & 31) * 2);
  if (T.Month > 12 || T.Day > DaysInMonth(T.Year, T.Month))
    throw EConvertError(IntToStr(T.Year) + u"-" + IntToStr(T.Month) + u"-" + IntToStr(T.Day) +
                        u" is not a valid date specification");
  // The packed fields can hold more than a clock shows: stored seconds of 30 and 31 double to 60
  // and 62 and raise here.
  if (T.Hour > 23 || T.Minute > 59 || T.Second > 59)
    throw EConvertError(IntToStr(T.Hour) + u":" + IntToStr(T.Minute) + u":" + IntToStr(T.Second) + u".0" +
                        u" is not a valid time specification");
  T.DayOfWeek = static_cast<uint16_t>(DayOfWeek(T));
  return T;
}

uint32_t UnixModeToAttributes(uint32_t Mode, const std::u16string& ArchiveName) {
  uint32_t A = AttrArchive;
  std::u16string_view Last = ArchiveName;
  // A folder's trailing "/" goes first, so that "a/.b/" still yields ".b" as its last component
  // and counts as hidden.
  if (!Last.empty() && Last.back() == u'/') Last.remove_suffix(1);
  if (const size_t Slash = Last.rfind(u'/'); Slash != std::u16string_view::npos) Last.remove_prefix(Slash + 1);
  if (!Last.empty() && Last[0] == u'.' && Last != u"." && Last != u"..") A |= AttrHidden;
  // The top four bits of the mode are the file type. Pipes, character and block devices and
  // sockets become system files, 0x4000 is a folder and 0xA000 a symbolic link.
  switch (Mode & 0xF000) {
    case 0x1000:
    case 0x2000:
    case 0x6000:
    case 0xC000:
      A |= AttrSystem;
      break;
    case 0x4000:
      A |= AttrDirectory;
      break;
    case 0xA000:
      A |= AttrReparsePoint;
      break;
  }
  // 0x80 is the owner's write permission: mode 0x81A4 (octal 644) has it, while 0x8124 (octal 444)
  // lacks it and becomes read-only.
  if (!(Mode & 0x80)) A |= AttrReadOnly;
  return A;
}

TZipFileEntry::TZipFileEntry() { LocalTimeNow(DateTime); }

void TZipFileEntry::SetArchiveName(const std::u16string& Name) {
  std::u16string N = Name;
  // LeavesFolder and PassesNoLink split names at "/" only, so they rely on this conversion: "..\x"
  // is stored as "../x" and its ".." is recognized.
  std::replace(N.begin(), N.end(), u'\\', u'/');
  if (N != FArchiveName) FArchiveName = std::move(N);
}

void TZipFileEntry::SetDiskName(const std::u16string& Name) {
  std::u16string N = Name;
  std::replace(N.begin(), N.end(), u'/', u'\\');
  if (N != FDiskName) FDiskName = std::move(N);
}

TDeCompressor::TDeCompressor(std::streambuf* Input, std::streambuf* Output, int32_t BufferSize)
    : FInput(Input), FOutput(Output), FBufferSize(std::max(BufferSize, 1024)) {}

void TInflater::Run() {
  const std::streamoff Here = FInput->pubseekoff(0, std::ios::cur, std::ios::in);
  const int64_t Total = FInput->pubseekoff(0, std::ios::end, std::ios::in);
  // Measuring moved the input to its end; the caller had already placed it at the entry's data, so
  // that position must be restored before reading.
  FInput->pubseekpos(Here, std::ios::in);
  // ProgressStep is a percentage of Total: with 20000 bytes and a step of 5, reports come at least
  // 1000 bytes apart. The outer maximum keeps the distance above zero for very small inputs.
  const int64_t Step = std::max<int64_t>(std::llround(double(Total) * std::max(ProgressStep, 1) / 100.0), 1);
  if (OnProgress) OnProgress(0, Total);

  std::vector<char> In(static_cast<size_t>(FBufferSize)), Out(static_cast<size_t>(FBufferSize));
  z_stream Z{};
  // Negative window bits make zlib expect raw deflate data without a header or checksum, which is
  // how ZIP stores it; the CRC is therefore computed here.
  ZCheck(inflateInit2(&Z, -MAX_WBITS));
  // The inflater's memory goes however the loop ends.
  struct TInflateEnd {
    z_stream& Z;
    ~TInflateEnd() { inflateEnd(&Z); }
  } End{Z};
  uLong Crc = crc32_z(0, nullptr, 0);
  int64_t Written = 0, NextMark = Step;
  int R = Z_OK;
  while (R != Z_STREAM_END) {
    if (Z.avail_in == 0) {
      Z.next_in = reinterpret_cast<Bytef*>(In.data());
      // This may read past the entry into whatever follows it. The loop ends at the deflate end
      // mark, and the surplus is dropped because ExtractEntry seeks again for each entry.
      Z.avail_in = static_cast<uInt>(std::max<std::streamsize>(FInput->sgetn(In.data(), FBufferSize), 0));
    }
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = static_cast<uInt>(FBufferSize);
    // With no input left before the data's end zlib reports "buffer error".
    R = ZCheck(inflate(&Z, Z_NO_FLUSH));
    std::streamsize N = FBufferSize - static_cast<std::streamsize>(Z.avail_out);
    // Output past the declared size: what fits is written, then the entry is corrupt.
    const bool TooMuch = MaxOutput >= 0 && N > MaxOutput - Written;
    // With MaxOutput 100, Written 90 and 50 new bytes, only 10 more are written before the entry
    // is refused.
    if (TooMuch) N = static_cast<std::streamsize>(MaxOutput - Written);
    Crc = crc32_z(Crc, reinterpret_cast<const Bytef*>(Out.data()), static_cast<size_t>(N));
    if (FOutput->sputn(Out.data(), N) != N) throw EStreamWriteError();
    Written += N;
    FWritten = Written;
    if (TooMuch) RaiseZip(zmCorrupt, {ArchiveName});
    if (Written >= NextMark) {
      if (OnProgress) OnProgress(Written, Total);
      // Counted from what has been written, not from the old mark, so a block that crosses several
      // marks causes one report: a step of 100 and 1024 bytes written put the next mark at 1124.
      NextMark = Written + Step;
    }
  }
  if (OnProgress) OnProgress(Total, Total);
  FCrc32 = static_cast<uint32_t>(Crc);
}

struct TUnZipper::TEndRecords {
  // Stays -1 until an end record is found, which LocateEndRecords tests after its search.
  int64_t EndPos = -1;
  uint16_t DiskEntries = 0;
  uint16_t TotalEntries = 0;
  uint32_t DirOffset = 0;
  bool Zip64 = false;
  uint64_t Zip64DiskEntries = 0;
  uint64_t Zip64TotalEntries = 0;
  uint64_t Zip64DirOffset = 0;
};

TUnZipper::TUnZipper() : FFileNames(MakeRef<TStringList>()) {
  // Lets ExtractAll match the requested names to entries without regard to case.
  FFileNames->SetIgnoreCase(true);
  FFileNames->SetSorted(true);
}

TUnZipper::~TUnZipper() = default;

void TUnZipper::SetZipFileName(const std::string& Name) {
  // The name must not change while ExtractAll runs, for instance from one of its callbacks,
  // because error messages are still built from it.
  if (FBusy) RaiseZip(zmBusy);
  FZipFileName = Name;
}

void TUnZipper::SetOutputFolder(const std::string& Folder) {
  if (FBusy) RaiseZip(zmBusy);
  FOutputFolder = Folder;
}

// Does not return, so callers need no exit path of their own after it.
void TUnZipper::Corrupt() const { RaiseZip(zmCorrupt, {FromUtf8(FZipFileName)}); }

// Count is compared with the room left after Pos instead of adding the two, so a huge position
// cannot overflow the test. A short read is reported like a range outside the archive.
void TUnZipper::ReadAt(int64_t Pos, void* Buffer, size_t Count) {
  // Nothing is read, or allocated by the caller, beyond what the archive holds.
  if (Pos < 0 || Pos > FArchiveSize || static_cast<int64_t>(Count) > FArchiveSize - Pos) Corrupt();
  if (Count == 0) return;
  if (FArchive->pubseekpos(Pos, std::ios::in) != std::streampos(Pos)) Corrupt();
  if (FArchive->sgetn(static_cast<char*>(Buffer), static_cast<std::streamsize>(Count)) !=
      static_cast<std::streamsize>(Count))
    Corrupt();
}

bool TUnZipper::LocateEndRecords(TEndRecords& R) {
  FComment.clear();
  R = TEndRecords();
  if (FArchiveSize < EndSize) return false;
  uint8_t End[EndSize];
  ReadAt(FArchiveSize - EndSize, End, EndSize);
  // Without a comment the end record is exactly the last 22 bytes, which spares the search below.
  if (PeekUInt32(End) == EndSig && PeekWord(End, 20) == 0) {
    R.EndPos = FArchiveSize - EndSize;
  } else {
    // Behind a comment: the last signature whose comment reaches exactly to the end.
    const int64_t N = std::min<int64_t>(FArchiveSize, EndSearchSize);
    std::vector<uint8_t> Tail(static_cast<size_t>(N));
    ReadAt(FArchiveSize - N, Tail.data(), Tail.size());
    for (int64_t I = N - EndSize; I >= 0; --I) {
      // In a tail of 100 bytes, a signature at 70 counts only with a comment length of 8, as 70 +
      // 22 + 8 = 100. This rejects signature bytes that merely occur inside other data.
      if (PeekUInt32(Tail.data(), I) == EndSig && I + EndSize + PeekWord(Tail.data(), I + 20) == N) {
        R.EndPos = FArchiveSize - N + I;
        FComment.assign(reinterpret_cast<const char*>(Tail.data()) + I + EndSize, static_cast<size_t>(N - I - EndSize));
        // The fields below are read from End, whichever way the record was found.
        std::memcpy(End, Tail.data() + I, EndSize);
        break;
      }
    }
    if (R.EndPos < 0) return false;
  }
  // An archive of nothing but an end record is not taken for one.
  if (R.EndPos == 0) return false;
  R.DiskEntries = PeekWord(End, 8);
  R.TotalEntries = PeekWord(End, 10);
  R.DirOffset = PeekUInt32(End, 16);
  // Too little room before the end record for the 20-byte Zip64 locator, so this is a plain
  // archive.
  if (R.EndPos < 20) return true;
  uint8_t Locator[20];
  ReadAt(R.EndPos - 20, Locator, sizeof Locator);
  if (PeekUInt32(Locator) != Zip64LocatorSig) return true;
  const int64_t At = CheckedOffset(static_cast<uint64_t>(PeekInt64(Locator, 8)));
  uint8_t Record[56];
  // Also refuses archives shorter than the 56-byte record, where the right side is negative.
  if (At > FArchiveSize - static_cast<int64_t>(sizeof Record)) return false;
  ReadAt(At, Record, sizeof Record);
  if (PeekUInt32(Record) != Zip64EndSig) return false;
  R.Zip64 = true;
  R.Zip64DiskEntries = static_cast<uint64_t>(PeekInt64(Record, 24));
  R.Zip64TotalEntries = static_cast<uint64_t>(PeekInt64(Record, 32));
  R.Zip64DirOffset = static_cast<uint64_t>(PeekInt64(Record, 48));
  return true;
}

void TUnZipper::ReadDirectory() {
  TEndRecords R;
  if (!LocateEndRecords(R)) Corrupt();
  // A zero Zip64 offset falls back to the 32-bit one; the entry count below is chosen in the same
  // way.
  const int64_t DirStart = R.Zip64 && R.Zip64DirOffset != 0 ? CheckedOffset(R.Zip64DirOffset) : R.DirOffset;
  uint64_t Count;
  if (R.Zip64 && R.Zip64DiskEntries != 0) {
    Count = R.Zip64DiskEntries;
    if (Count != R.Zip64TotalEntries) RaiseZip(zmSplit);
  } else {
    Count = R.DiskEntries;
    if (R.DiskEntries != R.TotalEntries) RaiseZip(zmSplit);
  }
  if (Count > static_cast<uint64_t>(MaxInt32)) RaiseZip(zmTooManyEntries, {UnsignedText(Count), IntToStr(MaxInt32)});
  // Every entry takes at least its fixed header: a count the archive cannot hold is corrupt.
  if (DirStart > FArchiveSize || Count > static_cast<uint64_t>((FArchiveSize - DirStart) / CentralSize)) Corrupt();

  FEntries.clear();
  // The count has just been held against the room for 46-byte headers, so this allocation stays in
  // proportion to the archive's size.
  FEntries.reserve(static_cast<size_t>(Count));
  int64_t Pos = DirStart;
  uint8_t H[CentralSize];
  std::string Name, Extra;
  for (uint64_t I = 0; I < Count; ++I) {
    ReadAt(Pos, H, CentralSize);
    if (PeekUInt32(H) != CentralSig) Corrupt();
    const uint16_t NameLen = PeekWord(H, 28), ExtraLen = PeekWord(H, 30), CommentLen = PeekWord(H, 32);
    Name.resize(NameLen);
    Extra.resize(ExtraLen);
    ReadAt(Pos + CentralSize, Name.data(), NameLen);
    ReadAt(Pos + CentralSize + NameLen, Extra.data(), ExtraLen);

    TFullZipFileEntry& E = FEntries.emplace_back();
    E.Flags = PeekWord(H, 8);
    E.Crc32 = PeekUInt32(H, 16);
    uint64_t CSize = PeekUInt32(H, 20), USize = PeekUInt32(H, 24), Offset = PeekUInt32(H, 42);
    E.HostOS = static_cast<uint8_t>(PeekWord(H, 4) >> 8);
    E.Attributes = PeekUInt32(H, 38);
    // Unix archivers keep the file mode in the upper half: 0x81A40000 becomes 0x81A4.
    if (E.HostOS == HostUnix) E.Attributes >>= 16;
    const std::u16string U = FromUtf8(Name);
    E.SetArchiveName(U);
    E.SetDiskName(U);
    E.DateTime = DosDateTimeToSystemTime(PeekWord(H, 14), PeekWord(H, 12));
    // The order is fixed by the Zip64 format: uncompressed size, compressed size, header offset.
    // Swapping the arguments would assign the values wrongly.
    ReadZip64Block(Extra, {{&USize, USize == Overflow32}, {&CSize, CSize == Overflow32}, {&Offset, Offset == Overflow32}});
    E.Size = CheckedOffset(USize);
    E.CompressedSize = CheckedOffset(CSize);
    E.LocalHeaderPos = CheckedOffset(Offset);
    // The entry's comment is skipped unread; the next ReadAt checks that the new position still
    // lies in the archive.
    Pos += CentralSize + NameLen + ExtraLen + CommentLen;
  }
}

// Checks each existing component of Rest below Base, the last one included, so a link already
// standing at the file's own place is refused too. Base itself is not examined and may be a link.
bool TUnZipper::PassesNoLink(const std::u16string& Base, const std::u16string& Rest) const {
  TFileAPI* Api = FileAPI();
  std::u16string Path = Base;
  size_t Start = 0;
  while (Start < Rest.size()) {
    size_t End = Rest.find(u'/', Start);
    if (End == std::u16string::npos) End = Rest.size();
    // Doubled or trailing slashes give empty components, which are passed over.
    if (End > Start) {
      Path = Path.empty() ? Rest.substr(Start, End - Start) : JoinPath(Path, std::u16string_view(Rest).substr(Start, End - Start));
      const uint32_t A = Api->GetFileAttributes(Path);
      // What does not exist yet is made by the extraction itself, as a plain folder or file.
      if (A == INVALID_FILE_ATTRIBUTES) return true;
      if (A & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    }
    Start = End + 1;
  }
  return true;
}

void TUnZipper::ExtractEntry(TFullZipFileEntry& Entry) {
  uint8_t H[LocalSize];
  ReadAt(Entry.LocalHeaderPos, H, LocalSize);
  const uint16_t NameLen = PeekWord(H, 26), ExtraLen = PeekWord(H, 28);
  std::string Name(NameLen, '\0'), Extra(ExtraLen, '\0');
  ReadAt(Entry.LocalHeaderPos + LocalSize, Name.data(), NameLen);
  ReadAt(Entry.LocalHeaderPos + LocalSize + NameLen, Extra.data(), ExtraLen);
  const int64_t DataStart = Entry.LocalHeaderPos + LocalSize + NameLen + ExtraLen;

  Entry.Flags = PeekWord(H, 6);
  const uint16_t Method = PeekWord(H, 8);
  // A zero here, usual when the CRC follows the data in a descriptor, keeps the directory's value.
  if (const uint32_t Crc = PeekUInt32(H, 14); Crc != 0) Entry.Crc32 = Crc;
  uint64_t CSize = PeekUInt32(H, 18), USize = PeekUInt32(H, 22);
  // A local block holds both sizes when either overflowed.
  const bool Both = USize == Overflow32 || CSize == Overflow32;
  ReadZip64Block(Extra, {{&USize, Both}, {&CSize, Both}});
  const std::u16string U = FromUtf8(Name);
  // From here on the local header's name counts: the tests below and the output path use it.
  Entry.SetArchiveName(U);
  Entry.SetDiskName(U);
  // Sizes left to a data descriptor after the data are the directory's.
  const bool Deferred = (Entry.Flags & FlagDataDescriptor) != 0;
  Entry.Size = Deferred && USize == 0 ? Entry.Size : CheckedOffset(USize);
  const int64_t LocalCompressed = CheckedOffset(CSize);
  const int64_t Compressed = Deferred && LocalCompressed == 0 ? Entry.CompressedSize : LocalCompressed;
  Entry.DateTime = DosDateTimeToSystemTime(PeekWord(H, 12), PeekWord(H, 10));

  if (Entry.Flags & FlagEncrypted) RaiseZip(zmEncrypted, {Entry.MessageName()});
  if (Entry.Flags & FlagPatchData) RaiseZip(zmPatchSet, {Entry.MessageName()});
  // Everything that can be judged before the output exists is, so that a refused entry
  // leaves no file behind: the method, and the data range within the archive.
  std::unique_ptr<TDeCompressor> D;
  // The output is not open yet, so none is passed; SetOutput supplies it before Run.
  if (Method != 0) D = NewDecompressor(Entry, Method, FArchive, nullptr);
  if (DataStart > FArchiveSize || Compressed > FArchiveSize - DataStart) Corrupt();
  // Stored data is its own size.
  if (Method == 0 && Compressed != Entry.Size) Corrupt();

  // Names that would land outside the target folder are not written: absolute names, ".."
  // components, and (for files and folders made here) paths through symbolic links.
  const std::u16string& Relative = Entry.ArchiveName();
  // Such an entry is skipped without an error, and extraction goes on with the next one.
  if (LeavesFolder(Relative)) return;
  // With OnCreateStream set the output folder is left out, so the callback's fallback file is made
  // under the entry's relative name.
  const std::u16string Folder = OnCreateStream ? std::u16string() : FromUtf8(FOutputFolder);
  const std::u16string OutName = Folder.empty() ? Relative : JoinPath(Folder, Relative);
  const std::string OutName8 = ToUtf8(OutName);

  if (IsFolderEntry(Entry)) {
    // Folder entries end here: they get neither a date nor attributes, and with OnCreateStream set
    // they are not created.
    if (!OnCreateStream && PassesNoLink(Folder, Relative)) ForceDirs(OutName);
    return;
  }

  TStreamPtr Output;
  // Set when the caller supplied the stream; the date and attributes are then left alone, as no
  // file was made here.
  bool Callers = false;
  if (OnCreateStream) {
    OnCreateStream(Output, Entry);
    Callers = Output != nullptr;
  }
  if (!Output) {
    if (!PassesNoLink(Folder, Relative)) return;
    const std::u16string Parent = ExtractParentPath(OutName, false);
    // An archive may lack entries for its folders or list them after their files, so the parent is
    // made on demand.
    if (!Parent.empty()) ForceDirs(Parent);
    Output = OnCreateFile ? OnCreateFile(OutName8)
                          : OpenFileStream(OutName8, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (!Output) throw EFileOpenError(0, OutName);
  }
  if (OnOpenFile) OnOpenFile(OutName8);

  // Runs on success and on failure. OnCloseOutput gets the stream first, and whatever it leaves in
  // Output is released.
  auto CloseOutput = [&] {
    if (!Output) return;
    if (OnCloseOutput) OnCloseOutput(std::move(Output));
    Output.reset();
  };
  try {
    uint32_t Crc;
    if (Method == 0) {
      FArchive->pubseekpos(DataStart, std::ios::in);
      Crc = CopyStored(*FArchive, *Output, Compressed, BufferSize, FromUtf8(FZipFileName));
    } else {
      FArchive->pubseekpos(DataStart, std::ios::in);
      D->SetOutput(Output.get());
      D->MaxOutput = Entry.Size;
      D->ArchiveName = FromUtf8(FZipFileName);
      D->Run();
      // Data that ends before the declared size is as damaged as data that goes past it.
      if (D->Written() != Entry.Size) Corrupt();
      Crc = D->Crc32();
    }
    // The sum is known only after all data has been written, so the output already holds the data
    // when this raises.
    if (Crc != Entry.Crc32) RaiseZip(zmBadCrc, {Entry.MessageName()});
  } catch (...) {
    CloseOutput();
    throw;
  }
  // The file is closed before its date is set, since data flushed on closing would renew the
  // modification time.
  CloseOutput();
  if (OnEntryDone) OnEntryDone(SavingPercent(Entry.Size, Compressed));

  if (Callers) return;
  TFileAPI* Api = FileAPI();
  Api->SetFileWriteTime(OutName, LocalTimeToUnixNanos(Entry.DateTime));
  if (Entry.Attributes == 0) return;
  // DOS-style hosts already store attributes in the form needed, while Unix modes are translated.
  // Hosts not listed leave the file's attributes as created.
  switch (Entry.HostOS) {
    case HostDos:
    case HostHpfs:
    case HostNtfs:
    case HostVfat:
      Api->SetFileAttributes(OutName, Entry.Attributes);
      break;
    case HostUnix:
    case HostMac:
      Api->SetFileAttributes(OutName, UnixModeToAttributes(Entry.Attributes, Entry.ArchiveName()));
      break;
  }
}

std::unique_ptr<TDeCompressor> TUnZipper::NewDecompressor(TFullZipFileEntry&, uint16_t Method, std::streambuf* Input,
                                                         std::streambuf* Output) {
  // Method 8 is deflate. ExtractEntry copies stored data (method 0) itself and does not ask for a
  // decompressor.
  if (Method != 8) RaiseZip(zmUnsupportedMethod, {IntToStr(Method)});
  auto D = std::make_unique<TInflater>(Input, Output, BufferSize);
  D->ProgressStep = ProgressStep;
  D->OnProgress = OnProgress;
  return D;
}

void TUnZipper::ExtractAll() {
  FBusy = true;
  TStreamPtr Archive;
  // FArchive is cleared first so that it does not outlive the stream, and FBusy last so that the
  // name setters still refuse changes made from OnCloseInput.
  auto Finish = [&] {
    FArchive = nullptr;
    if (OnCloseInput && Archive) OnCloseInput(Archive);
    Archive.reset();
    FBusy = false;
  };
  try {
    Archive = OnOpenInput ? OnOpenInput(FZipFileName)
                          : OpenFileStream(FZipFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!Archive) throw EFileOpenError(0, FromUtf8(FZipFileName));
    FArchive = Archive.get();
    // The end position is the size; a stream that cannot seek gives -1, which the next line
    // reports as corrupt.
    FArchiveSize = FArchive->pubseekoff(0, std::ios::end, std::ios::in);
    if (FArchiveSize < 0) Corrupt();
    // The whole directory is read before the first entry is extracted, so a damaged one raises
    // before any output exists.
    ReadDirectory();
    // An empty name list selects every entry. The first entry that raises ends the run, and files
    // already extracted stay.
    for (auto& E : FEntries)
      if (FFileNames->GetCount() == 0 || FFileNames->IndexOf(E.ArchiveName()) >= 0) ExtractEntry(E);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}
