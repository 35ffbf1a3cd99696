// The packed show container: finding the trailer, the structure check, entry names and the
// entry streams of every pack method, on shows written by tests/tools/showwriter.py.
#include "show/VykUnpack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "ShowFixtures.h"
#include "foundation/MemoryStream.h"
#include "foundation/PartialStream.h"
#include "foundation/TextConv.h"
#include "foundation/ZLib.h"
#include "support/LinesLog.h"
#include "support/Raises.h"

namespace {
namespace vykunpack_test {

// A stand-in executable the shows are appended to.
std::string FakeExe(const TTempDir& Dir) { return Dir.Write("player.exe", "MZ" + std::string(998, '\x90')); }

// Opening happens in the constructor. Some failures are reported through IsOpen and ErrorText,
// while a trailer that points outside the file raises EStreamError from here.
TRef<TVykUnpack> Open(const std::string& Path) { return MakeRef<TVykUnpack>(FromUtf8(Path)); }

// Read takes the buffer's last index as its second argument, not its size, hence the - 1. A result
// of 0 or less ends the loop, so a read failure reported that way looks like a shorter text.
std::string ReadWhole(TStream& S) {
  std::string Out;
  char Buf[4096];
  for (;;) {
    const int32_t Got = S.Read(Buf, sizeof Buf - 1, 0, sizeof Buf);
    if (Got <= 0) break;
    Out.append(Buf, static_cast<size_t>(Got));
  }
  return Out;
}

// The entry Name read as the packed file source will: its own file handle, the container's key.
std::string ReadEntry(TVykUnpack& Unpack, const std::u16string& Name) {
  // The text "(not found)" is returned when the lookup fails, so the tests can compare one string
  // for both outcomes. A bad window still raises, from CreateEntryStream.
  int64_t Position = 0, Size = 0;
  int32_t Method = 0;
  if (!Unpack.FindEntry(Name, Position, Size, Method)) return "(not found)";
  // Detach together with the true argument hands the handle to the entry stream, which then has to
  // release it.
  TRef<TFileStream> Handle = Unpack.OpenFileHandle();
  TRef<TStream> S = CreateEntryStream(Handle.Detach(), Position, Size, Method, true, Unpack.Key());
  return ReadWhole(*S);
}

// Sharing for reading lets a test keep this handle while TVykUnpack opens the same path.
TRef<TFileStream> OpenFile(const std::string& Path) {
  return MakeRef<TFileStream>(FromUtf8(Path), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

}  // namespace vykunpack_test
using namespace vykunpack_test;

TEST(VykUnpack, TheTrailerGivesTheShowRegion) {
  TTempDir Dir;
  const std::string Alone = WriteShow(Dir, "alone.show", {"--entry", "a.txt", "0", "alpha"});
  int64_t End = 0, Start = -1;
  TRef<TFileStream> F = OpenFile(Alone);
  // A show on its own has no length field after its trailer, so it ends with the file and starts
  // at 0.
  ASSERT_TRUE(FindShowTrailer(F.Get(), End, Start));
  EXPECT_EQ(End, F->GetSize());
  EXPECT_EQ(Start, 0);

  // Appended: show end = size - 8, start = end - L, and the directory position counts from
  // the start (the entry is read at its absolute position).
  const std::string Exe = FakeExe(Dir);
  const std::string Appended = WriteShow(Dir, "selfrun.exe", {"--exe", Exe, "--entry", "a.txt", "0", "alpha"});
  F = OpenFile(Appended);
  ASSERT_TRUE(FindShowTrailer(F.Get(), End, Start));
  // The last 8 bytes hold the show's length and do not belong to the show. The program in front
  // has 2 + 998 = 1000 bytes, which is therefore where the show starts.
  EXPECT_EQ(End, F->GetSize() - 8);
  EXPECT_EQ(Start, 1000);
  TRef<TVykUnpack> Unpack = Open(Appended);
  ASSERT_TRUE(Unpack->IsOpen());
  EXPECT_EQ(Unpack->PositionShift(), 0);
  EXPECT_EQ(ReadEntry(*Unpack, u"a.txt"), "alpha");
}

TEST(VykUnpack, FilesWithoutTrailerAreNoPackedShows) {
  TTempDir Dir;
  // The second text is shorter than the four-byte mark and the third ends one letter short of it.
  // None of them is an error: the error text stays empty and Version is left as it was.
  for (const std::string& Bytes : {std::string(2000, 'M'), std::string("abc"), std::string("0123456.dn")}) {
    SCOPED_TRACE(Bytes.size());
    const std::string Path = Dir.Write("plain.bin", Bytes);
    TRef<TVykUnpack> Unpack = Open(Path);
    EXPECT_FALSE(Unpack->IsOpen());
    EXPECT_EQ(Unpack->ErrorText(), u"");
    std::u16string Version = u"unchanged";
    EXPECT_FALSE(IsPackedShow(FromUtf8(Path), Version));
    EXPECT_EQ(Version, u"unchanged");
  }
  EXPECT_EQ(Open(WriteShow(Dir, "none.show", {"--no-trailer", "--entry", "a", "0", "x"}))->ErrorText(), u"");
}

TEST(VykUnpack, AShowRegionTooShortOrADirectoryOutsideItRaisesTheWindowError) {
  TTempDir Dir;
  // The program of 1000 bytes gives the lengths something to miss: 5000 reaches back past the
  // start of the file. A region below 12 bytes cannot hold the 8-byte directory position and the
  // 4-byte mark.
  const std::string Exe = FakeExe(Dir);
  const std::vector<std::string> Shows = WriteShows(
      Dir, {{"short.exe", {"--exe", Exe, "--length", "11", "--entry", "a", "0", "x"}},
            {"neg.exe", {"--exe", Exe, "--length", "-50", "--entry", "a", "0", "x"}},
            {"min.exe", {"--exe", Exe, "--length", "-9223372036854775808"}},
            {"long.exe", {"--exe", Exe, "--length", "5000", "--entry", "a", "0", "x"}},
            {"far.show", {"--dirpos", "100000", "--entry", "a", "0", "x"}},
            {"negdir.show", {"--dirpos", "-1", "--entry", "a", "0", "x"}},
            {"huge.exe", {"--exe", Exe, "--dirpos", "9223372036854775807", "--entry", "a", "0", "x"}}});
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"the 4-byte file .dne", Dir.Write("dne", ".dne")},
      {"a length below 12", Shows[0]},
      {"a negative length", Shows[1]},
      {"the smallest length", Shows[2]},
      {"a length past the file's start", Shows[3]},
      {"a directory past the field", Shows[4]},
      {"a negative directory position", Shows[5]},
      {"an overflowing directory position", Shows[6]},
  };
  for (const auto& [What, Path] : Cases) {
    SCOPED_TRACE(What);
    // The same files raise when opened but only give false from IsPackedShow, so a caller that
    // merely asks needs no exception handling.
    EXPECT_EQ(MessageOf<EStreamError>([&] { Open(Path); }), u"Insufficient Source Size");
    std::u16string Version;
    EXPECT_FALSE(IsPackedShow(FromUtf8(Path), Version));
  }
}

TEST(VykUnpack, TheStructureCheck) {
  TTempDir Dir;
  const std::string Exe = FakeExe(Dir);
  struct TCase {
    const char* What;
    std::vector<std::string> Args;
    std::u16string Error;  // empty: accepted
    int64_t Shift;
  };
  // A recorded position that differs from the real one means a modified file, unless allowmodify
  // is 1. Then the difference becomes the shift, 100 for 100 inserted bytes, but the record must
  // be a number and must not lie beyond the directory, or the file counts as damaged.
  const std::vector<TCase> Cases = {
      {"no strucpos", {"--strucpos", "absent"}, u"", 0},
      {"an empty strucpos", {"--strucpos", "", "--exe", Exe}, u"", 0},
      {"the right position", {}, u"", 0},
      {"appended, the right position", {"--exe", Exe}, u"", 0},
      {"moved with allowmodify", {"--exe", Exe, "--insert", "100", "--allowmodify", "1"}, u"", 100},
      {"moved without allowmodify", {"--exe", Exe, "--insert", "100"}, u"Slide-show File Modified", 0},
      {"moved, allowmodify 0", {"--exe", Exe, "--insert", "100", "--allowmodify", "0"}, u"Slide-show File Modified", 0},
      {"not a number with allowmodify", {"--strucpos", "abc", "--allowmodify", "1"}, u"Slide-show File Damaged", 0},
      {"not a number without it", {"--strucpos", "abc"}, u"Slide-show File Modified", 0},
      {"beyond the directory with allowmodify", {"--strucpos", "999999", "--allowmodify", "1"}, u"Slide-show File Damaged", 0},
      {"beyond the directory without it", {"--strucpos", "999999"}, u"Slide-show File Modified", 0},
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> Batch;
  for (const TCase& C : Cases) {
    std::vector<std::string> Args = C.Args;
    for (const char* A : {"--vykversion", "8.2.1", "--entry", "one.txt", "0", "first entry", "--entry", "two.bin", "2",
                          "second entry"})
      Args.push_back(A);
    Batch.emplace_back("s" + std::to_string(Batch.size()) + ".show", Args);
  }
  const std::vector<std::string> Paths = WriteShows(Dir, Batch);
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.What);
    const std::string& Path = Paths[I];
    TRef<TVykUnpack> Unpack = Open(Path);
    EXPECT_EQ(Unpack->ErrorText(), C.Error);
    EXPECT_EQ(Unpack->IsOpen(), C.Error.empty());
    std::u16string Version;
    EXPECT_EQ(IsPackedShow(FromUtf8(Path), Version), C.Error.empty());
    if (!C.Error.empty()) {
      // A refused show gives no version, even though one is written in its structure.
      EXPECT_EQ(Unpack->Version(), u"");
      continue;
    }
    EXPECT_EQ(Version, u"8.2.1");
    EXPECT_EQ(Unpack->Version(), u"8.2.1");
    EXPECT_EQ(Unpack->PositionShift(), C.Shift);
    // Reading the entries proves that the shift is applied to their positions too: in the case
    // with 100 inserted bytes the recorded positions alone would miss the data.
    EXPECT_EQ(ReadEntry(*Unpack, u"one.txt"), "first entry");
    EXPECT_EQ(ReadEntry(*Unpack, u"two.bin"), "second entry");
  }
  // A missing file does not raise; it leaves the object closed with an error text.
  TRef<TVykUnpack> Missing = MakeRef<TVykUnpack>(FromUtf8(Dir.File("missing.show")));
  EXPECT_FALSE(Missing->IsOpen());
  EXPECT_EQ(Missing->ErrorText(), u"Slideshow File not Found");
}

// The absolute directory position the trailer of a show with a length field names: the show
// starts its length before the length field, the directory its field's value after that.
int64_t TrailerDirectoryPosition(const std::string& Path) {
  // Opening at the end makes tellg give the file size. The last 20 bytes are the relative
  // directory position (8), the mark (4) and the length (8). For a size of 1108, a length of 100
  // and a relative position of 60, the show starts at 1000 and the directory lies at 1060.
  std::ifstream In(Path, std::ios::binary | std::ios::ate);
  const int64_t Size = In.tellg();
  char Tail[20];
  In.seekg(Size - 20);
  In.read(Tail, 20);
  int64_t Relative, Length;
  std::memcpy(&Relative, Tail, 8);
  std::memcpy(&Length, Tail + 12, 8);
  return Size - 8 - Length + Relative;
}

TEST(VykUnpack, AShowPast2GiBChecksTheLow32BitsOfItsPosition) {
  TTempDir Dir;
  // 3 GiB does not fit a signed 32-bit number, so the low 32 bits of such a position read as
  // negative: 3221237817 becomes -1073729479.
  const std::string Offset = std::to_string((int64_t{3} << 30) + 12345);
  TRef<TVykUnpack> Right = Open(WriteShow(Dir, "right.show", {"--offset", Offset, "--entry", "far.txt", "1", "far away"}));
  ASSERT_TRUE(Right->IsOpen()) << ToUtf8(Right->ErrorText());
  EXPECT_EQ(ReadEntry(*Right, u"far.txt"), "far away");
  // The log has to be installed before the show is opened, because the refusal is written during
  // opening.
  TLinesLog* Log = InstallLinesLog();
  TRef<TVykUnpack> Exact =
      Open(WriteShow(Dir, "exact.show", {"--offset", Offset, "--strucpos", "exact", "--entry", "far.txt", "1", "x"}));
  EXPECT_EQ(Exact->ErrorText(), u"Slide-show File Modified");
  // The log names the value that was compared (the position's low 32 bits, signed), beside
  // the one recorded: the whole position is what the show recorded.
  std::u16string Refused;
  for (const std::u16string& Line : Log->Lines())
    if (Line.find(u"Packed show refused") != std::u16string::npos) Refused = Line;
  const int64_t DirPos = TrailerDirectoryPosition(Dir.File("exact.show"));
  // The step through uint32_t keeps the low 32 bits, and the second cast reads them as signed,
  // giving the value the check compares.
  const std::u16string Compared = FromUtf8(std::to_string(static_cast<int32_t>(static_cast<uint32_t>(DirPos))));
  EXPECT_EQ(Refused, u"Packed show refused: its directory lies at " + Compared + u", recorded " +
                         FromUtf8(std::to_string(DirPos)));
}

TEST(VykUnpack, EntryNamesAreEscapedAndFoundInAnyCase) {
  // Square brackets would end or open a section header in the structure's ini text, so they become
  // angle brackets. Control characters are written as # and two hexadecimal digits.
  EXPECT_EQ(EscapeEntryName(u"a[1].jpg"), u"a<1>.jpg");
  EXPECT_EQ(EscapeEntryName(u"a\nb\x1F"), u"a#0Ab#1F");
  EXPECT_EQ(EscapeEntryName(u"C:\\Pics\\A.JPG"), u"C:\\Pics\\A.JPG");

  TTempDir Dir;
  const std::string Path = WriteShow(Dir, "names.show",
                                     {"--bom", "--entry", "a[1].jpg", "0", "bracket", "--entry", "a\nb", "0", "line feed",
                                      "--entry", "C:\\Pics\\A.JPG", "0", "windows", "--entry", "nops", "0", "x", "--no-ps",
                                      "nops", "--entry", "nosz", "0", "y", "--no-sz", "nosz"});
  TRef<TVykUnpack> Unpack = Open(Path);
  ASSERT_TRUE(Unpack->IsOpen());
  // The tree holds the escaped names, while FindEntry below is given the plain ones and must
  // escape them itself before it searches.
  EXPECT_TRUE(TIniFile::FindChildOfClass<TIniSection>(Unpack->Structure()->Ini(), u"a<1>.jpg"));
  EXPECT_TRUE(TIniFile::FindChildOfClass<TIniSection>(Unpack->Structure()->Ini(), u"a#0Ab"));
  EXPECT_EQ(ReadEntry(*Unpack, u"a[1].jpg"), "bracket");
  EXPECT_EQ(ReadEntry(*Unpack, u"A[1].JPG"), "bracket");
  EXPECT_EQ(ReadEntry(*Unpack, u"a\nb"), "line feed");
  EXPECT_EQ(ReadEntry(*Unpack, u"c:\\pics\\a.jpg"), "windows");
  EXPECT_EQ(ReadEntry(*Unpack, u"C:/Pics/A.JPG"), "(not found)");  // a key, never a path
  // An entry without a position or without a size counts as not found, instead of being read with
  // a default.
  EXPECT_EQ(ReadEntry(*Unpack, u"nops"), "(not found)");
  EXPECT_EQ(ReadEntry(*Unpack, u"nosz"), "(not found)");
  EXPECT_EQ(ReadEntry(*Unpack, u"missing"), "(not found)");
  // After Close the lookup fails and no new handle is given out, so a caller must check
  // OpenFileHandle before using its result.
  Unpack->Close();
  int64_t P, S;
  int32_t M;
  EXPECT_FALSE(Unpack->FindEntry(u"a[1].jpg", P, S, M));
  EXPECT_FALSE(Unpack->OpenFileHandle());
}

TEST(VykUnpack, PackMethods) {
  TTempDir Dir;
  const std::string Plain = PatternBytes(5000);
  const std::string Path = WriteShow(Dir, "methods.show",
                                     {"--entry", "absent", "0", "#5000", "--no-pm", "absent", "--entry", "stored", "0",
                                      "#5000", "--entry", "three", "3", "#5000", "--entry", "deflate", "1", "#5000",
                                      "--entry", "cipher", "2", "#5000", "--raw-entry", "broken", "1", "not deflate"});
  TRef<TVykUnpack> Unpack = Open(Path);
  ASSERT_TRUE(Unpack->IsOpen());
  int64_t Position, Size;
  int32_t Method;
  // A missing method and the unknown method 3 are both read as stored bytes, through a window on
  // the file and without a copy in memory.
  for (const char16_t* Name : {u"absent", u"stored", u"three"}) {
    ASSERT_TRUE(Unpack->FindEntry(Name, Position, Size, Method));
    TRef<TStream> S = CreateEntryStream(Unpack->OpenFileHandle().Detach(), Position, Size, Method, true, Unpack->Key());
    EXPECT_TRUE(dynamic_cast<TPartialStream*>(S.Get())) << ToUtf8(Name);
    EXPECT_EQ(ReadWhole(*S), Plain);
  }

  ASSERT_TRUE(Unpack->FindEntry(u"deflate", Position, Size, Method));
  EXPECT_EQ(Method, 1);
  TRef<TStream> Inflated = CreateEntryStream(Unpack->OpenFileHandle().Detach(), Position, Size, Method, true, Unpack->Key());
  // The size is the inflated one, and the stream starts at 0, ready to be read. Seeking must work
  // as on a plain file.
  EXPECT_EQ(Inflated->GetSize(), 5000);
  EXPECT_EQ(Inflated->GetPosition(), 0);
  Inflated->SetPosition(4000);
  EXPECT_EQ(ReadWhole(*Inflated), Plain.substr(4000));

  // The cipher: key byte (window position mod 32), also when reading starts in the middle.
  ASSERT_TRUE(Unpack->FindEntry(u"cipher", Position, Size, Method));
  TRef<TStream> Deciphered = CreateEntryStream(Unpack->OpenFileHandle().Detach(), Position, Size, Method, true, Unpack->Key());
  // The key byte depends on the position and not on how much was read before: 1234 mod 32 is 18,
  // so reading must start with key byte 18. Going back to 0 afterwards checks that no running
  // state is kept.
  Deciphered->SetPosition(1234);
  EXPECT_EQ(ReadWhole(*Deciphered), Plain.substr(1234));
  Deciphered->SetPosition(0);
  EXPECT_EQ(ReadWhole(*Deciphered), Plain);

  ASSERT_TRUE(Unpack->FindEntry(u"broken", Position, Size, Method));
  // The handle is passed with false, so the test still owns it and can see from the count whether
  // the failed stream kept a reference.
  TRef<TFileStream> Handle = Unpack->OpenFileHandle();
  EXPECT_THROW(CreateEntryStream(Handle.Get(), Position, Size, Method, false, Unpack->Key()), EZDecompressionError);
  EXPECT_EQ(Handle->RefCount(), 1);  // nothing kept after the failure
  // Without a source the result is an empty reference, not an exception.
  EXPECT_FALSE(CreateEntryStream(nullptr, 0, 0, 0, false, Unpack->Key()));
}

TEST(VykUnpack, AnInflatedEntryIsRefusedAsSoonAsItPassesItsCap) {
  TLinesLog* Log = InstallLinesLog();
  // 256 MiB of zeros in about 250 KB: the cap of 1 MiB must stop the inflater long before
  // it has read the whole entry, so neither the output nor the work grows with the bomb.
  const std::string Bomb = RawZeroBomb(int64_t{256} << 20);
  TRef<TMemoryStream> Source = MakeRef<TMemoryStream>();
  // Writing leaves the source at its end, so CreateEntryStream has to move to the entry's position
  // itself.
  Source->WriteBuf(Bomb.data(), static_cast<int32_t>(Bomb.size()) - 1, static_cast<int32_t>(Bomb.size()));
  try {
    CreateEntryStream(Source.Get(), 0, static_cast<int64_t>(Bomb.size()), pmDeflate, false, "", 1 << 20);
    ADD_FAILURE() << "the bomb was inflated";
  } catch (const EStreamError& E) {
    EXPECT_EQ(E.Message(), u"Packed entry too large");
  }
  EXPECT_TRUE(Log->Has(u"Packed show entry refused: it inflates to more than 1048576 bytes"));
  // The position shows how much packed data was consumed: less than half means that the inflater
  // stopped at the cap and did not run through the whole entry first.
  EXPECT_LT(Source->GetPosition(), static_cast<int64_t>(Bomb.size()) / 2);
  // Just at the cap it inflates; the default cap stays below what a memory stream can hold.
  const std::string Exact = RawZeroBomb(1 << 20);
  Source = MakeRef<TMemoryStream>();
  Source->WriteBuf(Exact.data(), static_cast<int32_t>(Exact.size()) - 1, static_cast<int32_t>(Exact.size()));
  // The cap itself is still allowed; only an entry that grows past it is refused.
  EXPECT_EQ(CreateEntryStream(Source.Get(), 0, static_cast<int64_t>(Exact.size()), pmDeflate, false, "", 1 << 20)
                ->GetSize(),
            1 << 20);
  // Checked while compiling, so raising the default cap to the stream's limit or beyond breaks the
  // build.
  static_assert(MaxInflatedEntrySize < MemoryStreamLimit);
}

TEST(VykUnpack, WindowsOutsideTheFileRaiseAndReadNothing) {
  const int64_t Max = std::numeric_limits<int64_t>::max();
  // The source has 100 bytes: 90 + 20 ends at 110, and 101 lies past the end even with size 0.
  // With the largest int64 values, position plus size would overflow, so the check must not depend
  // on that sum.
  const std::vector<std::pair<int64_t, int64_t>> Windows = {
      {-1, 10}, {0, -1}, {90, 20}, {101, 0}, {Max, Max}, {10, Max}, {Max, 1}, {std::numeric_limits<int64_t>::min(), 5}};
  for (const auto& [Position, Size] : Windows) {
    SCOPED_TRACE(std::to_string(Position) + " + " + std::to_string(Size));
    TRef<TMemoryStream> Source = MakeRef<TMemoryStream>(std::vector<uint8_t>(100, 7));
    for (int32_t Method : {0, 1, 2}) {
      EXPECT_EQ(MessageOf<EStreamError>([&] { CreateEntryStream(Source.Get(), Position, Size, Method, false, "k"); }),
                u"Insufficient Source Size");
    }
    // The window is checked before the source is touched, for each method, and a refused call
    // keeps no reference.
    EXPECT_EQ(Source->GetPosition(), 0);
    EXPECT_EQ(Source->RefCount(), 1);
    // An owned source is released when the window is refused.
    RefAddRef(Source.Get());
    EXPECT_THROW(CreateEntryStream(Source.Get(), Position, Size, 0, true, "k"), EStreamError);
    EXPECT_EQ(Source->RefCount(), 1);
  }

  // From the directory: a position past the end, and one that overflows with the shift.
  TTempDir Dir;
  const std::string Exe = FakeExe(Dir);
  // The 10 inserted bytes give a shift of 10, which would overflow when added to the largest
  // position. Opening still succeeds, because the entry windows are only checked when an entry is
  // read.
  TRef<TVykUnpack> Unpack = Open(WriteShow(Dir, "bad.exe",
                                           {"--exe", Exe, "--insert", "10", "--allowmodify", "1", "--entry", "past", "0",
                                            "x", "--set", "past", "_ps", "99999", "--entry", "over", "0", "y", "--set",
                                            "over", "_ps", "9223372036854775807", "--entry", "negsize", "0", "z",
                                            "--set", "negsize", "_sz", "-5"}));
  ASSERT_TRUE(Unpack->IsOpen());
  for (const char16_t* Name : {u"past", u"over", u"negsize"}) {
    SCOPED_TRACE(ToUtf8(Name));
    EXPECT_EQ(MessageOf<EStreamError>([&] { ReadEntry(*Unpack, Name); }), u"Insufficient Source Size");
  }
}

TEST(VykUnpack, ThreadsReadDifferentEntriesThroughTheirOwnHandles) {
  TTempDir Dir;
  TRef<TVykUnpack> Unpack =
      Open(WriteShow(Dir, "threads.show", {"--entry", "a", "0", "#300000", "--entry", "b", "2", "#200000"}));
  ASSERT_TRUE(Unpack->IsOpen());
  const std::string Plain = PatternBytes(300000);
  // The threads count their failures here and the test checks the sum after both have joined.
  std::atomic<int> Failures{0};
  auto Reader = [&](const char16_t* Name, size_t Length) {
    int64_t Position, Size;
    int32_t Method;
    if (!Unpack->FindEntry(Name, Position, Size, Method)) {
      ++Failures;
      return;
    }
    for (int Round = 0; Round < 5; ++Round) {
      // Each round opens its own handle, since a shared one would have a single file position that
      // the threads move under each other.
      TRef<TStream> S = CreateEntryStream(Unpack->OpenFileHandle().Detach(), Position, Size, Method, true, Unpack->Key());
      std::string Got;
      char Buf[1000];
      for (int32_t N; (N = S->Read(Buf, sizeof Buf - 1, 0, sizeof Buf)) > 0;) {
        Got.append(Buf, static_cast<size_t>(N));
        // Giving up the processor after each block of up to 1000 bytes mixes the reads of the two
        // threads.
        std::this_thread::yield();
      }
      // The pattern of a shorter length is expected to be the beginning of the longer one, so one
      // text of 300000 bytes serves both entries.
      if (Got != Plain.substr(0, Length)) ++Failures;
    }
  };
  std::thread A(Reader, u"a", 300000), B(Reader, u"b", 200000);
  A.join();
  B.join();
  EXPECT_EQ(Failures.load(), 0);
}

}  // namespace

// The first lookups in a fresh directory build its tables; threads that look up at once
// must each find every entry with its own window.
TEST(VykUnpack, ThreadsLookUpEntriesAtOnceInAFreshDirectory) {
  TTempDir Dir;
  std::vector<std::string> Args;
  constexpr int EntryCount = 60;
  for (int I = 0; I < EntryCount; ++I) {
    const std::string Name = "entry" + std::to_string(I) + ".jpg";
    for (const std::string& A : {std::string("--entry"), Name, std::string("0"), std::string(static_cast<size_t>(I + 1), 'x')})
      Args.push_back(A);
  }
  const std::string Path = WriteShow(Dir, "lookups.show", Args);
  for (int Round = 0; Round < 8; ++Round) {
    // The object is made anew in each round, because only the first lookups in a directory meet
    // tables that are not built yet.
    TRef<TVykUnpack> Unpack = Open(Path);
    ASSERT_TRUE(Unpack->IsOpen());
    std::atomic<int> Failures{0};
    auto Looker = [&](int Offset) {
      for (int K = 0; K < EntryCount; ++K) {
        // 7 and 60 have no common factor, so each thread visits every entry once. The offsets 0,
        // 13, 26 and 39 make the threads start at different entries.
        const int I = (K * 7 + Offset) % EntryCount;
        int64_t Position = 0, Size = 0;
        int32_t Method = -1;
        // The upper-case name differs from the stored one, so the lookup must also ignore case
        // while the tables are being built.
        const std::u16string Name = FromUtf8("ENTRY" + std::to_string(I) + ".JPG");
        if (!Unpack->FindEntry(Name, Position, Size, Method) || Size != I + 1 || Method != 0) ++Failures;
      }
    };
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T) Threads.emplace_back(Looker, T * 13);
    for (std::thread& T : Threads) T.join();
    EXPECT_EQ(Failures.load(), 0) << "round " << Round;
  }
}
