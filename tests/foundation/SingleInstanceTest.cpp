#include "foundation/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/TextConv.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Copies of the probe program at two paths, and a runtime folder for their locks.
struct TProbes {
  TTempDir Dir;
  std::string First, Other, Runtime;
  TProbes() {
    fs::create_directories(Dir.File("a"));
    fs::create_directories(Dir.File("b"));
    fs::create_directories(Dir.File("run"));
    First = Dir.File("a/player");
    Other = Dir.File("b/player");
    Runtime = Dir.File("run");
    fs::copy_file(VYK_INSTANCEPROBE, First);
    fs::copy_file(VYK_INSTANCEPROBE, Other);
  }
  std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + Runtime}; }
  // The first line a probe prints: "1" when it saw another copy, "0" when not.
  std::string Probe(const std::string& Path) const {
    int Status = -1;
    const std::string Out = RunProgram({Path}, Status, Env());
    EXPECT_EQ(Status, 0);
    return Out.substr(0, Out.find('\n'));
  }
};

}  // namespace

TEST(SingleInstance, ASecondCopyFromTheSamePathSeesTheFirst) {
  TProbes P;
  std::string LockPath;
  {
    TChildProcess Running({P.First, "hold"}, P.Env());
    EXPECT_EQ(Running.ReadLine(), "0");
    LockPath = Running.ReadLine();
    EXPECT_EQ(fs::path(LockPath).parent_path(), P.Runtime);
    struct stat St;
    ASSERT_EQ(stat(LockPath.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);

    EXPECT_EQ(P.Probe(P.First), "1");
    EXPECT_EQ(P.Probe(P.Other), "0");  // another path, another lock
  }
  // The lock went with the process that held it, and so did its file; a run of its own
  // leaves none either.
  EXPECT_FALSE(fs::exists(LockPath));
  EXPECT_EQ(P.Probe(P.First), "0");
  EXPECT_FALSE(fs::exists(LockPath));
  EXPECT_TRUE(fs::is_empty(P.Runtime));
}

// A copy that started while another held the lock keeps the file it opened; the holder
// removes that file as it ends. The copy must then see a copy that started afterwards (with
// a new file at the path), not take the lock of the removed file for its own; with no other
// copy left it takes the lock over at the path, and removes the file in its turn.
TEST(SingleInstance, ACopyThatOutlivesTheHolderSeesTheCopiesAtThePath) {
  TProbes P;
  TChildProcess First({P.First, "hold"}, P.Env());
  EXPECT_EQ(First.ReadLine(), "0");
  const std::string LockPath = First.ReadLine();
  TChildProcess Second({P.First, "hold"}, P.Env());
  EXPECT_EQ(Second.ReadLine(), "1");
  Second.ReadLine();
  EXPECT_EQ(First.Wait(), 0);
  EXPECT_FALSE(fs::exists(LockPath));

  TChildProcess Third({P.First, "hold"}, P.Env());
  EXPECT_EQ(Third.ReadLine(), "0");
  Third.ReadLine();
  ASSERT_TRUE(Second.WriteLine(""));
  EXPECT_EQ(Second.ReadLine(), "1") << "the copy holding the file at the path runs";

  EXPECT_EQ(Third.Wait(), 0);
  ASSERT_TRUE(Second.WriteLine(""));
  EXPECT_EQ(Second.ReadLine(), "0");
  EXPECT_TRUE(fs::exists(LockPath));
  EXPECT_EQ(P.Probe(P.First), "1") << "the copy that took the lock over holds it";
  EXPECT_EQ(Second.Wait(), 0);
  EXPECT_FALSE(fs::exists(LockPath));
}

TEST(SingleInstance, ALinkPlantedAtTheLockPathIsNotFollowed) {
  TProbes P;
  {
    TChildProcess Running({P.First, "hold"}, P.Env());
    Running.ReadLine();
    const std::string LockPath = Running.ReadLine();
    Running.Wait();
    fs::remove(LockPath);
    fs::create_symlink(P.Dir.File("target"), LockPath);
  }
  EXPECT_EQ(P.Probe(P.First), "0");  // runs as if alone
  EXPECT_FALSE(fs::exists(P.Dir.File("target")));
}

TEST(SingleInstance, LockNameAndFolder) {
  EXPECT_EQ(InstanceMutexName(u"/opt/q/player"), u"Instance_ID" u"1440210" u"57046881" u"124948418" u"player");

  InitializeFileStreams();
  TTempDir Dir;
  const std::u16string Name = InstanceMutexName(ExeName()) + u".lock";
  const std::u16string Temp = FromUtf8(Dir.File("tmp")), Runtime = FromUtf8(Dir.File("run"));
  fs::create_directories(Dir.File("tmp"));
  fs::create_directories(Dir.File("run"));
  const std::string TmpPath = Dir.File("tmp"), RunPath = Dir.File("run"), Missing = Dir.File("missing");
  TScopedEnv TmpDir("TMPDIR", TmpPath.c_str());
  struct {
    const char* Runtime;
    std::u16string Folder;
  } const Cases[] = {
      {RunPath.c_str(), Runtime},
      {nullptr, Temp},
      {"", Temp},
      {"run", Temp},  // a relative value does not count
      {Missing.c_str(), Temp},
  };
  for (const auto& C : Cases) {
    TScopedEnv Env("XDG_RUNTIME_DIR", C.Runtime);
    EXPECT_EQ(InstanceLockPath(), C.Folder + u"/" + Name) << (C.Runtime ? C.Runtime : "(unset)");
  }
}
