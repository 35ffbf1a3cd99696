// Opening shows: packed shows with their version keys and failure texts, folder shows with
// their base folder, path modifiers and store chain, the redirections and orientations of the
// mapped sources, and the entry windows that report to the load throttle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShowFixtures.h"
#include "foundation/FileUtils.h"
#include "foundation/IniParser.h"
#include "foundation/NumberText.h"
#include "foundation/PartialStream.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "imaging/Image.h"
#include "show/MappedFileSource.h"
#include "show/ShowLocator.h"
#include "show/ShowPaths.h"
#include "show/ShowTreeText.h"
#include "show/StoreChain.h"
#include "support/LinesLog.h"

namespace showlocator_test {

// The whole content of Stream (nil: "<nil>").
std::string ContentOf(TStream* Stream) {
  if (!Stream) return "<nil>";
  std::string S;
  char Buffer[4096];
  for (;;) {
    // The second argument is the buffer's last index and the fourth the number of bytes wanted,
    // here 4095 and 4096.
    const int32_t Got = Stream->Read(Buffer, sizeof Buffer - 1, 0, sizeof Buffer);
    // A short read does not end the loop; only zero or a negative result does.
    if (Got <= 0) break;
    S.append(Buffer, static_cast<size_t>(Got));
  }
  return S;
}

std::string Opened(TFileAccessor* Accessor, const std::u16string& Name) {
  // The temporary reference keeps the stream alive until ContentOf returns. A name that does not
  // open gives "<nil>", which differs from the "" of an empty file.
  return ContentOf(Accessor->OpenStream(Name).Get());
}

// Redirections whose targets lie in the folder At ("" in a packed show).
std::string FileMapLines(const std::string& At) {
  // The lines cover, in order: a quoted name that contains "=", the same name in other case with a
  // second target, a chain from x.txt over y.txt to z.txt with stray spaces and quotes, a cycle of
  // p.txt and q.txt, and three lines to be ignored because they have no "=", no name or no target.
  return "[FileMap]\n"
         ";\"a=b\"=\"" + At + "c.txt\"\n"
         ";\"A=B\"=second.txt\n"
         ";x.txt=y.txt\n"
         ";y.txt= \"" + At + "z.txt\" \n"
         ";p.txt=q.txt\n"
         ";q.txt=p.txt\n"
         ";novalue\n"
         ";=c.txt\n"
         ";" + At + "k.txt=\n";
}

TEST(ShowLocator, PackedShowOpensWithItsVersionKeys) {
  TTempDir Dir;
  const auto Paths = WriteShows(
      Dir, {{"full.vyk", {"--entry", "Project.vyk", "1",
                          "[Main]\nVykVersion=9.1\nminorversion=34\n[Times]\nopt_slidescount=1\nopt_synchpos1=3000\n[Slide1]\n"}},
            {"bare.vyk", {"--entry", "Project.vyk", "0", "[Main]\n"}},
            {"noproject.vyk", {"--entry", "other.txt", "0", "x"}},
            {"notrailer.vyk", {"--entry", "Project.vyk", "0", "[Main]\n", "--no-trailer"}}});
  // Error starts with other text, so the check below proves that a successful open clears it.
  std::u16string Error = u"x";
  TRef<TVykShowLocator> Full = OpenShow(U(Paths[0]), Error);
  ASSERT_TRUE(Full);
  EXPECT_EQ(Error, u"");
  EXPECT_TRUE(Full->Packed());
  EXPECT_EQ(Full->Version(), u"9.1");
  EXPECT_EQ(Full->MinorVersion(), 34);
  EXPECT_EQ(Full->ProjectName(), u"Project.vyk");
  EXPECT_EQ(Full->Accessor()->BaseFolder, U(Dir.Path() + "/"));
  TVykSource* Source = Full->GetSource();
  ASSERT_TRUE(Source);
  // Asking again must give the same object, not a second parse of the project.
  EXPECT_EQ(Full->GetSource(), Source);
  // The show lasts until the end of its last slide, and the only slide ends at 3000.
  EXPECT_EQ(Source->ShowDuration(), 3000);

  TRef<TVykShowLocator> Bare = OpenShow(U(Paths[1]), Error);
  ASSERT_TRUE(Bare);
  EXPECT_EQ(Bare->Version(), u"");
  // A missing minor version reads as -1, which keeps it apart from a stored 0.
  EXPECT_EQ(Bare->MinorVersion(), -1);

  // A container without a project and a missing file have their own texts. A file without its
  // trailer gives an empty text, so an empty Error does not mean success; only the returned
  // reference tells.
  const struct {
    std::string Path;
    const char16_t* Text;
  } Failures[] = {{Paths[2], u"Executable SlideShow Open Error"},
                  {Paths[3], u""},
                  {Dir.File("missing.vyk"), u"Slideshow File not Found"}};
  for (const auto& F : Failures) {
    Error = u"x";
    EXPECT_FALSE(OpenShow(U(F.Path), Error)) << F.Path;
    EXPECT_EQ(Error, F.Text) << F.Path;
  }
}

// A show whose times do not fit together, or whose project is there but does not load, is
// refused as damaged: no container text (the player says "Can`t Load Show"), the reason in the
// log; packed and as a folder alike.
TEST(ShowLocator, DamagedShowsAreRefusedWithTheirReasonLogged) {
  TTempDir Dir;
  std::string Deep = "[Main]\n[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n";
  // The loop includes MaxIniNesting, so it opens one object more than the limit allows, and none
  // is closed in between.
  for (int I = 0; I <= MaxIniNesting; ++I) Deep += "object B" + std::to_string(I) + ":Box\n";
  const struct {
    const char* Name;
    std::string Project;
    std::u16string Logged;
  } Cases[] = {
      {"decreasing", "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=4000\n[Slide1]\n[Slide2]\n",
       u"refused as damaged: slide 2 ends at 4000 ms, before the end of slide 1 at 5000 ms"},
      {"count past the ends", "[Times]\nopt_slidescount=3\nopt_synchpos1=5000\n[Slide1]\n[Slide2]\n[Slide3]\n",
       u"refused as damaged: slide 2 of 3 has no end"},
      {"no slide section", "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=6000\n[Slide1]\n",
       u"refused as damaged: slide 2 has no section"},
      {"nested too deeply", Deep, u"nest deeper than " + IntToStr(MaxIniNesting) + u" levels"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Packed = WriteShow(Dir, std::string(C.Name) + ".vyk", {"--entry", "Project.vyk", "1", C.Project});
    const std::string Folder = Dir.File(std::string(C.Name) + "-folder");
    std::filesystem::create_directories(Folder);
    {
      // Binary mode writes the text unchanged, and the inner block closes the file before
      // OpenProject reads it.
      std::ofstream Out(Folder + "/Project.vyk", std::ios::binary);
      Out << C.Project;
    }
    TLinesLog* Log = InstallLinesLog();
    std::u16string Error = u"x";
    EXPECT_FALSE(OpenShow(U(Packed), Error));
    EXPECT_EQ(Error, u"");
    EXPECT_FALSE(OpenProject(U(Folder + "/Project.vyk")));
    // The reason is logged once for the packed show and once for the folder.
    EXPECT_EQ(Log->Count(C.Logged), 2);
  }
}

TEST(ShowLocator, FileMapRedirectsInAnyCaseChainsAndCutsCycles) {
  TTempDir Dir;
  // Names in a folder show are disk paths.
  const std::string At = Dir.File("folder") + "/";
  const auto Paths = WriteShows(
      Dir, {{"packed.vyk", {"--entry", "Project.vyk", "0", "[Main]\n" + FileMapLines(""), "--entry", "c.txt", "0", "C",
                            "--entry", "z.txt", "1", "Z", "--entry", "k.txt", "0", "K"}},
            {"folder", {"--folder", "--entry", "Project.vyk", "0", "[Main]\n" + FileMapLines(At), "--entry", "c.txt",
                        "0", "C", "--entry", "z.txt", "0", "Z", "--entry", "k.txt", "0", "K"}}});
  std::u16string Error;
  TRef<TVykShowLocator> Packed = OpenShow(U(Paths[0]), Error);
  TRef<TVykShowLocator> Folder = OpenProject(U(Paths[1] + "/Project.vyk"));
  ASSERT_TRUE(Packed && Folder);
  // Both kinds of show must give the same results; only the names differ, as the folder's targets
  // and its k.txt carry the folder in front.
  for (TVykShowLocator* L : {Packed.Get(), Folder.Get()}) {
    const std::u16string Prefix = L == Folder.Get() ? U(At) : u"";
    auto* Source = dynamic_cast<TMappedFileSource*>(L->Accessor()->Source());
    ASSERT_TRUE(Source);
    // The lookup ignores case and collects the targets of both lines in the order they were
    // written.
    EXPECT_EQ(Source->TargetsOf(u"a=B"), (std::vector<std::u16string>{Prefix + u"c.txt", u"second.txt"}));
    // The first target, c.txt, is the one that opens; second.txt is in neither show.
    EXPECT_EQ(Opened(L->Accessor(), u"a=b"), "C");
    EXPECT_EQ(Opened(L->Accessor(), u"X.TXT"), "Z");
    // Following p.txt leads to q.txt and back to p.txt. The cycle has to end in no stream instead
    // of an endless search.
    EXPECT_EQ(Opened(L->Accessor(), u"p.txt"), "<nil>");
    // The line for k.txt has no target and is ignored, so the name still opens its own entry.
    EXPECT_EQ(Opened(L->Accessor(), Prefix + u"k.txt"), "K");
    EXPECT_TRUE(Source->TargetsOf(u"novalue").empty());
    EXPECT_TRUE(Source->TargetsOf(u"").empty());
  }
}

TEST(ShowLocator, FileMapAndRotationLines) {
  // The semicolon is optional and spaces around an unquoted name or value are dropped. Inside
  // quotes "=" belongs to the name, and a doubled quote stays doubled. A missing "=", an empty
  // side or an unclosed quote refuses the line.
  const struct {
    const char16_t* Line;
    bool Ok;
    const char16_t* Key;
    const char16_t* Value;
  } Maps[] = {{u";\"a=b\"=\"c\"", true, u"a=b", u"c"}, {u"x = y", true, u"x", u"y"},
              {u";\"q\"\"=r\"=s", true, u"q\"\"=r", u"s"}, {u";abc", false, u"", u""},
              {u";=c", false, u"", u""},              {u";k= ", false, u"", u""},
              {u";\"unclosed=x", false, u"", u""}};
  for (const auto& M : Maps) {
    std::u16string K, V;
    EXPECT_EQ(ParseFileMapLine(M.Line, K, V), M.Ok) << ToUtf8(M.Line);
    // The outputs are compared only after a success; what a refused line leaves in them is not
    // part of the contract.
    if (M.Ok) {
      EXPECT_EQ(K, M.Key);
      EXPECT_EQ(V, M.Value);
    }
  }
  // This form is stricter than the one above: the semicolon and the closed quotes are required,
  // and the code must follow "=" directly with nothing after it. Only 1, 3, 6 and 8 are accepted
  // here, while 2 is refused although it is a number.
  const struct {
    const char16_t* Line;
    int32_t Code;  // 0: ignored
  } Rotations[] = {{u";\"IMG.JPG\"=6", 6}, {u";\"a\"=3", 3}, {u";\"a\"=8", 8},   {u";\"a\"=1", 1},
                   {u";\"a\"=2", 0},       {u";\"a\"=6x", 0}, {u";\"a\"= 6", 0}, {u"\"a\"=6", 0},
                   {u";\"a\"=", 0},        {u";\"a=6", 0}};
  for (const auto& R : Rotations) {
    std::u16string Name;
    int32_t Code = 0;
    EXPECT_EQ(ParseRotationLine(R.Line, Name, Code), R.Code != 0) << ToUtf8(R.Line);
    if (R.Code) {
      EXPECT_EQ(Code, R.Code);
    }
  }
}

TEST(ShowLocator, RotationStateTurnsImages) {
  TTempDir Dir;
  const std::string Project =
      "[Main]\n[RotationState]\n;\"IMG.JPG\"=6\n;\"half.jpg\"=3\n;\"left.jpg\"=8\n;\"two.jpg\"=2\n;\"six.jpg\"=6x\n";
  const std::string Path = WriteShow(Dir, "r.vyk", {"--entry", "Project.vyk", "0", Project});
  std::u16string Error;
  TRef<TVykShowLocator> L = OpenShow(U(Path), Error);
  ASSERT_TRUE(L);
  // The hook is borrowed from the show's source, so L has to live as long as it is used.
  const TLevelHookFactory& Hook = L->Accessor()->Source()->ImageLoadHook();
  ASSERT_TRUE(Hook);
  const struct {
    const char16_t* Name;
    TLevelHook Expected;
    bool Swapped;
  } Cases[] = {{u"img.jpg", RotateCWHook, true},   {u"HALF.JPG", Rotate180Hook, false},
               {u"left.jpg", RotateCCWHook, true}, {u"two.jpg", nullptr, false},
               {u"six.jpg", nullptr, false},       {u"other.jpg", nullptr, false}};
  for (const auto& C : Cases) {
    TImageParams Info;
    Info.FileName = C.Name;
    Info.Size = {40, 30};
    // The call also changes Info, so it must come before the size checks. A quarter turn makes 40
    // x 30 into 30 x 40, while a half turn or no turn keeps the size.
    EXPECT_EQ(Hook(&Info), C.Expected) << ToUtf8(C.Name);
    EXPECT_EQ(Info.Size.X, C.Swapped ? 30 : 40) << ToUtf8(C.Name);
    EXPECT_EQ(Info.Size.Y, C.Swapped ? 40 : 30) << ToUtf8(C.Name);
  }
}

// In a folder show "a.png|2" opens a.png. In a packed show the suffix is part of the entry name,
// so "b.png|2" is found only under its whole name, and neither form stands in for the other.
TEST(ShowLocator, PipeSuffixOpensTheFileInAFolderShowOnly) {
  TTempDir Dir;
  const auto Paths = WriteShows(
      Dir, {{"folder", {"--folder", "--entry", "Project.vyk", "0", "[Main]\n", "--entry", "a.png", "0", "PNG"}},
            {"packed.vyk", {"--entry", "Project.vyk", "0", "[Main]\n", "--entry", "a.png", "0", "PNG", "--entry",
                            "b.png|2", "0", "WHOLE"}}});
  TRef<TVykShowLocator> Folder = OpenProject(U(Paths[0] + "/Project.vyk"));
  ASSERT_TRUE(Folder);
  EXPECT_FALSE(Folder->Packed());
  EXPECT_EQ(Opened(Folder->Accessor(), U(Paths[0] + "/a.png|2")), "PNG");
  std::u16string Error;
  TRef<TVykShowLocator> Packed = OpenShow(U(Paths[1]), Error);
  ASSERT_TRUE(Packed);
  EXPECT_EQ(Opened(Packed->Accessor(), u"a.png|2"), "<nil>");
  EXPECT_EQ(Opened(Packed->Accessor(), u"b.png|2"), "WHOLE");
  EXPECT_EQ(Opened(Packed->Accessor(), u"b.png"), "<nil>");
}

TEST(ShowLocator, FolderShowBaseFolderPathModifiersAndStoreChain) {
  TTempDir Dir;
  RunToolScript("showwriter.py", {Dir.File("media"), "--folder", "--entry", "pic.jpg", "0", "JPG"});
  // The show's folder is taken from "opt_exefn", whose last component is a program name; show.exe
  // itself does not have to exist.
  const std::string WithModifiers = "[Main]\nopt_exefn=" + Dir.File("media") +
                                    "/show.exe\n[PathModifiers]\nCount=1\nEnv0=pics\nPath0=" + Dir.File("media") +
                                    "\nDef0=1\nstorepaths=" + Dir.File("s1") + "|" + Dir.File("s2") + "|" +
                                    Dir.File("s3") + "\n";
  const auto Paths = WriteShows(
      Dir, {{"a", {"--folder", "--entry", "Project.vyk", "0", WithModifiers}},
            {"b", {"--folder", "--entry", "Project.vyk", "0", "[Main]\nopt_exefn=C:\\Shows\\Show.exe\n"}}});
  TRef<TVykShowLocator> A = OpenProject(U(Paths[0] + "/Project.vyk"));
  ASSERT_TRUE(A);
  EXPECT_EQ(A->Accessor()->BaseFolder, U(Dir.File("media") + "/"));
  // The expansion only replaces the variable and keeps the backslash. Opening the name below also
  // copes with that separator and with the variable in other case.
  EXPECT_EQ(ExpandShowPathLocked(u"%pics%\\pic.jpg"), U(Dir.File("media") + "\\pic.jpg"));
  EXPECT_EQ(Opened(A->Accessor(), u"%PICS%\\pic.jpg"), "JPG");
  // The three folders in "storepaths" become a chain of three stores in which only the middle one
  // can be written.
  ASSERT_TRUE(StoreChain() && StoreChain()->Next() && StoreChain()->Next()->Next());
  EXPECT_TRUE(StoreChain()->ReadOnly());
  EXPECT_FALSE(StoreChain()->Next()->ReadOnly());
  EXPECT_TRUE(StoreChain()->Next()->Next()->ReadOnly());

  // Without "PathModifiers" the list stays and the chain empties; a folder of another machine
  // gives way to the project's own folder.
  TRef<TVykShowLocator> B = OpenProject(U(Paths[1] + "/Project.vyk"));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Accessor()->BaseFolder, U(Paths[1] + "/"));
  EXPECT_EQ(ExpandShowPathLocked(u"%pics%\\pic.jpg"), U(Dir.File("media") + "\\pic.jpg"));
  EXPECT_EQ(StoreChain(), nullptr);
  EXPECT_FALSE(OpenProject(U(Dir.File("none/Project.vyk"))));
  // The path modifiers are process-wide and outlive both shows, so they are emptied here for the
  // tests that follow.
  SetPathModifiers(TPathModifiersList());
}

// Goes to Folder for its lifetime and back to the folder it found.
struct TWorkingFolder {
  // A member initialiser runs before the constructor's body, so this holds the old folder before
  // the change is made.
  std::u16string Before = CurrentDir(false);
  explicit TWorkingFolder(const std::string& Folder) { ChangeCurrentDir(U(Folder)); }
  ~TWorkingFolder() { ChangeCurrentDir(Before); }
};

TEST(ShowLocator, FolderShowFindsItsMediaFromAnyWorkingFolder) {
  TTempDir Dir;
  std::filesystem::create_directories(Dir.File("trip/Pics"));
  std::filesystem::create_directories(Dir.File("trip/sounds"));
  std::filesystem::create_directories(Dir.File("authoring"));
  std::filesystem::create_directories(Dir.File("elsewhere"));
  Dir.Write("trip/Pics/Beach.JPG", "JPG");
  Dir.Write("trip/sounds/song.mp3", "MP3");
  Dir.Write("trip/beside.png", "PNG");
  // "opt_exefn" names a folder that exists here but holds none of the media.
  Dir.Write("trip/Project.vyk", "[Main]\nopt_exefn=" + Dir.File("authoring") + "/show.exe\n");
  // The relative name only works from the "elsewhere" folder, so the change of folder has to come
  // before OpenProject. The absolute name must give the same results from there.
  for (const std::string& Name : {Dir.File("trip/Project.vyk"), std::string("../trip/Project.vyk")}) {
    SCOPED_TRACE(Name);
    TWorkingFolder Away(Dir.File("elsewhere"));
    TRef<TVykShowLocator> L = OpenProject(U(Name));
    ASSERT_TRUE(L);
    // The base folder is the existing but empty "authoring" folder, so the media below can only be
    // found through the project's own folder.
    EXPECT_EQ(L->Accessor()->BaseFolder, U(Dir.File("authoring") + "/"));
    // Pictures open through the source, sounds resolve to disk paths: relative names as
    // written (either separator, any case), then an absolute Windows name's last component.
    EXPECT_EQ(Opened(L->Accessor(), u"pics\\beach.jpg"), "JPG");
    // The Windows folder means nothing here; the last component alone is looked up beside the
    // project.
    EXPECT_EQ(Opened(L->Accessor(), u"C:\\Users\\me\\Trip\\beside.png"), "PNG");
    EXPECT_EQ(Opened(L->Accessor(), u"pics\\missing.jpg"), "<nil>");
    // The path is replaced in place by the full name in the spelling used on disk, so each lookup
    // starts from a variable of its own.
    std::u16string Sound = u"Sounds/Song.MP3";
    ASSERT_TRUE(L->Accessor()->ResolveDiskPath(Sound));
    EXPECT_EQ(Sound, U(Dir.File("trip/sounds/song.mp3")));
    std::u16string Beside = u"D:\\Music\\BESIDE.PNG";
    ASSERT_TRUE(L->Accessor()->ResolveDiskPath(Beside));
    EXPECT_EQ(Beside, U(Dir.File("trip/beside.png")));
    std::u16string Missing = u"sounds\\none.mp3";
    EXPECT_FALSE(L->Accessor()->ResolveDiskPath(Missing));
  }
}

TEST(ShowLocator, APackedProjectIsInflatedNoFurtherThanTheProjectCap) {
  TLinesLog* Log = InstallLinesLog();
  TTempDir Dir;
  // A project that inflates to 64 MiB, read with a cap of 1 MiB: refused (logged) before the
  // inflater gets far; with the default cap it opens as a show with no readable keys.
  const std::string BombFile = Dir.Write("bomb.bin", RawZeroBomb(int64_t{64} << 20));
  // The entry is written from bytes that are already deflated, so the show file stays small
  // although its project inflates to 67108864 bytes.
  const std::string Path = WriteShow(Dir, "bomb.show", {"--raw-entry", "Project.vyk", "1", "@" + BombFile});
  std::u16string Error;
  TRef<TFileAccessor> Accessor = OpenPackedShow(U(Path), Error);
  ASSERT_TRUE(Accessor);
  // The cap is 1 << 20 = 1048576 bytes, the number named in the log line expected below.
  EXPECT_FALSE(LoadProjectIni(Accessor.Get(), u"Project.vyk", 1 << 20));
  EXPECT_TRUE(Log->Has(u"Packed show entry refused: it inflates to more than 1048576 bytes"));
  EXPECT_TRUE(Log->Has(u"Project \"Project.vyk\" not read: Packed entry too large"));
  EXPECT_TRUE(LoadProjectIni(Accessor.Get(), u"Project.vyk"));
}

TEST(ShowLocator, TheFolderShowsExecutableNameReopensItsProject) {
  TTempDir Dir;
  const std::string Path = WriteShow(Dir, "f", {"--folder", "--entry", "Show.vyk", "0", "[Main]\nVykVersion=7\n"});
  // The two spellings of the program name differ in case to show that the match ignores it. No
  // such program file exists in the folder.
  SetFolderShow(U(Dir.File("Player.EXE")), U(Path + "/Show.vyk"));
  std::u16string Error = u"untouched";
  TRef<TVykShowLocator> L = OpenShow(U(Dir.File("player.exe")), Error);
  // The pairing is process-wide, so it is cleared before the first assertion that could leave the
  // test early.
  SetFolderShow(u"", u"");
  ASSERT_TRUE(L);
  EXPECT_FALSE(L->Packed());
  EXPECT_EQ(L->Version(), u"7");
  EXPECT_EQ(Error, u"untouched");
  // With the pairing cleared, the same name is just a file that does not exist.
  EXPECT_FALSE(OpenShow(U(Dir.File("player.exe")), Error));
}

// It stands outside the test because the callback is a lambda without captures and can reach only
// variables of static lifetime.
int32_t ThrottleCalls = 0;

TEST(ShowLocator, PackedEntriesReportEveryChunkOnce) {
  TTempDir Dir;
  const std::string Path = WriteShow(
      Dir, "t.vyk", {"--entry", "Project.vyk", "0", "[Main]\n", "--entry", "big.bin", "0", "#70000", "--entry",
                     "packed.bin", "1", "#70000"});
  std::u16string Error;
  TRef<TVykShowLocator> L = OpenShow(U(Path), Error);
  ASSERT_TRUE(L);
  SetLoadCallBack(TLoadCallBack(
      [](void*, void*) {
        ++ThrottleCalls;
        return true;
      },
      nullptr));
  for (const char16_t* Name : {u"big.bin", u"packed.bin"}) {
    // The count starts again for each entry, which also drops reports made before this stream was
    // opened.
    ThrottleCalls = 0;
    TRef<TStream> S = L->Accessor()->Source()->OpenLockedStream(Name);
    ASSERT_TRUE(dynamic_cast<TPartialStream*>(S.Get()));
    std::string Bytes(70000, '\0');
    EXPECT_EQ(S->Read(Bytes.data(), 69999, 0, 70000), 70000);
    EXPECT_EQ(Bytes, PatternBytes(70000));
    // Three reports for 70000 bytes fit chunks of 32768, for example: two full ones and a rest of
    // 4464. The stored and the deflated entry must report alike, so inflating adds no reports of
    // its own.
    EXPECT_EQ(ThrottleCalls, 3) << ToUtf8(Name);
  }
  // The callback is process-wide and would go on counting in later tests if it stayed installed.
  SetLoadCallBack(TLoadCallBack());
}

}  // namespace showlocator_test
