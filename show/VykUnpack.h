#pragma once
// The packed show container: one file holding every file of a show, either on its own or
// appended to a copy of the player. TVykUnpack finds the ".dne" trailer, inflates and parses
// the directory (a tree document, one section per entry), checks the recorded directory
// position and opens single entries as read streams. Only reads; nothing here writes a show.
//
// Layout (little-endian): entry data anywhere in the show region; the directory (raw
// deflate) from the directory position up to the 8-byte directory-position field at show
// end - 12 (relative to the show start); ".dne" at show end - 4; for an appended show the
// 8-byte length L of the show region follows the trailer (show start = show end - L).
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/BufferStream.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"

// The error texts of an opening that failed.
inline constexpr std::u16string_view ShowFileNotFoundText = u"Slideshow File not Found";
inline constexpr std::u16string_view ShowFileModifiedText = u"Slide-show File Modified";
inline constexpr std::u16string_view ShowFileDamagedText = u"Slide-show File Damaged";

// Entry pack methods (any other number: stored as is).
enum : int32_t { pmStored = 0, pmDeflate = 1, pmCipher = 2 };

// The largest directory text and the largest inflated entry the container makes in memory;
// anything larger is refused with a stream error (and a line in the log). An entry is
// inflated into a memory stream, so its cap stays below that stream's own limit.
inline constexpr int64_t MaxShowDirectorySize = int64_t{64} << 20;
inline constexpr int64_t MaxInflatedEntrySize = int64_t{448} << 20;
static_assert(MaxInflatedEntrySize < MemoryStreamLimit, "an inflated entry must fit a memory stream");

// The parsed directory of a packed show.
class TUnpackStruc : public TRefObject {
 public:
  // Parses Stream's text; text that cannot be read leaves the directory empty.
  explicit TUnpackStruc(TStream* Stream);
  void Dispose() override;
  TIniFile* Ini() const { return FIni.Get(); }

 private:
  TRef<TIniFile> FIni;
};

// An opened packed show.
class TVykUnpack : public TRefObject {
 public:
  // Opens FileName and loads its directory. A file that cannot be opened gives the error
  // text ShowFileNotFoundText; a directory that is rejected leaves the container closed with
  // its error text (empty for a file without trailer). Errors while the directory is read
  // (a directory outside the file, data that is not raw deflate) raise stream or inflate
  // errors.
  explicit TVykUnpack(const std::u16string& FileName);
  void Dispose() override;

  bool IsOpen() const { return static_cast<bool>(FFile); }
  // Releases the directory and the file; nothing when closed.
  void Close();
  // The entry's window: Position ("_ps" plus the shift), Size ("_sz") and Method ("_pm", 0
  // when absent). False when closed, when no section has the escaped name, or when "_ps" or
  // "_sz" is missing. Names are looked up as they stand, without regard to case. Safe to call
  // from several threads at once (the directory builds its lookup tables on first use).
  bool FindEntry(std::u16string_view Name, int64_t& Position, int64_t& Size, int32_t& Method) const;
  // A new read handle on the show file (each entry reads through its own); nil when closed
  // or when it cannot be opened.
  TRef<TFileStream> OpenFileHandle() const;
  // An entry window over the container's own file (used for the directory only).
  TRef<TStream> OpenEntryStream(int64_t Position, int64_t Size, int32_t Method);

  const std::u16string& FileName() const { return FFileName; }
  const std::u16string& Version() const { return FVersion; }
  const std::u16string& ErrorText() const { return FErrorText; }
  const std::string& Key() const { return FKey; }
  int64_t ShowEnd() const { return FShowEnd; }
  int64_t PositionShift() const { return FShift; }
  TUnpackStruc* Structure() const { return FStruc.Get(); }

 private:
  bool LoadStructure();

  TRef<TFileStream> FFile;
  mutable std::mutex FLookupLock;  // lookups in the directory change its lazily built tables
  int64_t FShowEnd = 0;
  int64_t FShift = 0;
  TRef<TUnpackStruc> FStruc;
  std::u16string FFileName;
  std::u16string FVersion;
  std::u16string FErrorText;
  std::string FKey;
};

// Finds the trailer: ".dne" at the end (show start 0) or 12 bytes before it (an appended
// show: show end = size - 8, show start = show end - L). False when neither is there.
bool FindShowTrailer(TStream* Stream, int64_t& ShowEnd, int64_t& ShowStart);

// A read stream over Size bytes of Source at Position, as pack method Method stores them:
// 1 inflated whole into a memory stream (seekable, full size), 2 deciphered through the
// container's key (byte X of the window XOR key byte X mod 32), anything else the plain
// window. Nil when Source is nil. A window with a negative position or size, or reaching
// past Source's end, raises EStreamError "Insufficient Source Size"; invalid deflate data
// raises EZDecompressionError; an entry that inflates to more than InflateLimit bytes raises
// EStreamError "Packed entry too large" (logged) as soon as its output passes the limit. With
// OwnsSource the result takes over the caller's reference to Source (released when it raises).
TRef<TStream> CreateEntryStream(TStream* Source, int64_t Position, int64_t Size, int32_t Method, bool OwnsSource,
                                const std::string& Key, int64_t InflateLimit = MaxInflatedEntrySize);

// The directory's section name for an entry name: characters below 32 as "#" and two
// upper-case hexadecimal digits, "[" as "<", "]" as ">".
std::u16string EscapeEntryName(std::u16string_view Name);

// True when FileName opens as a packed show; Version then gets its version text. Never raises.
bool IsPackedShow(const std::u16string& FileName, std::u16string& Version);
