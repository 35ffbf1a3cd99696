// Colour-grade lookup tables (identity, YUV against a numpy model, the difference tables of
// embedded profiles, the shared video tables), the grading an object asks the drawer for, and
// the lookup textures on the GL harness.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device3d/gl/GLTexture.h"
#include "imaging/ColorProfile.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/ColorGradeTables.h"
#include "objects/ColorGradeTexture.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/ObjectFixtures.h"
#include "support/scene/DrawerGLFixture.h"
#include "show/FilterChain.h"
#include "support/ToolScript.h"
#include "support/gl/GLTestHarness.h"

namespace colorgrade_test {

using objects_fixtures::Key;
using objects_fixtures::Obj;
using objects_fixtures::TObjectTest;
using objects_fixtures::TTestObject;

using TColorGradeGL = TObjectTest<scenegl_support::TDrawerGLFixture>;

// The bytes of a bitmap's rows.
std::vector<uint8_t> BytesOf(const TSysBitmap& B) {
  std::vector<uint8_t> Out;
  // A row counts width times bytes per pixel, 32 x 3 = 96 for a 24-bit table, so bytes a scan line
  // may hold past its last pixel never enter a comparison.
  const std::size_t Row = static_cast<std::size_t>(B.Width()) * B.GetBytesPerPixel();
  for (int32_t Y = 0; Y < B.Height(); ++Y) Out.insert(Out.end(), B.ScanLine(Y), B.ScanLine(Y) + Row);
  return Out;
}

// The 32 x 1024 layout is 32 blocks of 32 rows: the entry for indices A, B, C lies in row 32 * A +
// B, column C.
TRef<TSysBitmap> Identity32() {
  TRef<TSysBitmap> B = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  FillIdentityTable32(*B);
  return B;
}

TEST(ColorGradeTables, IdentityTablesAndLevels) {
  EXPECT_EQ(ColorLookupLevel(0), 0);
  // The 32 levels are spread over 0 to 255: 16 * 255 / 31 is 131.6, which gives 132.
  EXPECT_EQ(ColorLookupLevel(16), 132);
  EXPECT_EQ(ColorLookupLevel(31), 255);
  TRef<TSysBitmap> T24 = CreateSysBitmap(32, 1024, PixelFormatR8G8B8);
  FillIdentityColorLookup(*T24);
  TRef<TSysBitmap> T32 = Identity32();
  const struct {
    int A, B, C;
    TFColor Entry;
  } Cases[] = {{0, 0, 0, {0, 0, 0}},       {31, 31, 31, {255, 255, 255}}, {31, 0, 0, {255, 0, 0}},
               {0, 0, 31, {0, 0, 255}},    {16, 2, 5, {132, 16, 41}}};
  // For {16, 2, 5} the entry is row 514, column 5: blue is level 16 (132), green level 2 (16) and
  // red level 5 (41).
  for (const auto& C : Cases) {
    // Blue follows the slowest index, red the column.
    EXPECT_EQ(T24->Line24(32 * C.A + C.B)[C.C], C.Entry) << C.A << C.B << C.C;
    const TFColorA E = T32->Line32(32 * C.A + C.B)[C.C];
    EXPECT_TRUE(E.B == C.Entry.B && E.G == C.Entry.G && E.R == C.Entry.R && E.A == 255) << C.A << C.B << C.C;
  }

  // Differences of zero give the identity; other differences wrap modulo 256.
  TRef<TSysBitmap> Diff = CreateSysBitmap(32, 1024, PixelFormatR8G8B8);
  // 96 bytes are the 32 pixels of a row at 3 bytes each.
  for (int32_t Y = 0; Y < 1024; ++Y) std::memset(Diff->ScanLine(Y), 0, 96);
  AddIdentityTable24(*Diff);
  EXPECT_EQ(BytesOf(*Diff), BytesOf(*T24));
  for (int32_t Y = 0; Y < 1024; ++Y) std::memset(Diff->ScanLine(Y), 10, 96);
  AddIdentityTable24(*Diff);
  // The last entry of the identity is 255 in each channel, and 255 + 10 = 265 wraps to 9.
  EXPECT_EQ(Diff->Line24(32 * 31 + 31)[31], (TFColor{9, 9, 9}));
}

TEST(ColorGradeTables, YUVTablesFollowTheModel) {
  TRef<TSysBitmap> T = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  FillYUVTable(*T);
  // Row 80, column 16 stands for luma level 16 and both chroma levels 132. In limited-range BT.601
  // that luma is black and the chroma lies 4 above neutral: red is 1.596 * 4, about 6, blue 2.017
  // * 4, about 8, and green falls below zero and is clamped to 0.
  const TFColorA E = T->Line32(32 * 2 + 16)[16];
  EXPECT_EQ(E.R, 6);
  EXPECT_EQ(E.G, 0);
  EXPECT_EQ(E.B, 8);
  EXPECT_EQ(E.A, 255);
  const struct {
    TYUVMatrix Matrix;
    bool Full;
    const char* Model;
  } Tables[] = {
      {TYUVMatrix::BT601, false, "yuv_601_limited.bin"}, {TYUVMatrix::BT601, true, "yuv_601_full.bin"},
      {TYUVMatrix::BT709, false, "yuv_709_limited.bin"}, {TYUVMatrix::BT709, true, "yuv_709_full.bin"},
      {TYUVMatrix::BT2020, false, "yuv_2020_limited.bin"}, {TYUVMatrix::BT2020, true, "yuv_2020_full.bin"},
  };
  // The same bitmap is refilled for each kind, so a fill has to write every byte, alpha included,
  // to equal the model. A model file that can't be read gives an empty vector and fails the
  // comparison.
  for (const auto& C : Tables) {
    FillYUVTable(*T, C.Matrix, C.Full);
    std::ifstream In(ToolScriptOutput("color_tables.py") + "/" + C.Model, std::ios::binary);
    const std::vector<uint8_t> Model{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    EXPECT_EQ(BytesOf(*T), Model) << C.Model;
  }

  TRef<TSysBitmap> Ramp = CreateSysBitmap(256, 16, PixelFormatA8R8G8B8);
  FillGreyRamp(*Ramp);
  // Row 15 is the last one, so this also shows that the ramp is repeated down the bitmap and not
  // written to the first row alone.
  const TFColorA R = Ramp->Line32(15)[200];
  EXPECT_TRUE(R.B == 200 && R.G == 200 && R.R == 200 && R.A == 255);
}

TEST(ColorGradeTables, SharedTablesAreKeptPerProfileAndStayReadable) {
  // The switch outlives this test, so its value is put back at the end. The checks between are
  // EXPECTs, which don't return early and skip that.
  const bool WasOff = ColorManagementOff();
  SetColorManagementOff(false);
  const TRef<TSysBitmap> Plain = Identity32();
  TRef<TSysBitmap> First = GetSharedColorTable(true, TYUVMatrix::BT601, false, ColorProfileSRGB);
  TRef<TSysBitmap> Again = GetSharedColorTable(true, TYUVMatrix::BT601, false, ColorProfileSRGB);
  EXPECT_EQ(First.Get(), Again.Get());
  EXPECT_EQ(BytesOf(*First), BytesOf(*Plain)) << "sRGB into sRGB changes nothing";
  // Another profile makes the slot's table again; the one handed out before is still whole.
  TRef<TSysBitmap> Funky = GetSharedColorTable(true, TYUVMatrix::BT601, false, ColorProfileFunkyRGB);
  // First still holds its table here, so the new one can't have been given the same address and
  // comparing pointers is meaningful.
  EXPECT_NE(Funky.Get(), First.Get());
  EXPECT_NE(BytesOf(*Funky), BytesOf(*Plain));
  Again = nullptr;
  EXPECT_EQ(BytesOf(*First), BytesOf(*Plain));
  // When the first argument is true, matrix and range don't select a slot: BT.709 full range
  // returns the very table made for BT.601 limited range.
  EXPECT_EQ(GetSharedColorTable(true, TYUVMatrix::BT709, true, ColorProfileFunkyRGB).Get(), Funky.Get());

  // Each YUV kind is a slot of its own; switched off, colour management uses no profile.
  TRef<TSysBitmap> Yuv = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Hd = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  FillYUVTable(*Yuv);
  FillYUVTable(*Hd, TYUVMatrix::BT709, true);
  // From here the profile passed in must have no effect, so each result is compared with a table
  // filled without a profile.
  SetColorManagementOff(true);
  EXPECT_EQ(BytesOf(*GetSharedColorTable(false, TYUVMatrix::BT601, false, ColorProfileFunkyRGB)), BytesOf(*Yuv));
  EXPECT_EQ(BytesOf(*GetSharedColorTable(false, TYUVMatrix::BT709, true, ColorProfileFunkyRGB)), BytesOf(*Hd));
  EXPECT_EQ(BytesOf(*GetSharedColorTable(false, TYUVMatrix::BT601, false, nullptr)), BytesOf(*Yuv));
  EXPECT_EQ(BytesOf(*GetSharedColorTable(true, TYUVMatrix::BT601, false, ColorProfileFunkyRGB)), BytesOf(*Plain));
  SetColorManagementOff(WasOff);
}

// A value modifier standing in a key frame's colour filters (level 1).
class TValueOnlyFilter : public TObjectFilter {
 public:
  bool LoadParams() override { return true; }
  // The kind is what the "value filters only" case depends on: a chain of this kind alone must
  // give a grade of kind 0.
  uint8_t GetKind() override { return fkValue; }
};

TEST_F(TColorGradeGL, GradingBetweenKeyFramesByFilterLevel) {
  OpenDrawer(32, 32);
  TRef<TSysBitmap> Lookup = CreateSysBitmap(32, 1024, PixelFormatR8G8B8);
  FillIdentityColorLookup(*Lookup);
  const std::string Levels = "object Levels:Filter\nMin=20\nMed=0\nMax=200\nend\n";
  const std::string Hsl = "object HSL:Filter\nHue=90\nSaturation=-30\nend\n";
  const struct {
    const char* Name;
    std::string First;
    bool WithLookup, ValueOnly;
    uint8_t Kind;
  } Cases[] = {
      {"nothing", "", false, false, 0},           {"profile lookup", "", true, false, 1},
      {"per-channel filters", Levels, false, false, 2}, {"mixing filters", Hsl, false, false, 1},
      {"value filters only", "", false, true, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree.Slide = nullptr;
    // The key frames stand at 0 and 1000 ms, so the time of 250 set below lies a quarter of the
    // way between them, hence the expected Amount of 0.25.
    Tree.Build(Obj("A", "Width=100\nHeight=100\n" + Key(0, C.First) + Key(1000)));
    TTestObject& A = *Find("A");
    if (C.WithLookup) A.Lookup = Lookup;
    if (C.ValueOnly) A.Props->KeyFrames.GetItem(0)->Filters = MakeRef<TValueOnlyFilter>();
    Tree.Slide->SetTime(250, true);
    TColorGradeInfo Info;
    // No case expects 9, so GetColorGrade has to write Kind even when there is nothing to grade.
    Info.Kind = 9;
    A.GetColorGrade(Info, Drawer.Get());
    EXPECT_EQ(Info.Kind, C.Kind);
    if (C.Kind == 0) {
      EXPECT_EQ(Info.Lut1, nullptr);
      continue;
    }
    EXPECT_FLOAT_EQ(Info.Amount, 0.25f);
    // This must stop the test, since entries 0 and 1 are read next: the first gives Lut1 and the
    // second Lut2.
    ASSERT_GE(A.ColorGrades->Count(), 2);
    EXPECT_EQ(Info.Lut1, static_cast<TColorGradeWrapper*>(A.ColorGrades->Get(0))->Texture.Get());
    EXPECT_EQ(Info.Lut2, static_cast<TColorGradeWrapper*>(A.ColorGrades->Get(1))->Texture.Get());
    EXPECT_NE(Info.Lut1->GetTexture(), nullptr);
    EXPECT_NE(Info.Lut1, Info.Lut2);
  }
}

TEST_F(TColorGradeGL, VolumeTextureHoldsTheFilteredTableAndIsMadeAgain) {
  OpenDrawer(32, 32);
  Tree.Build(Obj("A", "Width=100\nHeight=100\n" +
                          Key(0, "object Levels:Filter\nMin=20\nMed=10\nMax=200\nend\n"
                                 "object Invert:Filter\nend\n"
                                 "object Colorisation2:Filter\nColor=#704214\nAmount=60\nend\n")));
  TTestObject& A = *Find("A");
  TObjectFilter* Chain = A.Props->KeyFrames.GetItem(0)->Filters.Get();
  ASSERT_NE(Chain, nullptr);
  TRef<TSysBitmap> Expected = Identity32();
  ApplyFilterChainToPixels(Chain, *Expected, 32, 1024);
  // If the chain left the identity unchanged, an unfiltered texture would pass the comparisons
  // below.
  ASSERT_NE(BytesOf(*Expected), BytesOf(*Identity32()));

  // Kind 1 makes the volume texture; kind 2, used further down, makes the ramp.
  TRef<TCustomColorGradeTexture> T = MakeRef<TCustomColorGradeTexture>(Screen.Get(), 1);
  T->SetFilters(Chain);
  // The volume read back as 32 x 1024 rows, next to the table the chain makes of the identity.
  auto ExpectFiltered = [&](T3DTexture* Tex) {
    auto* G = dynamic_cast<TGLTexture*>(Tex);
    ASSERT_TRUE(G && G->Name != 0);
    ExpectImageNear(*GLReadTexture3D(G->Name), *Expected, 1);
  };
  T3DTexture* First = T->GetTexture();
  ASSERT_NE(First, nullptr);
  ExpectFiltered(First);

  // The renderer goes: so does the texture; the next renderer gets it filled again.
  Screen->ReleaseRenderer();
  EXPECT_EQ(T->Texture, nullptr);
  EXPECT_EQ(T->GetTexture(), nullptr) << "no renderer";
  // Ending the frame and beginning another brings a renderer back; until then GetTexture returns
  // null.
  Screen->EndDraw(false);
  Screen->BeginDraw();
  ASSERT_TRUE(Screen->IsReady());
  T3DTexture* Again = T->GetTexture();
  ASSERT_NE(Again, nullptr);
  // The contents are checked rather than the pointer, because a new texture may get the old one's
  // address.
  ExpectFiltered(Again);

  // The ramp: its first row through the same chain.
  TRef<TCustomColorGradeTexture> Ramp = MakeRef<TCustomColorGradeTexture>(Screen.Get(), 2);
  Ramp->SetFilters(Chain);
  auto* G = dynamic_cast<TGLTexture*>(Ramp->GetTexture());
  ASSERT_TRUE(G && G->Name != 0);
  TRef<TDirectBitmap> Got = GLReadTexture(G->Name);
  TRef<TSysBitmap> Row = CreateSysBitmap(256, 16, PixelFormatA8R8G8B8);
  FillGreyRamp(*Row);
  // A height of 1 filters row 0 only, leaving rows 1 to 15 as the plain ramp, which is what the
  // texture has to hold.
  ApplyFilterChainToPixels(Chain, *Row, 256, 1);
  ExpectImageNear(*Got, *Row, 1);
  EXPECT_NE(std::memcmp(Got->RowAddress(0), Got->RowAddress(1), 256 * 4), 0) << "only the first row is filtered";
}

TEST(ColorGradeWrapper, ChangesOfTheChainMakeItDirty) {
  TRef<TObjectFilter> One = MakeRef<TValueOnlyFilter>();
  TRef<TColorGradeWrapper> W = MakeRef<TColorGradeWrapper>(One.Get());
  EXPECT_TRUE(W->Dirty);
  // The test clears the flag by hand, so that each SetFilters call below is seen on its own.
  W->Dirty = false;
  W->SetFilters(One.Get());
  EXPECT_FALSE(W->Dirty) << "same chain, same key";
  // The chain is still the same object; only its revision differs, and the key built from it
  // becomes "7".
  One->Revision = 7;
  W->SetFilters(One.Get());
  EXPECT_TRUE(W->Dirty);
  EXPECT_EQ(W->FilterKey.ToUnicode(), u"7");
  W->Dirty = false;
  W->SetFilters(nullptr);
  EXPECT_TRUE(W->Dirty);
  EXPECT_EQ(W->Filters, nullptr);
  // The one reference left is the test's own.
  EXPECT_EQ(One->RefCount(), 1) << "the old chain was let go";
  EXPECT_EQ(W->GetTexture(nullptr, 3, nullptr), nullptr);
}

}  // namespace colorgrade_test
