// Show path expansion, the store chain and link files, and the disk boundary of show names.
#include "show/ShowPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "foundation/TextConv.h"
#include "show/FileLinker.h"
#include "show/FileSource.h"
#include "show/ShowDiskPath.h"
#include "show/StoreChain.h"
#include "support/AssertText.h"
#include "ShowFixtures.h"
#include "support/TempDir.h"

namespace {
namespace showpaths_test {

namespace fs = std::filesystem;

// Builds small folders of files in a temporary directory and checks how show names turn into disk
// paths. Names holding a token go through a path modifier list or the store chain; chain names
// then pass through link files, and the last test takes a resolved name to the disk. The chain and
// one modifier list are shared by the whole process, so a test that sets them must also clear
// them, or later tests would resolve against its folders. Expansion and disk access are checked
// separately, because an expanded name may stand for a file that does not exist.
void WriteFile(const std::string& Path, const std::string& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  FILE* F = std::fopen(Path.c_str(), "wb");
  // A fatal assertion returns from this helper alone: the test that called it is marked failed but
  // runs on without the file.
  ASSERT_TRUE(F);
  std::fwrite(Bytes.data(), 1, Bytes.size(), F);
  std::fclose(F);
}

// Every file below Root with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& Root) {
  // Keyed by path, so two snapshots compare equal whatever order the folders are walked in.
  // Folders get a marker, so even a newly made empty folder shows as a difference.
  std::map<std::string, std::string> Files;
  for (const auto& E : fs::recursive_directory_iterator(Root))
    Files[E.path().string()] = E.is_regular_file() ? TTempDir::Read(E.path().string()) : "(folder)";
  return Files;
}

// The process-wide chain for one test.
class TChainScope {
 public:
  // Writable is the index in Folders of the node that may be written: with 1, the first node
  // reports read only and the second does not.
  TChainScope(const std::vector<std::string>& Folders, int32_t Writable) {
    std::vector<std::u16string> F;
    for (const std::string& S : Folders) F.push_back(U(S));
    BuildStoreChain(F, Writable);
  }
  // Runs on an early return from a failed ASSERT too, so the chain cannot outlive its test. A test
  // may also free the chain itself beforehand, as the first one does.
  ~TChainScope() { FreeStoreChain(); }
};

}  // namespace showpaths_test
using namespace showpaths_test;

TEST(ShowPaths, StoreTokensResolveThroughTheChain) {
  TTempDir Dir;
  const std::string Store = Dir.File("store");
  WriteFile(Store + "/Slide Styles/a/b.png", "style");
  WriteFile(Store + "/Transitions/fade.fx", "effect");
  WriteFile(Store + "/x.png", "x");
  TChainScope Chain({Store}, 0);
  // The token stands for the "Slide Styles" folder below the store, and the result has "/"
  // throughout. The next line shows that the token's case does not matter.
  EXPECT_EQ(ExpandShowPath(nullptr, u"%styles%\\a\\b.png"), U(Store + "/Slide Styles/a/b.png"));
  EXPECT_EQ(ExpandShowPath(nullptr, u"%STYLES%/a/b.png"), U(Store + "/Slide Styles/a/b.png"));
  EXPECT_EQ(ExpandShowPath(nullptr, u"%effects%\\fade.fx"), U(Store + "/Transitions/fade.fx"));
  // The "|2" part belongs to no file on disk; it has to survive expansion unchanged.
  EXPECT_EQ(ExpandShowPath(nullptr, u"%store%\\x.png|2"), U(Store + "/x.png|2"));
  // The macro rewrite gives a name relative to the store and needs no file: y.png was never
  // written. The %store% token vanishes, %styles% becomes its folder name, and a plain name passes
  // through.
  EXPECT_EQ(RewriteStoreMacro(u"%Store%/sub/y.png"), u"sub/y.png");
  EXPECT_EQ(RewriteStoreMacro(u"%styles%/y.png"), u"Slide Styles/y.png");
  EXPECT_EQ(RewriteStoreMacro(u"plain/y.png"), u"plain/y.png");
  // Without a chain the path only gets "/" separators.
  FreeStoreChain();
  EXPECT_EQ(ResolveStorePath(u"a\\b.png"), u"a/b.png");
}

TEST(ShowPaths, PathModifiersTakeTheFirstFolderHoldingTheFileElseTheLastDefault) {
  TTempDir Dir;
  const std::string First = Dir.File("first"), Second = Dir.File("second");
  fs::create_directories(First);
  WriteFile(Second + "/x.png", "x");

  TPathModifiersList List;
  EXPECT_EQ(List.Add(u"tok", U(First), false), 0);
  // Add returns the index of the new item, or -1 for an empty name. The token is kept in lower
  // case between percent signs, and the folder loses its trailing separator.
  EXPECT_EQ(List.Add(u"%TOK%", U(Second + "/"), false), 1);
  EXPECT_EQ(List.Item(1).Name, u"%tok%");
  EXPECT_EQ(List.Item(1).Path, U(Second));
  EXPECT_EQ(List.Add(u"", U(First), false), -1);
  // Both items match the token, but x.png lies in the second folder, so the second is taken.
  // Unlike a store token, a modifier leaves the rest of the name as written, backslash included.
  EXPECT_EQ(ExpandShowPath(&List, u"%tok%\\x.png"), U(Second) + u"\\x.png");
  EXPECT_EQ(ExpandShowPath(&List, u"%Tok%\\x.png|frame2"), U(Second) + u"\\x.png|frame2");

  // Neither folder has it: the last default wins; without a default the token stays.
  EXPECT_EQ(ExpandShowPath(&List, u"%tok%\\y.png"), u"%tok%\\y.png");
  TPathModifiersList Defaults;
  // No folder here holds y.png. The second item wins as the last default: neither the first
  // default nor the last item, which is no default, may be taken.
  Defaults.Add(u"tok", U(First), true);
  Defaults.Add(u"tok", U(Second), true);
  Defaults.Add(u"tok", U(Dir.File("third")), false);
  EXPECT_EQ(ExpandShowPath(&Defaults, u"%tok%\\y.png"), U(Second) + u"\\y.png");
  // An unknown token is left and the scan goes on.
  EXPECT_EQ(ExpandShowPath(&Defaults, u"%nope%\\%tok%\\y.png"), u"%nope%\\" + U(Second) + u"\\y.png");

  // A folder holding the file wins over a default item listed after it for the same token.
  TPathModifiersList FoundThenDefault;
  FoundThenDefault.Add(u"tok", U(Second), false);
  FoundThenDefault.Add(u"tok", U(First), true);
  EXPECT_EQ(ExpandShowPath(&FoundThenDefault, u"%tok%\\x.png"), U(Second) + u"\\x.png");
  EXPECT_EQ(ExpandShowPath(&FoundThenDefault, u"%tok%\\y.png"), U(First) + u"\\y.png");

  // The list has three items, so position 4 is refused; position 0 pushes the others back.
  EXPECT_FALSE(Defaults.Insert(4, u"tok", U(First), false));
  EXPECT_TRUE(Defaults.Insert(0, u"other", U(First), false));
  EXPECT_EQ(Defaults.Item(0).Name, u"%other%");

  // The process-wide list.
  SetPathModifiers(List);
  EXPECT_TRUE(ShowFileExists(u"%tok%\\x.png"));
  EXPECT_FALSE(ShowFileExists(u"%tok%\\y.png"));
  // Emptying the list keeps the token from reaching later tests, and the next check shows that the
  // token then no longer resolves.
  SetPathModifiers(TPathModifiersList());
  EXPECT_FALSE(ShowFileExists(u"%tok%\\x.png"));
}

TEST(ShowPaths, TheChainPrefersTheNodeHoldingTheFileElseTheWritableOne) {
  TTempDir Dir;
  const std::string A = Dir.File("A"), B = Dir.File("B"), C = Dir.File("C");
  for (const std::string& F : {A, B}) fs::create_directories(F);
  // A and B stay empty, so a hit in C proves that the search goes past both the first and the
  // writable node.
  WriteFile(C + "/only/c.png", "c");
  TChainScope Chain({A, B, C}, 1);
  ASSERT_TRUE(StoreChain());
  EXPECT_TRUE(StoreChain()->ReadOnly());
  EXPECT_FALSE(StoreChain()->Next()->ReadOnly());
  EXPECT_EQ(StoreChain()->Name(), u"Mirror");
  EXPECT_EQ(ResolveStorePath(u"%store%\\only\\c.png"), U(C + "/only/c.png"));
  // No node holds this name, so it falls to B, the writable node, and not to A, the first.
  EXPECT_EQ(ResolveStorePath(u"%store%\\nowhere.png"), U(B + "/nowhere.png"));
  // An absolute path resolves in the node it lies under, else stays as it is.
  EXPECT_EQ(ResolveStorePath(U(C + "/only/c.png")), U(C + "/only/c.png"));
  EXPECT_EQ(ResolveStorePath(U(Dir.File("elsewhere/z.png"))), U(Dir.File("elsewhere/z.png")));
  EXPECT_TRUE(ExistsInStoreChain(StoreChain(), u"only/c.png"));
  EXPECT_FALSE(ExistsInStoreChain(StoreChain(), u"nowhere.png"));
  // Matching looks at the name alone: rel/x.png does not exist. A relative name suits the node,
  // while an absolute one must lie below it, and B is not below A.
  EXPECT_TRUE(StoreNodeMatches(StoreChain(), u"rel/x.png"));
  EXPECT_FALSE(StoreNodeMatches(StoreChain(), U(B + "/x.png")));
}

TEST(ShowPaths, LinkFilesResolveWithoutWritingAnything) {
  TTempDir Dir;
  const std::string Store = Dir.File("store");
  WriteFile(Store + "/pics/real.png", "real picture");
  // A link file is named after the missing file plus ".vyklnk", and its items are relative to the
  // store with either separator. Here hop.png leads to moved.png and that to real.png, whose own
  // link file names both in return.
  WriteFile(Store + "/pics/moved.png.vyklnk", "item1=pics\\real.png\r\n");
  WriteFile(Store + "/pics/real.png.vyklnk", "item1=pics\\moved.png\r\nitem2=pics/hop.png\r\n");
  WriteFile(Store + "/pics/hop.png.vyklnk", "item1=pics/moved.png\r\n");
  WriteFile(Store + "/loop/a.png.vyklnk", "item1=loop/b.png\r\n");
  WriteFile(Store + "/loop/b.png.vyklnk", "item1=loop/a.png\r\n");
  WriteFile(Store + "/empty.png.vyklnk", "");
  TChainScope Chain({Store}, 0);
  const auto Before = Snapshot(Store);

  EXPECT_EQ(ResolveStorePath(u"%store%\\pics\\moved.png"), U(Store + "/pics/real.png"));
  EXPECT_EQ(ResolveStorePath(u"%store%\\pics\\hop.png"), U(Store + "/pics/real.png"));
  EXPECT_EQ(ResolveStorePath(u"%store%\\loop\\a.png"), U(Store + "/loop/a.png"));  // a cycle ends
  // An empty link file names no target, so the name resolves to itself and does not count as
  // existing.
  EXPECT_EQ(ResolveStorePath(u"%store%\\empty.png"), U(Store + "/empty.png"));
  EXPECT_TRUE(ExistsInStoreChain(StoreChain(), u"pics/moved.png"));
  EXPECT_FALSE(ExistsInStoreChain(StoreChain(), u"empty.png"));

  TRef<TFileLinker> Linker = MakeRef<TFileLinker>(U(Store), u"pics\\hop.png", false);
  EXPECT_EQ(Linker->GetResolvedName(), U(Store + "/pics/real.png"));
  // The items are the names passed on the way, without the real file. Started from real.png below,
  // they are the entries of its own link file in their order.
  EXPECT_EQ(Linker->Items(), (std::vector<std::u16string>{u"pics/hop.png", u"pics/moved.png"}));
  TRef<TFileLinker> Direct = MakeRef<TFileLinker>(U(Store), U(Store + "/pics/real.png"), true);
  EXPECT_EQ(Direct->ResolvedName(), U(Store + "/pics/real.png"));
  EXPECT_EQ(Direct->Items(), (std::vector<std::u16string>{u"pics/moved.png", u"pics/hop.png"}));
  int32_t Steps = 0;
  EXPECT_EQ(FollowLinkFiles(U(Store + "/"), U(Store + "/loop/a.png"), Steps), U(Store + "/loop/a.png"));
  // The cycle a, b, a is ended by the step count passing its limit, and the starting name comes
  // back.
  EXPECT_GT(Steps, MaxLinkSteps);
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TFileLinker>(U(Store), U(Dir.File("outside.png")), true); }),
            u"TFileLinker.Create: AFileName Error");
  // Released before the last snapshot, so a write made on release would show there too.
  Linker = nullptr;
  Direct = nullptr;

  // Two threads resolving one linked name at once.
  std::atomic<int> Wrong{0};
  // Wrong answers are counted in an atomic and checked once after both threads have joined.
  auto Resolve = [&] {
    for (int I = 0; I < 100; ++I)
      if (ResolveStorePath(u"%store%\\pics\\hop.png") != U(Store + "/pics/real.png")) ++Wrong;
  };
  std::thread T1(Resolve), T2(Resolve);
  T1.join();
  T2.join();
  EXPECT_EQ(Wrong.load(), 0);
  EXPECT_EQ(Snapshot(Store), Before);
}

TEST(ShowPaths, ShowNamesMeetTheDiskWithEitherSeparatorAndAnyCase) {
  TTempDir Dir;
  WriteFile(Dir.File("photos/img_1.jpg"), "jpeg bytes");
  // Below the temporary folder, both the separators and the letter case differ from the disk.
  const std::u16string WindowsName = U(Dir.Path()) + u"\\Photos\\IMG_1.JPG";
  EXPECT_EQ(ShowDiskPath(WindowsName), U(Dir.File("photos/img_1.jpg")));
  EXPECT_TRUE(ShowFileOnDisk(WindowsName));
  EXPECT_TRUE(ShowFolderOnDisk(U(Dir.Path()) + u"\\PHOTOS"));
  EXPECT_FALSE(ShowFileOnDisk(U(Dir.Path()) + u"\\PHOTOS"));
  TRef<TRealFileSource> Source = MakeRef<TRealFileSource>();
  TRef<TStream> S = Source->OpenLockedStream(WindowsName);
  ASSERT_TRUE(S);
  EXPECT_EQ(S->GetSize(), 10);
  EXPECT_TRUE(Source->OpenLockedStream(WindowsName + u"|frame2"));
  EXPECT_FALSE(Source->OpenLockedStream(U(Dir.Path()) + u"\\Photos\\missing.jpg"));

  // A FIFO named by a show is never opened (the test would hang on its read).
  const std::string Fifo = Dir.File("pipe.png");
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  // The FIFO exists under exactly this name, so its type alone must make the look-up refuse it.
  EXPECT_FALSE(ShowFileOnDisk(U(Fifo)));
  EXPECT_FALSE(Source->OpenLockedStream(U(Fifo)));
  EXPECT_FALSE(OpenShowDiskFile(U(Fifo)));
}

}  // namespace
