/*
 * Opens a packed show and turns its entries into read streams. The constructor has LoadStructure
 * find the trailer, follow it to the directory, inflate and parse that, and settle FShift, the
 * correction for entry positions. FindEntry then maps a name to position, size and method without
 * testing them against the file; CreateEntryStream takes those numbers, usually with a handle from
 * OpenFileHandle. Directory and entries both pass through CreateWindowStream, where the bounds are
 * checked. A failed load closes the container, so FFile being set is what marks it open.
 */
#include "show/VykUnpack.h"

#include <algorithm>
#include <cstring>

#include "foundation/CryptStream.h"
#include "foundation/Log.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumberText.h"
#include "foundation/PartialStream.h"
#include "foundation/ZLib.h"

namespace {
namespace vykunpack_impl {

// The key with which the authoring product writes method-2 entries: part of the file format
// (every reader of a show needs it), not a secret.
constexpr const char* ShowCipherKey = "5E3D0F7A2C9B4E61D8A07F3C6B2E9D14";

constexpr char TrailerBytes[4] = {'.', 'd', 'n', 'e'};
// Also the distance from the end of an appended show back to its trailer, since the 4 trailer
// bytes and the 8-byte length add up to 12 as well.
constexpr int64_t TrailerFieldsSize = 12;  // directory-position field and trailer

const char16_t* const ProtectionSection = u"$protection$";

// The reason goes only to the log; callers get the same exception text for every refusal.
[[noreturn]] void RaiseOutsideFile(const std::u16string& Why) {
  GetLog()->Log(u"Packed show refused: " + Why);
  throw EStreamError(u"Insufficient Source Size");
}

// Moves the stream's position, so callers must seek again before they read anything else.
bool TrailerAt(TStream* Stream, int64_t Position) {
  char Bytes[4];
  Stream->SetPosition(Position);
  return Stream->ReadBuf(Bytes, 3, 4) == 4 && std::memcmp(Bytes, TrailerBytes, 4) == 0;
}

// Inflates the whole raw-deflate content of Window into memory, refusing more than Limit bytes.
TRef<TStream> InflateWhole(TPartialStream* Window, int64_t Limit) {
  Window->SetPosition(0);
  TRef<TInflateStream> Inflate = MakeRef<TInflateStream>(Window, -1);
  TRef<TMemoryStream> Memory = MakeRef<TMemoryStream>();
  // Asking for one byte beyond the limit is what reveals an oversized entry: with a limit of 10,
  // an 11th byte arrives and the size test refuses it, while output of exactly 10 passes.
  Memory->CopyFrom(Inflate.Get(), Limit + 1);
  if (Memory->GetSize() > Limit) {
    GetLog()->Log(u"Packed show entry refused: it inflates to more than " + IntToStr(Limit) + u" bytes");
    throw EStreamError(u"Packed entry too large");
  }
  Memory->SetPosition(0);
  return Memory;
}

TRef<TStream> CreateWindowStream(TStream* Source, int64_t Position, int64_t Size, int32_t Method, bool OwnsSource,
                                 const std::string& Key, int64_t InflateLimit) {
  if (!Source) return nullptr;
  // Takes hold of the reference before any check, so an owned Source is released even when the
  // window is refused.
  TRef<TStream> Held = OwnsSource ? TRef<TStream>(Source) : ShareRef(Source);
  // Checked here without overflow, before the window sees the numbers.
  const int64_t SourceSize = Source->GetSize();
  // Subtracting avoids the overflow that Position + Size could have. With 100 bytes, position 90
  // and size 20, 20 > 10 is refused; position 100 with size 0 is accepted as an empty window.
  if (Position < 0 || Size < 0 || SourceSize < 0 || Position > SourceSize || Size > SourceSize - Position)
    RaiseOutsideFile(u"the window " + IntToStr(Position) + u" + " + IntToStr(Size) + u" lies outside the file of " +
                     IntToStr(SourceSize) + u" bytes");
  TRef<TPartialStream> Window = MakeRef<TPartialStream>(Held.Detach(), Position, Size, true);
  switch (Method) {
    // The result no longer needs the file: the window, and with it the hold on Source, goes when
    // this returns.
    case pmDeflate: return InflateWhole(Window.Get(), InflateLimit);
    case pmCipher: return MakeRef<TCryptStream>(Window.Detach(), true, Key);
    default: return Window;
  }
}

// 64-bit addition without overflow; false when the sum does not fit.
bool AddChecked(int64_t A, int64_t B, int64_t& Sum) { return !__builtin_add_overflow(A, B, &Sum); }

}  // namespace vykunpack_impl
}  // namespace

using namespace vykunpack_impl;

TUnpackStruc::TUnpackStruc(TStream* Stream) : FIni(MakeRef<TIniFile>()) {
  // Clearing drops whatever was parsed before the failure, so lookups never see half a directory.
  if (!FIni->LoadFromStream(Stream)) FIni->Clear();
}

void TUnpackStruc::Dispose() {
  FIni = nullptr;
  TRefObject::Dispose();
}

TVykUnpack::TVykUnpack(const std::u16string& FileName) : FKey(ShowCipherKey) {
  try {
    FFile = MakeRef<TFileStream>(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  } catch (...) {
    FFile = nullptr;
    FErrorText = ShowFileNotFoundText;
    return;
  }
  FFileName = FileName;
  try {
    // Close leaves FErrorText alone, so the reason for a rejection can still be read afterwards.
    if (!LoadStructure()) Close();
  } catch (...) {
    Close();
    throw;
  }
}

void TVykUnpack::Dispose() {
  Close();
  TRefObject::Dispose();
}

void TVykUnpack::Close() {
  if (!FFile) return;
  FStruc = nullptr;
  FFile = nullptr;
}

// ShowStart is written only on success, ShowEnd in either case. Example: in an appended file of
// 1000 bytes the trailer lies at 988, ShowEnd is 992, and a length of 600 read there gives
// ShowStart 392.
bool FindShowTrailer(TStream* Stream, int64_t& ShowEnd, int64_t& ShowStart) {
  const int64_t Size = Stream->GetSize();
  ShowEnd = Size;
  if (Size < 4) return false;
  if (TrailerAt(Stream, Size - 4)) {
    ShowStart = 0;
    return true;
  }
  if (Size < TrailerFieldsSize || !TrailerAt(Stream, Size - TrailerFieldsSize)) return false;
  ShowEnd = Size - 8;
  Stream->SetPosition(ShowEnd);
  const int64_t Length = Stream->ReadInt64();
  // A length that does not fit puts the start past the end, where loading refuses it.
  if (__builtin_sub_overflow(ShowEnd, Length, &ShowStart)) ShowStart = INT64_MAX;
  return true;
}

bool TVykUnpack::LoadStructure() {
  if (!FFile) return false;
  int64_t ShowStart = 0;
  if (!FindShowTrailer(FFile.Get(), FShowEnd, ShowStart)) return false;
  const int64_t FieldPos = FShowEnd - TrailerFieldsSize;
  // A 10-byte file that ends in the trailer gives FieldPos -2 and stops here, before the seek.
  if (FieldPos < 0 || FieldPos < ShowStart)
    RaiseOutsideFile(u"the show region (" + IntToStr(ShowStart) + u" .. " + IntToStr(FShowEnd) +
                     u") cannot hold its directory position");
  FFile->SetPosition(FieldPos);
  const int64_t Relative = FFile->ReadInt64();
  int64_t DirPos = 0;
  // Keeps the directory's window size, FieldPos - DirPos, from going negative. With ShowStart 392
  // and a relative position of 500, DirPos is 892 in the file.
  if (!AddChecked(Relative, ShowStart, DirPos) || DirPos < 0 || DirPos > FieldPos)
    RaiseOutsideFile(u"the directory position " + IntToStr(Relative) + u" lies outside the show");

  {
    // The block frees the inflated directory text as soon as it is parsed.
    TRef<TStream> Directory =
        CreateWindowStream(FFile.Get(), DirPos, FieldPos - DirPos, pmDeflate, false, FKey, MaxShowDirectorySize);
    FStruc = MakeRef<TUnpackStruc>(Directory.Get());
  }
  TIniFile* Ini = FStruc->Ini();
  // Also builds the section index, so later lookups only read it.
  TIniSection* Protection = Ini->FindSection(ProtectionSection);
  const TIniItem* StrucPos = TIniList::FindItem(Protection, u"strucpos");
  const std::u16string S = TIniItem::GetString(StrucPos);
  FShift = 0;
  // The recorded position holds the directory's position as a signed 32-bit number: that is
  // what is compared, and what the log names.
  const std::u16string Compared = IntToStr(static_cast<int32_t>(static_cast<uint32_t>(DirPos)));
  // Compared as text, after the cut to 32 bits: a directory at 3000000000 matches a recorded
  // "-1294967296". No recorded position, or a matching one, leaves the shift at 0.
  if (!S.empty() && S != Compared) {
    if (!TIniList::ReadItemBool(Protection, u"allowmodify", false)) {
      GetLog()->Log(u"Packed show refused: its directory lies at " + Compared + u", recorded " + S);
      FErrorText = ShowFileModifiedText;
      return false;
    }
    const TByteString Bytes = TIniItem::GetBytes(StrucPos);
    const int64_t V = Bytes.ToInt64Def(0);
    // Text that is no number returns each default in turn, 0 and then 1, so differing results
    // expose it; a genuine 0 gives 0 both times.
    if (V != Bytes.ToInt64Def(1) || V > DirPos) {
      GetLog()->Log(u"Packed show refused: the recorded directory position " + S + u" is no number up to " +
                    IntToStr(DirPos));
      FErrorText = ShowFileDamagedText;
      return false;
    }
    // Entry positions were recorded along with the old directory position, so they move by the
    // same distance: recorded 500 and found 892 give 392, and an entry at 100 is read at 492.
    FShift = DirPos - V;  // V <= DirPos and DirPos >= 0: no overflow
  }
  FVersion = TIniList::ReadItemString(Protection, u"vykversion", u"");
  return true;
}

bool TVykUnpack::FindEntry(std::u16string_view Name, int64_t& Position, int64_t& Size, int32_t& Method) const {
  if (!FFile || !FStruc) return false;
  const std::lock_guard<std::mutex> Hold(FLookupLock);
  const TIniSection* Section = FStruc->Ini()->FindSection(EscapeEntryName(Name));
  if (!Section) return false;
  // -1 stands for a missing item, so a recorded -1 counts as missing too. The output parameters
  // stay untouched on every false return.
  const int64_t Ps = TIniItem::GetInt64(TIniList::FindItem(Section, u"_ps"), -1);
  const int64_t Sz = TIniItem::GetInt64(TIniList::FindItem(Section, u"_sz"), -1);
  if (Ps == -1 || Sz == -1) return false;
  // A sum that does not fit gives a position no window accepts.
  if (!AddChecked(Ps, FShift, Position)) Position = -1;
  Size = Sz;
  Method = TIniItem::GetInt(TIniList::FindItem(Section, u"_pm"), 0);
  return true;
}

TRef<TFileStream> TVykUnpack::OpenFileHandle() const {
  if (!FFile) return nullptr;
  try {
    // A separate handle has its own file position, so readers of different entries don't move each
    // other's.
    return MakeRef<TFileStream>(FFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  } catch (...) {
    return nullptr;
  }
}

TRef<TStream> TVykUnpack::OpenEntryStream(int64_t Position, int64_t Size, int32_t Method) {
  // Shares FFile and its position with the container, so reads through a stored or ciphered stream
  // and other uses of FFile must not overlap.
  return CreateEntryStream(FFile.Get(), Position, Size, Method, false, FKey);
}

TRef<TStream> CreateEntryStream(TStream* Source, int64_t Position, int64_t Size, int32_t Method, bool OwnsSource,
                                const std::string& Key, int64_t InflateLimit) {
  // A caller can lower the inflate limit but not raise it above MaxInflatedEntrySize.
  return CreateWindowStream(Source, Position, Size, Method, OwnsSource, Key, std::min(InflateLimit, MaxInflatedEntrySize));
}

// Must match how section names are written in the directory, or FindEntry misses the entry.
// "a[1].jpg" becomes "a<1>.jpg", and a line feed (10) becomes "#0A": high digit 10 >> 4 = 0, low
// digit 10 & 15 = A.
std::u16string EscapeEntryName(std::u16string_view Name) {
  static constexpr char16_t Hex[] = u"0123456789ABCDEF";
  std::u16string Out;
  Out.reserve(Name.size());
  for (const char16_t C : Name) {
    if (C < 32) {
      Out += u'#';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    } else if (C == u'[') {
      Out += u'<';
    } else if (C == u']') {
      Out += u'>';
    } else {
      Out += C;
    }
  }
  return Out;
}

// Loads the whole directory to decide, so it costs as much as opening the show. Version is left as
// it was when the answer is false.
bool IsPackedShow(const std::u16string& FileName, std::u16string& Version) {
  try {
    TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FileName);
    if (!Unpack->IsOpen()) return false;
    Version = Unpack->Version();
    return true;
  } catch (...) {
    return false;
  }
}
