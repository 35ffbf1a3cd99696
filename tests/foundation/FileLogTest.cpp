/*
 * Runs file logs against real files and compares the exact bytes that end up on disk or in memory.
 * The usual path is to make a log, write lines, free it and read the file back; where a lock or
 * the memory fallback matters, the checks run while the log is still alive. ToFile tells which
 * destination a log got, and ErrorText why it was not the file.
 */
#include "foundation/FileLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "FileFixture.h"
#include "foundation/FileUtils.h"
#include "foundation/MemoryStream.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"
#include "support/Permissions.h"

namespace {

using FileLogTest = FileLayerTest;

const std::string Rule(64, '=');

// "dd.mm.yyyy hh:mm:ss.zzz"
bool IsStartTime(const std::string& S) {
  // A 0 stands for any digit and the other characters for themselves, so only the shape is
  // checked: 99.99.9999 99:99:99.999 passes too.
  const std::string Form = "00.00.0000 00:00:00.000";
  if (S.size() != Form.size()) return false;
  for (size_t I = 0; I < S.size(); ++I)
    if (Form[I] == '0' ? !std::isdigit(static_cast<unsigned char>(S[I])) : S[I] != Form[I]) return false;
  return true;
}

}  // namespace

TEST_F(FileLogTest, NewLogFileBeginsWithTheByteOrderMarkAnEmptyLineAndTheBanner) {
  InitializeLog();
  auto* L = new TFileLog(Path("player.log"));
  ASSERT_TRUE(L->ToFile());
  L->ShowThreadId = true;
  L->ShowTime = true;
  WriteStartBanner(L);
  L->Log(u"first");
  L->Free();

  const std::string Text = TTempDir::Read(Dir.File("player.log"));
  const std::string Head = "\xEF\xBB\xBF\r\n" + Rule + "\r\nProgram : " + ToUtf8(ExeName()) + "\r\nstarted : ";
  ASSERT_EQ(Text.substr(0, Head.size()), Head);
  // 23 characters: 10 for the date, a space and 12 for the time with milliseconds.
  const std::string Started = Text.substr(Head.size(), 23);
  EXPECT_TRUE(IsStartTime(Started)) << Started;
  EXPECT_EQ(Started, ToUtf8(FormatDateAndTime(LogStart().Time, u"", 15)));
  const std::string Tail = Text.substr(Head.size() + 23);
  // Both prefixes were switched on before the banner, so this exact match also shows that the
  // banner's lines carry none.
  ASSERT_EQ(Tail.substr(0, 2 + Rule.size() + 2), "\r\n" + Rule + "\r\n");
  // The log's own prefixes are back after the banner.
  const std::string Last = Tail.substr(2 + Rule.size() + 2);
  EXPECT_EQ(Last.substr(0, 1), "#") << Last;
  EXPECT_NE(Last.find("] first\r\n"), std::string::npos) << Last;
}

TEST_F(FileLogTest, ExistingFileIsEmptiedOrAppendedTo) {
  struct TCase {
    bool Append;
    std::string Expected;
  };
  const TCase Cases[] = {
      {false, "\xEF\xBB\xBFnew\r\n"},
      {true, "old line\r\nnew\r\n"},
  };
  for (const TCase& C : Cases) {
    // Written anew for each case, so that the appending log meets the old line and not the first
    // case's result. Only the emptied file gets a byte order mark.
    Dir.Write("app.log", "old line\r\n");
    auto* L = new TFileLog(Path("app.log"), C.Append);
    EXPECT_TRUE(L->ToFile());
    L->Log(u"new");
    L->Free();
    EXPECT_EQ(TTempDir::Read(Dir.File("app.log")), C.Expected) << "Append " << C.Append;
  }
}

TEST_F(FileLogTest, SecondLogOnTheSameFileNeverEmptiesTheFirstOnes) {
  auto* First = new TFileLog(Path("shared.log"));
  ASSERT_TRUE(First->ToFile());
  First->Log(u"one");
  // Opened without Append, which would empty the file; the lock has to be noticed before anything
  // is cut off.
  auto* Second = new TFileLog(Path("shared.log"));
  EXPECT_FALSE(Second->ToFile()) << "the file is locked by the first log";
  EXPECT_EQ(Second->ErrorText(), u"another log writes to it");
  EXPECT_EQ(First->ErrorText(), u"");
  EXPECT_NE(dynamic_cast<TMemoryStream*>(Second->Stream()), nullptr);
  Second->Log(u"kept in memory");
  First->Log(u"two");
  EXPECT_EQ(TTempDir::Read(Dir.File("shared.log")), "\xEF\xBB\xBFone\r\ntwo\r\n");
  Second->Free();
  First->Free();

  auto* Third = new TFileLog(Path("shared.log"), true);
  EXPECT_TRUE(Third->ToFile()) << "the lock went with the first log";
  Third->Free();
}

TEST_F(FileLogTest, ReadOnlyFolderKeepsTheLinesInMemoryUpToTheLimit) {
  TPermissionsEnforced Enforced;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0555), 0);
  auto* L = new TFileLog(Path("denied.log"));
  EXPECT_FALSE(L->ToFile());
  EXPECT_EQ(L->FileName(), Path("denied.log"));
  EXPECT_EQ(L->ErrorText(), u"Permission denied") << "the system's reason";
  auto* Memory = dynamic_cast<TMemoryStream*>(L->Stream());
  ASSERT_NE(Memory, nullptr);
  L->Log(u"still logging");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Memory->Memory()), Memory->GetSize()),
            "\xEF\xBB\xBFstill logging\r\n");

  const std::u16string Long(1000, u'x');
  // A line takes 1000 bytes plus CR LF, 1002 in all, so at most FileLogMemoryLimit / 1000 lines
  // fit and at least 10 are dropped. Lines are refused whole, which leaves fewer than 1002 bytes
  // unused.
  const int Lines = FileLogMemoryLimit / 1000 + 10;
  for (int I = 0; I < Lines; ++I) L->Log(Long);
  EXPECT_LE(Memory->GetSize(), FileLogMemoryLimit);
  EXPECT_GT(Memory->GetSize(), FileLogMemoryLimit - 1002);
  EXPECT_GE(L->DroppedLines(), 10);
  L->Free();
  EXPECT_FALSE(FileExists(Path("denied.log")));
}

TEST_F(FileLogTest, DefaultNameIsTheExecutablesWithTheLogExtension) {
  const std::u16string Name = ChangeExt(ExeName(), u".log");
  ASSERT_FALSE(FileExists(Name)) << "left over: " << ToUtf8(Name);
  auto* L = new TFileLog;
  EXPECT_TRUE(L->ToFile());
  L->Log(u"x");
  L->Free();
  EXPECT_EQ(TTempDir::Read(ToUtf8(Name)), "\xEF\xBB\xBFx\r\n");
  // This log lies outside the temporary folder, so the test removes it itself; left there, it
  // would fail the first assertion of the next run.
  ForceDeleteFile(Name);
}
