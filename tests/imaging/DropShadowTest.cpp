/*
 * Follows a drop shadow from its contour curve to the painted image. Curves come from a preset or
 * a big-endian stream and become a 256-entry table, which MakeCurveOutputTable stretches to 4096
 * entries. TDropShadow turns a source's alpha into a padded, blurred mask shaped by that curve,
 * and TShadowProducer paints the mask in one colour as a new image. The sources are plain blocks
 * of one alpha, so the centre of the result can be worked out by hand while the edges are checked
 * by bounds.
 */
#include "imaging/DropShadow.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "imaging/ShadowProducer.h"
#include "support/AssertText.h"

namespace {

// A curve in its stream form: the count, then the (x, y) words, all big-endian.
TRef<TMemoryStream> CurveStream(const std::vector<uint16_t>& Words) {
  auto S = MakeRef<TMemoryStream>();
  for (uint16_t W : Words) {
    const uint8_t B[2] = {static_cast<uint8_t>(W >> 8), static_cast<uint8_t>(W)};
    S->WriteBuf(B, 1, 2);
  }
  // Writing leaves the position at the end, so without this the loader would find no data.
  S->SetPosition(0);
  return S;
}

TCurvesData::TTable IdentityTable() {
  TCurvesData::TTable T;
  for (int32_t I = 0; I < 256; ++I) T[I] = static_cast<uint8_t>(I);
  return T;
}

// A 32-bit bitmap, transparent, with a block of the given alpha.
TRef<TSysBitmap> BlockImage(int32_t W, int32_t H, const TRect& Block, uint8_t Alpha) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatA8R8G8B8);
  // Sets just the alpha byte, at offset 3 of the pixel. The block's right and bottom are
  // exclusive.
  for (int32_t Y = Block.Top; Y < Block.Bottom; ++Y)
    for (int32_t X = Block.Left; X < Block.Right; ++X) B->ScanLine(Y)[4 * X + 3] = Alpha;
  return B;
}

TEST(CurvesData, PresetsPassThroughTheirPoints) {
  TCurvesData Curves;
  EXPECT_EQ(Curves.PresetIndex(), 0);
  EXPECT_EQ(Curves.Table(), IdentityTable());
  for (int32_t I = 0; I < 10; ++I) {
    Curves.SetPreset(I);
    EXPECT_EQ(Curves.PresetIndex(), I);
    EXPECT_EQ(Curves.PresetName(), CurvePresets[I].Name);
    const auto& Points = CurvePresets[I].Points;
    for (const TCurvePoint& P : Points) EXPECT_EQ(Curves.Table()[P.X], P.Y) << I << " at " << P.X;
    // Before the first point and after the last, the table stays level at that point's value.
    for (int32_t X = 0; X < Points.front().X; ++X) EXPECT_EQ(Curves.Table()[X], Points.front().Y) << I;
    for (int32_t X = Points.back().X; X < 256; ++X) EXPECT_EQ(Curves.Table()[X], Points.back().Y) << I;
  }
  Curves.SetPreset(1);
  EXPECT_EQ(Curves.PresetName(), u"Cone");
  EXPECT_EQ(Curves.Table()[0], 0);
  EXPECT_EQ(Curves.Table()[128], 255);
  EXPECT_EQ(Curves.Table()[255], 0);
  // A straight line from (0, 0) to (128, 255) would give about 127 here. The loose bound leaves
  // room for the bend of the spline.
  EXPECT_GT(Curves.Table()[64], 100);  // rising between the points
  Curves.SetPreset(0);
  EXPECT_EQ(Curves.Table(), IdentityTable());
}

TEST(CurvesData, NoPresetKeepsTheTable) {
  TCurvesData Curves;
  Curves.SetPreset(1);
  const TCurvesData::TTable Cone = Curves.Table();
  // An index outside 0 to 9 is no error: it gives index -1 and an empty name while the current
  // table remains in force. The shadow tests below depend on this too.
  for (int32_t Index : {-1, 10, 1000}) {
    Curves.SetPreset(Index);
    EXPECT_EQ(Curves.PresetIndex(), -1);
    EXPECT_EQ(Curves.PresetName(), u"");
    EXPECT_EQ(Curves.Table(), Cone);
  }
}

TEST(CurvesData, LoadsCurvesAndFallsBackToIdentity) {
  struct TCase {
    std::vector<uint16_t> Words;
    bool Loads;
  };
  // The first word is the number of points, followed by that many pairs. Counts of 1 and 256 are
  // refused, as is a coordinate above 255, wherever it stands.
  const TCase Cases[] = {
      {{3, 0, 0, 128, 255, 255, 0}, true},
      {{1, 0, 0}, false},                                     // too few points
      {{256, 0, 0, 255, 255}, false},                         // too many points
      {{3, 0, 0, 256, 10, 255, 255}, false},                  // a coordinate above 255
      {{2, 0, 0, 255, 300}, false},                           // the last point out of range
      {{3, 0, 0, 128}, false},                                // the stream ends early
      {{}, false},
  };
  for (const TCase& C : Cases) {
    TCurvesData Curves;
    // Starts from another preset, so finding the identity table after a failed load shows that the
    // load reset it.
    Curves.SetPreset(9);
    TRef<TMemoryStream> S = CurveStream(C.Words);
    EXPECT_EQ(Curves.LoadFromStream(*S), C.Loads) << C.Words.size() << " words";
    if (!C.Loads) {
      EXPECT_EQ(Curves.Table(), IdentityTable());
      EXPECT_TRUE(Curves.InnerPoints().empty());
    }
  }
  // The first case is the Cone preset.
  TCurvesData Loaded, Preset;
  Loaded.LoadFromStream(*CurveStream(Cases[0].Words));
  Preset.SetPreset(1);
  EXPECT_EQ(Loaded.Table(), Preset.Table());
}

TEST(CurvesData, SplineThroughCollinearPointsIsAStraightLine) {
  TCurvesData Curves;
  ASSERT_TRUE(Curves.LoadFromStream(*CurveStream({4, 0, 0, 85, 85, 170, 170, 255, 255})));
  EXPECT_EQ(Curves.Table(), IdentityTable());
  // An inner point repeating the x of the one before is passed over.
  ASSERT_TRUE(Curves.LoadFromStream(*CurveStream({4, 0, 0, 100, 50, 100, 200, 255, 255})));
  // Of (100, 50) and (100, 200) the first decides the table. The second is passed over there but
  // still counts among the inner points.
  EXPECT_EQ(Curves.Table()[100], 50);
  EXPECT_EQ(Curves.InnerPoints().size(), 2u);
}

TEST(CurveOutputTable, InterpolatesTheCurveUpToItsLastEntry) {
  std::array<uint8_t, 4096> T;
  MakeCurveOutputTable(IdentityTable(), T);
  EXPECT_EQ(T[0], 0);
  EXPECT_EQ(T[4095], 255);  // the top entry is the curve's last, not a zero
  // Entry K stands for curve position K * 255 / 4095. Rounding to a byte is off by up to 0.5, and
  // the rest of the tolerance absorbs floating-point error.
  for (int32_t K = 0; K < 4096; ++K) ASSERT_NEAR(T[K], K * 255.0 / 4095, 0.51) << K;
  TCurvesData Cone;
  Cone.SetPreset(1);
  MakeCurveOutputTable(Cone.Table(), T);
  EXPECT_EQ(T[0], 0);
  // The index is 2055 + 1 = 2056, which maps back to position 128.03, right beside the peak of the
  // Cone at 128.
  EXPECT_EQ(T[128 * 4095 / 255 + 1], 255);
}

TEST(DropShadow, PadsShrinksAndGrowsBack) {
  auto Shadow = MakeRef<TDropShadow>(TResampleProgress());
  EXPECT_EQ(Shadow->Radius(), 3);
  TRef<TSysBitmap> Src = BlockImage(100, 50, {0, 0, 100, 50}, 255);
  Shadow->Render(*Src);
  ASSERT_NE(Shadow->ResultMask(), nullptr);
  // The mask grows by 8 pixels on each side: 100 + 16 = 116 and 50 + 16 = 66. The reduced mask is
  // roughly a third of that in each direction.
  EXPECT_EQ(Shadow->ResultMask()->Width(), 116);
  EXPECT_EQ(Shadow->ResultMask()->Height(), 66);
  EXPECT_EQ(Shadow->ReducedMask()->Width(), 40);
  EXPECT_EQ(Shadow->ReducedMask()->Height(), 23);
  EXPECT_EQ(Shadow->ResultMask()->PixelFormat(), PixelFormatA8);
  const TSysBitmap& M = *Shadow->ResultMask();
  EXPECT_EQ(M.ScanLine(33)[58], 255);
  EXPECT_EQ(M.ScanLine(0)[0], 0);
  EXPECT_EQ(M.ScanLine(33)[0], 0);
  for (int32_t X = 1; X < 20; ++X) EXPECT_GE(M.ScanLine(33)[X], M.ScanLine(33)[X - 1]) << X;
  // With 8 pixels of padding, column 8 is where the source begins, so the blur must leave it
  // partly opaque.
  EXPECT_GT(M.ScanLine(33)[8], 60);
  EXPECT_LT(M.ScanLine(33)[8], 200);

  // A grey mask works the same; other pixel sizes are refused.
  TRef<TSysBitmap> Grey = CreateSysBitmap(10, 10, PixelFormatA8);
  Shadow->SetBlur(0);
  Shadow->Render(*Grey);
  // With a blur of 0 there are still 3 pixels of padding on each side: 10 + 6 = 16.
  EXPECT_EQ(Shadow->ResultMask()->Width(), 16);
  EXPECT_EQ(Shadow->ResultMask()->Height(), 16);
  TRef<TSysBitmap> Rgb = CreateSysBitmap(10, 10, PixelFormatR8G8B8);
  EXPECT_EQ(AssertTextOf([&] { Shadow->Render(*Rgb); }), u"Assertion failed");
}

TEST(DropShadow, ContourCurveReshapesTheFalloff) {
  auto Shadow = MakeRef<TDropShadow>(TResampleProgress());
  TRef<TSysBitmap> Src = BlockImage(60, 60, {0, 0, 60, 60}, 255);
  Shadow->Curves().SetPreset(1);  // Cone: full opacity becomes 0, half becomes full
  Shadow->Render(*Src);
  const TSysBitmap& M = *Shadow->ResultMask();
  EXPECT_LE(M.ScanLine(38)[38], 5);
  int32_t Brightest = 0;
  // The opaque centre maps to nearly 0 under the Cone, so the bright part is a ring where the
  // blurred edge passes half opacity. Scanning the whole 76-pixel row finds it without fixing its
  // column.
  for (int32_t X = 0; X < 76; ++X) Brightest = std::max<int32_t>(Brightest, M.ScanLine(38)[X]);
  EXPECT_GE(Brightest, 240);
  // Without a preset the Cone table stays in use.
  Shadow->Curves().SetPreset(-1);
  Shadow->Render(*Src);
  EXPECT_LE(Shadow->ResultMask()->ScanLine(38)[38], 5);
  Shadow->Curves().SetPreset(0);
  Shadow->Render(*Src);
  EXPECT_EQ(Shadow->ResultMask()->ScanLine(38)[38], 255);
}

TEST(ShadowProducer, PaintsTheMaskInTheShadowColour) {
  struct TCase {
    uint32_t Color;
    uint8_t SourceAlpha;
    uint8_t CentreAlpha;
  };
  // The centre alpha is the colour's alpha times the mask, divided by 255 and truncated: 128 * 51
  // / 255 = 25.6 becomes 25.
  const TCase Cases[] = {{0x80102030, 255, 128}, {0x80102030, 51, 25}, {0xFF102030, 51, 51}, {0x80102030, 0, 0}};
  for (const TCase& C : Cases) {
    TRef<TImage> Image = ImageFromBitmapHook(BlockImage(40, 30, {0, 0, 40, 30}, C.SourceAlpha).Detach(), true, u"pic.png");
    auto Producer = MakeRef<TShadowProducer>(TResampleProgress());
    Producer->SetColor(C.Color);
    Producer->SetBlur(1);
    TRef<TImage> Shadow = Producer->MakeShadow(*Image);
    ASSERT_TRUE(Shadow);
    EXPECT_EQ(Shadow->Params().FileName, u"pic.png");
    auto* Bitmap = dynamic_cast<TSysBitmap*>(Shadow->GetBitmap());
    ASSERT_NE(Bitmap, nullptr);
    const TSysBitmap& Mask = *Producer->Shadow().ResultMask();
    ASSERT_EQ(Bitmap->Width(), Mask.Width());
    ASSERT_EQ(Bitmap->Height(), Mask.Height());
    EXPECT_EQ(Bitmap->Width(), 50);
    EXPECT_EQ(Bitmap->Height(), 40);
    for (int32_t Y = 0; Y < Mask.Height(); ++Y)
      for (int32_t X = 0; X < Mask.Width(); ++X) {
        uint32_t P;
        // Copying the four bytes avoids reading them through a pointer of another type. On a
        // little-endian machine alpha ends up in the top byte.
        std::memcpy(&P, Bitmap->ScanLine(Y) + 4 * X, 4);
        // The colour is the same at full strength even where alpha is 0, so it is not
        // premultiplied.
        ASSERT_EQ(P & 0xFFFFFF, C.Color & 0xFFFFFF);
        ASSERT_EQ(P >> 24, (C.Color >> 24) * Mask.ScanLine(Y)[X] / 255) << X << "," << Y;
      }
    uint32_t Centre;
    std::memcpy(&Centre, Bitmap->ScanLine(20) + 4 * 25, 4);
    EXPECT_EQ(Centre >> 24, C.CentreAlpha) << std::hex << C.Color << " over alpha " << int(C.SourceAlpha);
  }
}

TEST(ShadowProducer, StopWhilePaintingGivesNoImage) {
  struct TStopper {
    int32_t Calls = 0, StopAt = -1;
    // Stop becomes true on the call whose number equals StopAt. The initial -1 matches no call, so
    // the first run goes through and merely counts.
    void Progress(TRefObject*, bool& Stop) { Stop = ++Calls == StopAt; }
  } Stopper;
  TRef<TImage> Image = ImageFromBitmapHook(BlockImage(40, 30, {5, 5, 35, 25}, 255).Detach(), true, u"x");
  auto Producer = MakeRef<TShadowProducer>(MakeMethod<&TStopper::Progress>(&Stopper));
  ASSERT_TRUE(Producer->MakeShadow(*Image));
  // The last call comes after the last painted row.
  Stopper.StopAt = Stopper.Calls;
  Stopper.Calls = 0;
  EXPECT_FALSE(Producer->MakeShadow(*Image));
}

}  // namespace
