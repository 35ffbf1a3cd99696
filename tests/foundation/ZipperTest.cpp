/*
 * Runs the unzipper over archives made by make_zips.py and compares names, bytes, times,
 * attributes and error texts with what the script put in. Extraction takes two ways: TUnZipper
 * with handlers that supply string buffers, so that nothing reaches the disk, and TFileUnzipper
 * writing below a folder of the test's own. The tables pair an archive with its expected outcome,
 * so Text and Bytes256 must produce exactly the contents the script uses. Further tests cover
 * entry names that point outside the target folder, the order and state around the events, and the
 * conversion of DOS dates.
 */
#include "foundation/Zipper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "FileFixture.h"
#include "foundation/FileError.h"
#include "foundation/FileUnzipper.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringUtils.h"
#include "foundation/ZLib.h"
#include "support/ToolScript.h"

namespace {

// The contents make_zips.py puts into its archives.
std::string Text(size_t N) {
  // 56 bytes with the newline. Text(100000) therefore joins 1786 copies, 100016 bytes, and cuts
  // the last one short.
  const std::string Line = "The quick brown fox jumps over the lazy dog. 0123456789\n";
  std::string S;
  while (S.size() < N) S += Line;
  return S.substr(0, N);
}
std::string Bytes256(int Times) {
  std::string S;
  for (int T = 0; T < Times; ++T)
    for (int I = 0; I < 256; ++I) S.push_back(static_cast<char>(I));
  return S;
}

using TFiles = std::vector<std::pair<std::string, std::string>>;

// The archives of make_zips.py (in the fixture cache), extracted below "out".
class ZipTest : public FileLayerTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before this class adds its own part.
    FileLayerTest::SetUp();
    Zips = ToolScriptOutput("make_zips.py");
  }
  std::string Zip(const std::string& Name) const { return Zips + "/" + Name; }
  std::string Out(const std::string& Name = "") const { return Dir.File("out" + (Name.empty() ? "" : "/" + Name)); }
  bool Exists(const std::string& P) const {
    struct stat St;
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return ::lstat(P.c_str(), &St) == 0;
  }

  // Extracts Archive into streams of the test's own: each file's name and bytes, in order.
  TFiles ExtractToMemory(TUnZipper& Z, const std::string& Archive) {
    TFiles Files;
    Z.SetZipFileName(Zip(Archive));
    // Supplying a stream here keeps the entry off the disk. The name is noted at once with empty
    // contents, which the closing handler fills in. Both handlers refer to the local Files, so Z
    // must not extract again with them once this function has returned.
    Z.OnCreateStream = [&](TUnZipper::TStreamPtr& S, TFullZipFileEntry& E) {
      S = std::make_unique<std::stringbuf>();
      Files.emplace_back(ToUtf8(E.ArchiveName()), "");
    };
    // The stream comes back by value, so it is freed when the handler ends. Files.back() is the
    // right entry because one entry is closed before the next is created, and the cast holds
    // because the handler above makes only string buffers.
    Z.OnCloseOutput = [&](TUnZipper::TStreamPtr S) { Files.back().second = static_cast<std::stringbuf&>(*S).str(); };
    Z.ExtractAll();
    return Files;
  }

  void UnzipInto(const std::string& Archive, const std::string& Folder) {
    auto U = MakeRef<TFileUnzipper>();
    // Errors are not caught here: they reach the caller, and a test that expects none fails by
    // them.
    U->UnzipAll(FromUtf8(Zip(Archive)), FromUtf8(Folder));
  }

  std::string Zips;  // the archives, read-only
};

const TFiles DeflatedFiles = {
    {"text.txt", Text(100000)}, {"a/b/c.txt", "nested file\n"}, {"win/style/name.txt", "backslashes\n"}};

}  // namespace

TEST_F(ZipTest, ListsAndExtractsEveryKindOfArchive) {
  struct TCase {
    const char* Archive;
    TFiles Files;
    // Names of all entries, folders included: emptydir/ is listed here but is missing from Files,
    // as no stream is created for it.
    std::vector<std::string> Listing;
  };
  const TCase Cases[] = {
      {"stored.zip",
       {{"hello.txt", "Hello, world\n"}, {"sub/dir/data.bin", Bytes256(4)}, {"empty.txt", ""}},
       {"hello.txt", "sub/dir/data.bin", "emptydir/", "empty.txt"}},
      {"deflated.zip", DeflatedFiles, {"text.txt", "a/b/c.txt", "win/style/name.txt"}},
      {"commented.zip", DeflatedFiles, {"text.txt", "a/b/c.txt", "win/style/name.txt"}},
      {"leading.zip", DeflatedFiles, {"text.txt", "a/b/c.txt", "win/style/name.txt"}},
      // Zip64 end records and extra blocks of 8, 16 and 24 bytes.
      {"zip64.zip",
       {{"big.bin", Bytes256(20)}, {"small.txt", "small"}, {"third.txt", Text(1500)}},
       {"big.bin", "small.txt", "third.txt"}},
      // Local headers that leave sizes and CRC to a data descriptor.
      {"descriptor.zip",
       {{"stored.txt", "stored with a descriptor\n"}, {"deflated.txt", Text(5000)}},
       {"stored.txt", "deflated.txt"}},
      {"leading_empty.zip", {}, {}},
  };
  for (const auto& K : Cases) {
    TUnZipper Z;
    EXPECT_EQ(ExtractToMemory(Z, K.Archive), K.Files) << K.Archive;
    std::vector<std::string> Names;
    for (const auto& E : Z.Entries()) {
      Names.push_back(ToUtf8(E.ArchiveName()));
      std::u16string Disk = E.ArchiveName();
      std::replace(Disk.begin(), Disk.end(), u'/', u'\\');
      // The disk name is the archive name with backslashes for slashes: a/b/c.txt becomes
      // a\b\c.txt.
      EXPECT_EQ(E.DiskName(), Disk);
    }
    EXPECT_EQ(Names, K.Listing) << K.Archive;
  }
  EXPECT_FALSE(Exists("emptydir"));  // entries for the caller's streams make no folders

  TUnZipper Z;
  ExtractToMemory(Z, "commented.zip");
  // Both ends are checked, so a comment that was cut off or read from the wrong place would show.
  EXPECT_EQ(Z.Comment().substr(0, 10), "A comment ");
  EXPECT_EQ(Z.Comment().substr(Z.Comment().size() - 10), " ends here");
  const auto& Text1 = Z.Entries()[0];
  EXPECT_EQ(Text1.Size, 100000);
  EXPECT_LT(Text1.CompressedSize, 5000);
  EXPECT_EQ(Text1.HostOS, 3);
  EXPECT_EQ(Text1.DateTime.Year, 2021);
  EXPECT_EQ(Text1.DateTime.Month, 3);
  EXPECT_EQ(Text1.DateTime.Day, 4);
  EXPECT_EQ(Text1.DateTime.Hour, 5);
  EXPECT_EQ(Text1.DateTime.Minute, 6);
  // DOS times count in steps of two seconds, so the expected second has to be even.
  EXPECT_EQ(Text1.DateTime.Second, 8);
  EXPECT_EQ(Text1.DateTime.DayOfWeek, 4);  // a Thursday

  TUnZipper Z64;
  ExtractToMemory(Z64, "zip64.zip");
  // Equal sizes, 20 times 256 bytes: this entry is stored without compression.
  EXPECT_EQ(Z64.Entries()[0].CompressedSize, 5120);
  EXPECT_EQ(Z64.Entries()[0].Size, 5120);
  // The third entry lies behind the 5120 data bytes of the first, so its position must be larger
  // than that.
  EXPECT_GT(Z64.Entries()[2].LocalHeaderPos, 5120);
}

TEST_F(ZipTest, ExtractsIntoFoldersWithTimesAndReplacesFiles) {
  std::filesystem::create_directories(Out());
  // Longer than the 13 bytes that replace it: if the old file were overwritten without being cut,
  // x characters would remain at its end.
  Dir.Write("out/hello.txt", std::string(500, 'x'));
  UnzipInto("stored.zip", Out());
  UnzipInto("deflated.zip", Out());
  const std::pair<const char*, std::string> Files[] = {
      {"hello.txt", "Hello, world\n"}, {"sub/dir/data.bin", Bytes256(4)}, {"empty.txt", ""},
      {"text.txt", Text(100000)},      {"a/b/c.txt", "nested file\n"},   {"win/style/name.txt", "backslashes\n"},
  };
  for (const auto& [Name, Bytes] : Files) EXPECT_EQ(TTempDir::Read(Out(Name)), Bytes) << Name;
  EXPECT_TRUE(std::filesystem::is_directory(Out("emptydir")));

  // The entry's local time, read back through the system's own conversion.
  struct stat St;
  // Asserted, because St holds nothing useful if the call fails.
  ASSERT_EQ(::stat(Out("text.txt").c_str(), &St), 0);
  // Seconds and nanoseconds are joined into one count; the int64_t factor keeps the product in 64
  // bits.
  const TSystemTime T = UnixNanosToLocalTime(St.st_mtim.tv_sec * int64_t{1000000000} + St.st_mtim.tv_nsec);
  EXPECT_EQ(std::vector<int>({T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second, T.Milliseconds}),
            std::vector<int>({2021, 3, 4, 5, 6, 8, 0}));
}

TEST_F(ZipTest, CarriesUnixAndDosAttributes) {
  UnzipInto("unix.zip", Out());
  auto Writable = [&](const std::string& Name) {
    struct stat St;
    EXPECT_EQ(::stat(Out(Name).c_str(), &St), 0) << Name;
    // Looks at the owner's write bit instead of trying to write, which would succeed for root even
    // on a read-only file.
    return (St.st_mode & S_IWUSR) != 0;
  };
  EXPECT_TRUE(Writable("rw.txt"));
  EXPECT_FALSE(Writable("ro.txt"));
  EXPECT_FALSE(Writable("dosro.txt"));
  EXPECT_EQ(TTempDir::Read(Out("sub/.hidden")), "dot file\n");
  // A symbolic link is written as a plain file holding the link's text.
  EXPECT_FALSE(std::filesystem::is_symlink(Out("link")));
  EXPECT_EQ(TTempDir::Read(Out("link")), "rw.txt");
  EXPECT_TRUE(std::filesystem::is_directory(Out("dir")));

  // The rules can be read off the pairs: 0x01 comes in when the owner's write bit 0x80 is missing,
  // as in 0x8124 against 0x81A4. 0x02 marks a name whose last part starts with a dot, a/.git/
  // included, but not the parts "." and "..". Folders add 0x10, the link adds 0x400, and pipes,
  // devices and sockets add 0x04.
  const std::tuple<uint32_t, const char16_t*, uint32_t> Modes[] = {
      {0x81A4, u"rw.txt", 0x20},     {0x8124, u"ro.txt", 0x21},     {0x81A4, u"sub/.hidden", 0x22},
      {0x41ED, u"dir/", 0x30},       {0x41ED, u"a/.git/", 0x32},     {0xA1FF, u"link", 0x420},
      {0x11A4, u"pipe", 0x24},       {0x21A4, u"tty", 0x24},         {0x61A4, u"disk", 0x24},
      {0xC1A4, u"socket", 0x24},     {0x81A4, u"..", 0x20},          {0x8000, u"x/.", 0x21},
  };
  for (const auto& [Mode, Name, Attributes] : Modes)
    EXPECT_EQ(UnixModeToAttributes(Mode, Name), Attributes) << std::hex << Mode << " " << ToUtf8(Name);
}

TEST_F(ZipTest, NamesThatWouldLeaveTheFolderAreNotWritten) {
  std::filesystem::create_directories(Out());
  std::filesystem::create_directories(Dir.File("elsewhere"));
  // A link inside the target folder that leads out of it: an entry below linked/ has a harmless
  // looking name but would land in elsewhere.
  std::filesystem::create_directory_symlink(Dir.File("elsewhere"), Out("linked"));
  // A refused name raises nothing and does not stop the run: the entries with acceptable names are
  // still written.
  UnzipInto("evil.zip", Out());
  EXPECT_EQ(TTempDir::Read(Out("fine.txt")), "fine\n");
  EXPECT_EQ(TTempDir::Read(Out("dots..txt")), "two dots in a name\n");
  // These cover places outside the folder as well as names inside it, under which a refused entry
  // might have been written in a shortened or altered form.
  for (const std::string& P :
       {Dir.File("escape.txt"), Dir.File("up.txt"), Dir.File("win.txt"), Dir.File("elsewhere/through.txt"),
        Out("absolute.txt"), Out("C:"), Out("ok"), Out("a"), Out("escape.txt")})
    EXPECT_FALSE(Exists(P)) << P;

  // Nor through a link that stands where a file would be written.
  const std::string Folder = Dir.File("second");
  std::filesystem::create_directories(Folder);
  Dir.Write("victim.txt", "untouched");
  // The archive holds a fine.txt, so opening this path for writing would follow the link and
  // overwrite victim.txt.
  std::filesystem::create_symlink(Dir.File("victim.txt"), Folder + "/fine.txt");
  UnzipInto("evil.zip", Folder);
  EXPECT_EQ(TTempDir::Read(Dir.File("victim.txt")), "untouched");
  EXPECT_EQ(TTempDir::Read(Folder + "/dots..txt"), "two dots in a name\n");
}

TEST_F(ZipTest, ErrorsStopTheRunAndKeepWhatWasWritten) {
  struct TCase {
    const char* Archive;
    // Some texts contain the archive's full path, which is known only at run time, hence a string
    // and not a literal.
    std::string Error;
    std::vector<const char*> Written;
  };
  // Where the end records are refused, Written is empty; where a later entry fails, the files
  // before it remain. The two numeric limits are passed by one: 2147483648 is 2^31 and
  // 9223372036854775808 is 2^63, each just above the largest signed value of its width.
  const TCase Cases[] = {
      {"only_end.zip", "Corrupt ZIP file " + Zip("only_end.zip") + ".", {}},
      {"tiny.zip", "Corrupt ZIP file " + Zip("tiny.zip") + ".", {}},
      {"truncated.zip", "Corrupt ZIP file " + Zip("truncated.zip") + ".", {}},
      // An entry count the archive cannot hold is refused before anything is allocated.
      {"many.zip", "Corrupt ZIP file " + Zip("many.zip") + ".", {}},
      {"zip64_many.zip", "Corrupt ZIP file " + Zip("zip64_many.zip") + ".", {}},
      {"zip64_toomany.zip", "Encountered 2147483648 file entries; maximum supported is 2147483647.", {}},
      {"split.zip", "A central directory split over multiple disks is unsupported.", {}},
      {"zip64_far.zip", "Position/offset 9223372036854775808 is larger than maximum supported 9223372036854775807.", {}},
      // An entry refused before its data is read leaves no file.
      {"method12.zip", "Unsupported compression format 12", {"first.txt"}},
      // The failing entry's file was opened before its data failed: it stays as far as written.
      {"bad_crc_deflated.zip", "Invalid CRC checksum while unzipping second.txt.", {"first.txt", "second.txt"}},
      // Stored entries are checked as well.
      {"bad_crc_stored.zip", "Invalid CRC checksum while unzipping second.txt.", {"first.txt", "second.txt"}},
      {"bad_data.zip", "data error", {"first.txt", "second.txt"}},
      // Entry data or headers that the archive does not hold.
      {"stored_past_end.zip", "Corrupt ZIP file " + Zip("stored_past_end.zip") + ".", {"first.txt"}},
      {"deflated_past_end.zip", "buffer error", {"first.txt", "second.txt"}},
      {"local_past_end.zip", "Corrupt ZIP file " + Zip("local_past_end.zip") + ".", {"first.txt"}},
      // Data that inflates past the declared size stops there; data that ends short of it fails.
      {"bomb.zip", "Corrupt ZIP file " + Zip("bomb.zip") + ".", {"first.txt", "second.txt"}},
      {"short.zip", "Corrupt ZIP file " + Zip("short.zip") + ".", {"first.txt", "second.txt"}},
      {"encrypted.zip", "Cannot unzip item \"second.txt\" : encryption is not supported.", {"first.txt"}},
      {"patchset.zip", "Cannot unzip item \"second.txt\" : Patch sets are not supported.", {"first.txt"}},
      {"bad_time.zip", "5:6:60.0 is not a valid time specification", {}},
      {"bad_date.zip", "2021-13-4 is not a valid date specification", {}},
  };
  for (const auto& K : Cases) {
    // A folder for each archive, so that files left by one case cannot show up in the next.
    const std::string Folder = Dir.File(std::string("out-") + K.Archive);
    // Stays in place if the run succeeds, so a missing error shows up as a mismatch below. An
    // exception of a type not caught here fails the test.
    std::string Error = "(nothing raised)";
    try {
      UnzipInto(K.Archive, Folder);
    } catch (const EZipError& E) {
      Error = E.what();
    } catch (const EZDecompressionError& E) {
      Error = E.what();
    } catch (const EConvertError& E) {
      Error = E.what();
    }
    EXPECT_EQ(Error, K.Error) << K.Archive;
    std::vector<std::string> Written;
    // An archive refused early may leave no folder at all, and the iterator would throw on a
    // missing one.
    if (std::filesystem::exists(Folder))
      for (const auto& F : std::filesystem::directory_iterator(Folder)) Written.push_back(F.path().filename());
    // The iterator gives names in no particular order. It does not descend into subfolders, so
    // Written holds top-level names only.
    std::sort(Written.begin(), Written.end());
    EXPECT_EQ(Written, std::vector<std::string>(K.Written.begin(), K.Written.end())) << K.Archive;
  }
  EXPECT_THROW(UnzipInto("missing.zip", Out()), EFileOpenError);
  // The bomb's entry wrote its declared 100 bytes and no more.
  EXPECT_EQ(std::filesystem::file_size(Dir.File("out-bomb.zip/second.txt")), 100u);
}

TEST_F(ZipTest, EventsFilterAndBusyState) {
  TUnZipper Z;
  // The filter ignores case: this matches a/b/c.txt. The third entry, win/style/name.txt, is not
  // asked for and must not be opened.
  Z.FileNames().Add(u"A/B/C.TXT");
  Z.FileNames().Add(u"text.txt");
  std::vector<std::pair<int64_t, int64_t>> Progress;
  std::vector<int64_t> Done;
  std::vector<std::string> Opened;
  bool ClosedInput = false;
  Z.OnProgress = [&](int64_t P, int64_t T) { Progress.emplace_back(P, T); };
  Z.OnEntryDone = [&](int64_t Percent) { Done.push_back(Percent); };
  Z.OnOpenFile = [&](const std::string& F) {
    Opened.push_back(F);
    // The handler runs in the middle of ExtractAll, when neither the folder nor the archive may be
    // changed.
    EXPECT_THROW(Z.SetOutputFolder("elsewhere"), EZipError);
    EXPECT_THROW(Z.SetZipFileName("other.zip"), EZipError);
  };
  Z.OnCloseInput = [&](TUnZipper::TStreamPtr& S) { ClosedInput = S != nullptr; };
  Z.SetOutputFolder(Out());
  Z.SetZipFileName(Zip("deflated.zip"));
  Z.ExtractAll();
  // The order is that of the archive, not the one in which the names were added to the filter.
  EXPECT_EQ(Opened, (std::vector<std::string>{Out("text.txt"), Out("a/b/c.txt")}));
  EXPECT_TRUE(ClosedInput);
  ASSERT_EQ(Done.size(), 2u);
  // The value is the share saved in percent: 100000 bytes packed into fewer than 5000 save over
  // 95, while an entry that takes more room packed than unpacked gives a negative number.
  EXPECT_GT(Done[0], 90);  // well-compressed text
  EXPECT_LT(Done[1], 0);   // a tiny file grows
  ASSERT_FALSE(Progress.empty());
  EXPECT_EQ(Progress.front().first, 0);
  // The last report has reached its total, so a progress display ends full.
  EXPECT_EQ(Progress.back().first, Progress.back().second);
  // The same call that raised inside the handler goes through now, as the run is over.
  Z.SetOutputFolder(Dir.File("afterwards"));  // idle again

  // An empty entry reports no saving, without dividing by its size.
  TUnZipper E;
  // Done is shared by the handlers of both unzippers, so the values from Z have to go first.
  Done.clear();
  E.OnEntryDone = [&](int64_t Percent) { Done.push_back(Percent); };
  E.FileNames().Add(u"empty.txt");
  ExtractToMemory(E, "stored.zip");
  EXPECT_EQ(Done, std::vector<int64_t>{0});
}

TEST_F(ZipTest, FileUnzipperReadsAnOpenSource) {
  auto Source = MakeRef<TMemoryStream>();
  const std::string Bytes = TTempDir::Read(Zip("zip64.zip"));
  // The second argument is the last index of the buffer and the third the number of bytes, hence
  // size - 1 and size.
  Source->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  auto U = MakeRef<TFileUnzipper>();
  U->SetSource(Source);
  // With a source set, the file name is not opened: this one does not exist and yet the run
  // succeeds.
  U->UnzipAll(u"no such file", FromUtf8(Out()));
  EXPECT_EQ(TTempDir::Read(Out("third.txt")), Text(1500));
  // One reference is the test's and one the unzipper's, which keeps the source after the run.
  EXPECT_EQ(Source->RefCount(), 2);
}

TEST(DosDateTime, ConvertsOrRaises) {
  // The year since 1980 sits above bit 8, the month in bits 5 to 8 and the day in bits 0 to 4: 4
  // March 2021 is 41 * 512 + 3 * 32 + 4 = 21092. Seven bits for the year end at 1980 + 127 = 2107.
  auto Date = [](int Y, int M, int D) { return static_cast<uint16_t>(((Y - 1980) << 9) | (M << 5) | D); };
  // Seconds are stored halved in the low five bits: 29 stands for 58, and 30 would already give
  // the invalid second 60.
  auto Time = [](int H, int M, int S2) { return static_cast<uint16_t>((H << 11) | (M << 5) | S2); };
  struct TCase {
    uint16_t Date, Time;
    const char* Expected;  // "Y-M-D h:m:s" or the error
  };
  // The dates sit on the edges of the calendar: 29 February exists in 2020 but not in 2021, April
  // has no 31st, and 15 is the largest month that four bits can hold.
  const TCase Cases[] = {
      {Date(2020, 2, 29), Time(23, 59, 29), "2020-2-29 23:59:58"},
      {Date(1980, 0, 0), Time(0, 0, 0), "1980-1-1 0:0:0"},  // month and day 0 count as 1
      {Date(2107, 12, 31), Time(12, 30, 15), "2107-12-31 12:30:30"},
      {Date(2021, 2, 29), Time(0, 0, 0), "2021-2-29 is not a valid date specification"},
      {Date(2021, 4, 31), Time(0, 0, 0), "2021-4-31 is not a valid date specification"},
      {Date(2021, 15, 1), Time(0, 0, 0), "2021-15-1 is not a valid date specification"},
      {Date(2021, 1, 1), Time(24, 0, 0), "24:0:0.0 is not a valid time specification"},
      {Date(2021, 1, 1), Time(1, 60, 0), "1:60:0.0 is not a valid time specification"},
  };
  for (const auto& K : Cases) {
    std::string Got;
    try {
      const TSystemTime T = DosDateTimeToSystemTime(K.Date, K.Time);
      // to_string adds no leading zeros, so the expected texts have none either.
      Got = std::to_string(T.Year) + "-" + std::to_string(T.Month) + "-" + std::to_string(T.Day) + " " +
            std::to_string(T.Hour) + ":" + std::to_string(T.Minute) + ":" + std::to_string(T.Second);
    } catch (const EConvertError& E) {
      Got = E.what();
    }
    EXPECT_EQ(Got, K.Expected);
  }
}
