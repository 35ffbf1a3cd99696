// Cursor ids over the headless backend: the system shapes, cursors made from cursor files,
// compiled-in resources and images, the name cache, showing and hiding, and the refresh of
// the window under the pointer.
#include "appframe/PlatformMouseCursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appframe/MouseCursor.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/FileStream.h"
#include "foundation/ResourceStream.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"
#include "imaging/Imaging.h"
#include "imaging/IconFixtures.h"
#include "imaging/PixelFormat.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"

namespace {
namespace mousecursortest {

// A 32 x 32 cursor file with its hotspot at (5, 7).
std::string Cursor32() {
  TIcoImage I{32, 32, IconDib(32, 32, 0xFF00FF00)};
  // A cursor file keeps its hotspot in the two directory fields an icon uses for planes and bit
  // count, so 5 and 7 here mean the point (5, 7).
  I.Planes = 5;
  I.BitCount = 7;
  return IcoFile({I}, 2);
}

// A cursor file with a 16-pixel entry (hotspot (1, 2)) and a 48-pixel one (hotspot (5, 7)).
std::string Cursor16And48() {
  TIcoImage Small{16, 16, IconDib(16, 16, 0xFF0000FF)};
  Small.Planes = 1;
  Small.BitCount = 2;
  TIcoImage Large{48, 48, IconDib(48, 48, 0xFFFF0000)};
  Large.Planes = 5;
  Large.BitCount = 7;
  return IcoFile({Small, Large}, 2);
}

// No pixels are filled in, because the tests that use this image look only at sizes, hotspots and
// ids.
TRef<TImage> SolidImage(int32_t W, int32_t H) {
  auto* B = new TDirectBitmap(W, H, PixelFormatA8R8G8B8);
  return ImageFromBitmapHook(B, true, u"cursor image");
}

// Records what its window receives.
struct TWindowLog {
  std::vector<TWndMsg> Msgs;
  intptr_t Proc(TWindowHandle W, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
    Msgs.push_back({W, Msg, WParam, LParam});
    return 0;
  }
};

// Set-up needs the platform before the cursor hooks, and teardown runs the other way round,
// because finalizing the cursors frees handles that the backend still has to hold. One test
// finalizes the cursors itself, so TearDown may finalize them a second time and that call has to
// be harmless.
class MouseCursor : public testing::Test {
 protected:
  void SetUp() override {
    Log = InstallLinesLog();
    ASSERT_EQ(InitializePlatform(TPlatformKind::Headless), TPlatformKind::Headless);
    InitializeFileStreams();
    InitializeImaging();
    InitializePlatformMouseCursor();
    Api = HeadlessWndAPI();
  }
  void TearDown() override {
    FinalizePlatformMouseCursor();
    FinalizePlatform();
  }
  std::u16string Path(const std::string& Name) { return FromUtf8(Dir.File(Name)); }

  TLinesLog* Log = nullptr;
  THeadlessWndAPI* Api = nullptr;
  TTempDir Dir;
};

}  // namespace mousecursortest
}  // namespace

using mousecursortest::MouseCursor;

// The second lookup of the name returns the same id while the backend's count of created cursors
// stays at 1, which shows that the answer came from the cache and not from another load.
TEST_F(MouseCursor, ACursorFileIsReadOnceAndKeepsItsHotspot) {
  Dir.Write("hand.cur", mousecursortest::Cursor32());
  const int32_t Id = CursorFromNameHook(Path("hand.cur"));
  EXPECT_EQ(Id, crCustomFirst);
  EXPECT_EQ(CursorFromNameHook(Path("hand.cur")), Id);
  EXPECT_EQ(Api->CreatedCursors(), 1);
  const THeadlessWndAPI::TColorCursor* C = Api->ColorCursor(CursorHandle(Id));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Width, 32);
  EXPECT_EQ(C->Height, 32);
  EXPECT_EQ(C->HotX, 5);
  EXPECT_EQ(C->HotY, 7);
  EXPECT_EQ(C->Pixels[0], 0xFF00FF00u);
}

// Both entries are 16 pixels away from 32, so only the preference for the larger one decides. They
// differ in hotspot and colour, so a wrong choice shows up in the checks below.
TEST_F(MouseCursor, TheEntryChosenForThirtyTwoPixelsGivesTheHotspot) {
  Dir.Write("two.cur", mousecursortest::Cursor16And48());
  const int32_t Id = CursorFromNameHook(Path("two.cur"));
  const THeadlessWndAPI::TColorCursor* C = Api->ColorCursor(CursorHandle(Id));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Width, 48);  // the nearest larger entry, not scaled
  EXPECT_EQ(C->HotX, 5);
  EXPECT_EQ(C->HotY, 7);
  EXPECT_EQ(C->Pixels[0], 0xFFFF0000u);
}

// A failed load must leave no trace in the name cache: the same name works once the file exists.
// It must not use up an id either, since the first success still gets crCustomFirst.
TEST_F(MouseCursor, MissingOrBrokenFilesGiveNothingAndAreTriedAgain) {
  EXPECT_EQ(CursorFromNameHook(Path("late.cur")), 0);
  EXPECT_TRUE(Log->Has(u"late.cur"));
  Dir.Write("late.cur", mousecursortest::Cursor32());
  EXPECT_EQ(CursorFromNameHook(Path("late.cur")), crCustomFirst);
  // The length 6 is given because the literal starts with a zero byte; without it the string would
  // come out empty and merely repeat the first case.
  for (const std::string& Broken : {std::string(), std::string("not a cursor at all"),
                                    std::string("\0\0\2\0\1\0", 6)}) {
    Dir.Write("broken.cur", Broken);
    EXPECT_EQ(CursorFromNameHook(Path("broken.cur")), 0);
  }
  EXPECT_EQ(Api->CreatedCursors(), 1);
}

TEST_F(MouseCursor, NamesStartingWithAtAreResources) {
  // The data and the table are static because nothing here takes the registration back, so they
  // have to outlive the test body. The entry's name is in capitals while the lookup uses mixed
  // case, so the match must not depend on case.
  static const std::string Data = mousecursortest::Cursor32();
  static const TResourceEntry Entries[] = {{"TESTCURSOR", reinterpret_cast<const uint8_t*>(Data.data()), Data.size()}};
  RegisterResourceTable(Entries, 1);
  const int32_t Id = CursorFromNameHook(u"@TestCursor");
  EXPECT_NE(Id, 0);
  EXPECT_EQ(CursorFromNameHook(u"@TestCursor"), Id);
  EXPECT_EQ(CursorFromNameHook(u"@NoSuchCursor"), 0);

  // "@" alone is a file name.
  const std::filesystem::path Saved = std::filesystem::current_path();
  // The name "@" is relative, so the current directory is moved to the temporary one for this
  // lookup. It is put back before the next assertion, which could otherwise leave the test early
  // and strand later tests there.
  std::filesystem::current_path(Dir.Path());
  Dir.Write("@", mousecursortest::Cursor16And48());
  const int32_t AtId = CursorFromNameHook(u"@");
  std::filesystem::current_path(Saved);
  ASSERT_NE(AtId, 0);
  EXPECT_EQ(Api->ColorCursor(CursorHandle(AtId))->Width, 48);
}

TEST_F(MouseCursor, ImageCursorsAreNewEveryTimeAndTheTableGrows) {
  TRef<TImage> Image = mousecursortest::SolidImage(8, 4);
  std::vector<int32_t> Ids;
  // The hotspot repeats after eight calls, so call 8 passes exactly the arguments of call 0 and
  // must still get a new id, crCustomFirst + 8. Images have no name to cache under.
  for (int I = 0; I < 20; ++I) Ids.push_back(CursorFromImageHook(Image.Get(), {I % 8, 1}));
  for (int I = 0; I < 20; ++I) {
    EXPECT_EQ(Ids[static_cast<size_t>(I)], crCustomFirst + I);
    const THeadlessWndAPI::TColorCursor* C = Api->ColorCursor(CursorHandle(Ids[static_cast<size_t>(I)]));
    ASSERT_NE(C, nullptr) << I;
    EXPECT_EQ(C->HotX, I % 8);
    EXPECT_EQ(C->Width, 8);
  }
  EXPECT_EQ(CursorFromImageHook(nullptr, {0, 0}), 0);
  // A width of 300 is refused, as is a null image above. Neither leaves a cursor behind, so the
  // live count below is still 20.
  TRef<TImage> TooLarge = mousecursortest::SolidImage(300, 2);
  EXPECT_EQ(CursorFromImageHook(TooLarge.Get(), {0, 0}), 0);
  // Shutdown frees every cursor made and puts the default hooks back.
  EXPECT_EQ(Api->LiveColorCursors(), 20);
  FinalizePlatformMouseCursor();
  EXPECT_EQ(Api->LiveColorCursors(), 0);
  EXPECT_EQ(CursorFromImageHook(Image.Get(), {0, 0}), 0);
  EXPECT_EQ(CursorHandle(crCustomFirst), Api->SystemCursor(TSystemCursor::Arrow));
}

TEST_F(MouseCursor, IdsMapToTheSystemShapes) {
  const TSystemCursor Shapes[] = {TSystemCursor::Arrow, TSystemCursor::SizeWE,   TSystemCursor::SizeNS,
                                  TSystemCursor::IBeam, TSystemCursor::Hand,     TSystemCursor::Cross,
                                  TSystemCursor::SizeNESW, TSystemCursor::SizeNWSE, TSystemCursor::SizeAll,
                                  TSystemCursor::Wait};
  // The id is the index into Shapes, so the array's order must follow the cr constants and it
  // needs an entry for every id up to crWait.
  for (int32_t Id = 0; Id <= crWait; ++Id) EXPECT_EQ(CursorHandle(Id), Api->SystemCursor(Shapes[Id])) << Id;
  const TCursorHandle Arrow = Api->SystemCursor(TSystemCursor::Arrow);
  EXPECT_EQ(CursorHandle(crNone), 0u);
  // Only crNone gives handle 0. Other ids without a cursor, whether just past the system shapes,
  // negative or not yet made, fall back to the arrow.
  EXPECT_EQ(CursorHandle(10), Arrow);
  EXPECT_EQ(CursorHandle(-2), Arrow);
  EXPECT_EQ(CursorHandle(crCustomFirst), Arrow);  // beyond the table
}

// The result of SetCursorId does not mean success: it tells whether a cursor was showing before,
// or that nothing had to change. That is why showing the hand after crNone returns false although
// the hand does appear.
TEST_F(MouseCursor, SetCursorIdAsksTheBackendOnlyForAChange) {
  const int32_t Calls = Api->SetCursorCalls();
  EXPECT_TRUE(SetCursorId(crArrow));  // shown already
  EXPECT_EQ(Api->SetCursorCalls(), Calls);
  EXPECT_TRUE(SetCursorId(crIBeam));
  EXPECT_EQ(Api->GetCursor(), CursorHandle(crIBeam));
  EXPECT_TRUE(SetCursorId(crNone));  // hides a shown cursor
  EXPECT_EQ(Api->GetCursor(), 0u);
  // Two calls reached the backend, one for the I-beam and one for hiding.
  EXPECT_EQ(Api->SetCursorCalls(), Calls + 2);
  EXPECT_TRUE(SetCursorId(crNone));  // hidden already
  EXPECT_EQ(Api->SetCursorCalls(), Calls + 2);
  EXPECT_FALSE(SetCursorId(crHand));  // shown over a hidden pointer: there was no cursor before
  EXPECT_EQ(Api->GetCursor(), CursorHandle(crHand));
  EXPECT_TRUE(SetCursorId(crCustomFirst + 5));  // beyond the table: the arrow
  EXPECT_EQ(Api->GetCursor(), Api->SystemCursor(TSystemCursor::Arrow));
}

TEST_F(MouseCursor, TheWindowUnderThePointerIsAskedToShowItsCursor) {
  mousecursortest::TWindowLog Rec;
  const TWindowHandle W = Api->CreateWindow({}, MakeMethod<&mousecursortest::TWindowLog::Proc>(&Rec));
  RefreshCursorUnderPointer();  // nothing under the pointer
  EXPECT_TRUE(Rec.Msgs.empty());
  Api->SetPointerWindow(W, {3, 4});
  RefreshCursorUnderPointer();
  ASSERT_EQ(Rec.Msgs.size(), 1u);
  EXPECT_EQ(Rec.Msgs[0].Msg, wmSetCursor);
  EXPECT_EQ(Rec.Msgs[0].WParam, static_cast<intptr_t>(W));
  EXPECT_EQ(Rec.Msgs[0].LParam, 1);  // the client area
  // The window calls into Rec, a local, so it is destroyed while Rec is still alive.
  Api->DestroyWindow(W);
}
