/*
 * Checks how a box's fill, frame and corner radius turn into an image, and how a stage view then
 * draws and hit-tests that image. The view tests follow one path: a store gives a state, the state
 * gives a view for a size, and the view holds the image, or none for a fully clear box. Views are
 * shared through references, so several checks depend on which references are still held. The last
 * test covers the blending helpers on raw bitmap bytes.
 */
#include "controls/StageGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "controls/StylesStore.h"
#include "foundation/MemoryStream.h"
#include "foundation/ResourceStream.h"
#include "FrameFixtures.h"
#include "imaging/PixelFormat.h"
#include "appframe/DrawRect.h"
#include "support/AssertText.h"
#include "support/ToolScript.h"

namespace stage_generator_test {

TByteString Bytes(const std::string& S) { return TByteString::FromString(S); }

// Each call builds a separate store, so a view altered in one test, such as the moved Bounds in
// the draw test, is not met by another.
TRef<TStylesStore> LightStore() {
  framefix::StartControls();
  TRef<TResourceStream> S = LoadResourceStream(u"STYLES");
  return MakeRef<TStylesStore>(S.Get(), u"lightcolors");
}

// The pixels of an image read back as "A8R8G8B8", rows top down.
std::vector<TFColorA> Pixels(TImage* Image) {
  // The conversion works on a clone, so the image keeps its own format and the tests can still
  // check that format separately.
  TRef<TBitmap> B = Image->GetBitmap()->CloneAs(PixelFormatA8R8G8B8, nullptr, {});
  std::vector<TFColorA> P(static_cast<size_t>(B->Width()) * B->Height());
  // Pixel (X, Y) lands at Y * Width + X; in a 10-wide image (7, 5) is element 57.
  for (int32_t Y = 0; Y < B->Height(); ++Y)
    B->GetPixels32(std::span<TFColorA>(P), Y * B->Width(), 0, Y, B->Width());
  return P;
}

TEST(BoxGenerator, PlainRectanglesAreFilledDirectlyWithAFrameRoundedHalfToEven) {
  framefix::StartControls();
  // A frame of 1.0 at scale 1.5 is 1.5 pixels, which rounds to 2.
  auto G = MakeRef<TBoxGenerator>(1.5f, 0xFFE1E1E1, 0xFFADADAD, 1.0f, 0.0f);
  TRef<TImage> I = G->RenderImage(10, 8);
  ASSERT_TRUE(I);
  EXPECT_EQ(I->GetBitmap()->PixelFormat(), PixelFormatR8G8B8);
  const auto P = Pixels(I.Get());
  // The points sit on both sides of the 2-pixel frame: 1 is the last frame column and 2 the first
  // of the fill, while on the far sides the frame starts at X = 10 - 2 = 8 and Y = 8 - 2 = 6.
  for (auto [X, Y, Frame] : std::vector<std::tuple<int, int, bool>>{
           {0, 0, true}, {1, 1, true}, {2, 2, false}, {7, 5, false}, {8, 4, true}, {4, 6, true}, {5, 5, false}}) {
    const TFColorA C = P[static_cast<size_t>(Y * 10 + X)];
    // Fill and frame are greys with equal channels, so red alone tells them apart.
    EXPECT_EQ(C.R, Frame ? 0xAD : 0xE1) << X << "," << Y;
    EXPECT_EQ(C.A, 255);
  }
  // A clear fill goes into a premultiplied bitmap.
  auto Clear = MakeRef<TBoxGenerator>(1.0f, 0x80FF0000, 0xFF000000, 0.0f, 0.0f);
  TRef<TImage> CI = Clear->RenderImage(4, 4);
  // This format's name differs from PixelFormatA8R8G8B8 only in letter case, yet the two are
  // distinct: FillRectBlend takes this one and rejects the other.
  EXPECT_EQ(CI->GetBitmap()->PixelFormat(), PixelFormatA8r8g8b8);
  // Nothing to draw, or no pixels to draw on.
  EXPECT_FALSE(MakeRef<TBoxGenerator>(1.0f, 0x00FFFFFF, 0x00000000, 1.0f, 3.0f)->RenderImage(10, 10));
  EXPECT_FALSE(G->RenderImage(0, 10));
  // The 1.5 frame and the radius of 3 make this more than a plain rectangle, so an empty size is
  // checked for that kind of box too.
  EXPECT_FALSE(MakeRef<TBoxGenerator>(1.0f, 0xFFFFFFFF, 0xFF000000, 1.5f, 3.0f)->RenderImage(10, 0));
}

TEST(BoxGenerator, TheLightButtonBoxEqualsTheModelAndAFractionalFrameIsRasterized) {
  auto S = LightStore();
  TStyleState* Def = S->GetState(Bytes("btn"), u"def", 1);
  TRef<TStageView> V = Def->GetStage(85, 26);
  ASSERT_TRUE(V->GetImage());
  const auto Got = Pixels(V->GetImage());
  std::ifstream In(ToolScriptOutput("control_styles.py") + "/box_85x26.bgra", std::ios::binary);
  const std::string Want((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // Four bytes a pixel: 85 x 26 x 4 = 8840. The sizes must agree first, because memcmp reads
  // Want.size() bytes from both buffers; a file that cannot be opened leaves Want empty and stops
  // here.
  ASSERT_EQ(Want.size(), Got.size() * 4);
  EXPECT_EQ(std::memcmp(Want.data(), Got.data(), Want.size()), 0);

  TStyleState* Check = S->GetState(Bytes("checkbox"), u"def", 1);
  TRef<TStageView> CV = Check->GetStage(13, 13);
  ASSERT_TRUE(CV->GetImage());
  EXPECT_EQ(CV->GetImage()->GetBitmap()->PixelFormat(), PixelFormatA8R8G8B8) << "the rasterizer's format";
  const auto CP = Pixels(CV->GetImage());
  // Element 6 * 13 + 6 = 84 is the centre of the 13 x 13 box, well away from the frame.
  EXPECT_EQ(CP[6 * 13 + 6].A, 255);
  EXPECT_GT(CP[6 * 13 + 6].R, 0xE0) << "the fill";
}

TEST(StageViews, HitTestsFollowTheBoxShapeAndOneSizeGivesOneView) {
  auto S = LightStore();
  TStyleState* Radio = S->GetState(Bytes("radiobtn"), u"def", 1);
  TRef<TStageView> V = Radio->GetStage(20, 20);
  // A view that is not rectangular must refuse points inside its bounds but outside its shape, so
  // the corners of the 20 x 20 radio button miss while its centre hits.
  EXPECT_FALSE(V->Rectangular);
  EXPECT_FALSE(V->HitTest(0, 0));
  EXPECT_FALSE(V->HitTest(19, 19));
  EXPECT_FALSE(V->HitTest(1, 18));
  EXPECT_TRUE(V->HitTest(10, 10));
  EXPECT_FALSE(V->HitTest(20, 10)) << "outside the bounds";
  EXPECT_FALSE(V->HitTest(-1, 10));

  TStyleState* Btn = S->GetState(Bytes("btn"), u"def", 1);
  TRef<TStageView> R = Btn->GetStage(30, 10);
  EXPECT_TRUE(R->Rectangular);
  for (auto [X, Y] : std::vector<std::pair<int, int>>{{0, 0}, {29, 9}, {15, 5}}) EXPECT_TRUE(R->HitTest(X, Y));
  EXPECT_FALSE(R->HitTest(30, 9));

  // R still holds the first view, which is why the second request finds it.
  TRef<TStageView> Again = Btn->GetStage(30, 10);
  EXPECT_EQ(Again.Get(), R.Get());
  EXPECT_EQ(Btn->Generator->ViewCount(), 1);
  // The 10 x 30 view lives only in a temporary reference that ends with this statement, so the
  // count below is back to 1.
  EXPECT_NE(Btn->GetStage(10, 30).Get(), R.Get()) << "same bucket, other size";
  EXPECT_EQ(Btn->Generator->ViewCount(), 1) << "the table holds no reference: a dropped view is gone";
  TRef<TStageView> Held = R;
  // UpdateView answers whether Held changed: the same size keeps the view, a new width replaces
  // it, a null state clears it, and clearing an empty reference is no change.
  EXPECT_FALSE(TStyleState::UpdateView(Btn, Held, 30, 10));
  EXPECT_TRUE(TStyleState::UpdateView(Btn, Held, 31, 10));
  EXPECT_EQ(Held->Width, 31);
  EXPECT_TRUE(TStyleState::UpdateView(nullptr, Held, 31, 10));
  EXPECT_FALSE(Held);
  EXPECT_FALSE(TStyleState::UpdateView(nullptr, Held, 31, 10));
}

// Records the images it is asked to draw.
class TImageRecorder : public TDrawSurface {
 public:
  void FillRect(const TRect&, uint32_t) override {}
  void DrawTextElement(TTextElement*, TPoint, const TRect&) override {}
  void DrawImage(TImage* Image, const TRect& Clip, int32_t X, int32_t Y) override {
    Calls.push_back({Image, Clip, X, Y});
  }
  void DrawImageRect(TImage*, const TRect&, TDrawTransform&) override {}
  struct TCall {
    // A plain pointer that holds no reference; the view under test has to outlive the record.
    TImage* Image;
    TRect Clip;
    int32_t X, Y;
  };
  std::vector<TCall> Calls;
};

TEST(StageViews, DrawPassesTheClipAndPlacesTheImageByItsBounds) {
  auto S = LightStore();
  TRef<TStageView> V = S->GetState(Bytes("btn"), u"hot", 1)->GetStage(30, 12);
  // The size stays 30 x 12 and only the origin moves. Draw subtracts it, so a draw at (10, 20)
  // puts the image at 10 - (-2) = 12 and 20 - (-3) = 23.
  V->Bounds = {-2, -3, 28, 9};
  auto R = MakeRef<TImageRecorder>();
  V->Draw(R.Get(), {1, 2, 3, 4}, 10, 20);
  ASSERT_EQ(R->Calls.size(), 1u);
  EXPECT_EQ(R->Calls[0].Image, V->GetImage());
  EXPECT_EQ(R->Calls[0].X, 12);
  EXPECT_EQ(R->Calls[0].Y, 23);
  EXPECT_TRUE(DrawSameRect(R->Calls[0].Clip, {1, 2, 3, 4}));
  // A fully clear box has no image and draws nothing.
  auto Clear = MakeRef<TBoxGenerator>(1.0f, 0x00FFFFFF, 0x00000000, 1.0f, 2.0f);
  Clear->GetStageView(5, 5)->Draw(R.Get(), {0, 0, 5, 5}, 0, 0);
  EXPECT_EQ(R->Calls.size(), 1u);
}

TEST(StageViews, AStateWithoutScaleOrBoxHasNoGenerator) {
  auto S = LightStore();
  TStyleState* Zero = S->GetState(Bytes("txt"), u"def", 0);
  EXPECT_EQ(AssertTextOf([&] { Zero->CreateGenerator(); }), u"TStyleState.Scale=0");
  // A nine-patch state (a type the text may name) is made without a box generator.
  const std::string Text = "[default]\nobject def\ntyp=9Patch\nend\n";
  auto M = MakeRef<TMemoryStream>(std::vector<uint8_t>(Text.begin(), Text.end()));
  auto T = MakeRef<TStylesStore>(M.Get(), u"lightcolors");
  TStyleState* Patch = T->GetState(Bytes("default"), u"def", 1);
  EXPECT_EQ(Patch->Typ, 1);
  EXPECT_FALSE(Patch->Generator);
  // Asking for a view without a generator quietly answers null, whereas calling CreateGenerator on
  // such a state asserts.
  EXPECT_FALSE(Patch->GetStage(10, 10));
  EXPECT_EQ(AssertTextOf([&] { Patch->CreateGenerator(); }), u"TStyleState: only box states have a generator");
}

TEST(FillRectBlend, BlendsIntoTheTwoFormatsWithIntegerShifts) {
  framefix::StartControls();
  auto Rgb = MakeRef<TDirectBitmap>(2, 1, PixelFormatR8G8B8);
  Rgb->FillRect({0, 0, 2, 1}, 0xFFC8C8C8);
  FillRectBlend(Rgb.Get(), {0, 0, 1, 1}, 0x80646464);
  // In whole numbers: 200 x 127 = 25400, shifted down by 8 is 99; 100 x 128 / 255 is 50; together
  // 149.
  EXPECT_EQ(Rgb->RowAddress(0)[0], 149) << "200 x 127 >> 8 + 100 x 128 / 255";
  // Three bytes a pixel, so byte 3 begins the second pixel, which lies outside the blended
  // rectangle.
  EXPECT_EQ(Rgb->RowAddress(0)[3], 200);
  FillRectBlend(Rgb.Get(), {0, 0, 2, 1}, 0x00FF0000);
  EXPECT_EQ(Rgb->RowAddress(0)[3], 200) << "alpha 0 changes nothing";
  FillRectBlend(Rgb.Get(), {1, 0, 9, 9}, 0xFF0000FF);
  EXPECT_EQ(Rgb->RowAddress(0)[3], 255) << "alpha 255 is a plain fill, clipped";

  auto Pre = MakeRef<TDirectBitmap>(2, 1, PixelFormatA8r8g8b8);
  // Only the second pixel is filled; the first stays empty to show a blend onto nothing.
  Pre->FillRect({1, 0, 2, 1}, 0xFF0000C8);
  FillRectBlend(Pre.Get(), {0, 0, 2, 1}, 0x80646464);
  const uint8_t* P = Pre->RowAddress(0);
  EXPECT_EQ(P[0], 50);
  EXPECT_EQ(P[3], 128) << "an empty pixel takes the premultiplied colour";
  EXPECT_EQ(P[4], 149);
  EXPECT_EQ(P[5], 50);
  // The alpha byte follows the same integer steps: 255 x 127 = 32385, shifted down by 8 is 126,
  // plus 128 is 254.
  EXPECT_EQ(P[7], 254) << "255 x 127 >> 8 + 128";

  auto Other = MakeRef<TDirectBitmap>(2, 1, PixelFormatA8R8G8B8);
  EXPECT_EQ(AssertTextOf([&] { FillRectBlend(Other.Get(), {0, 0, 2, 1}, 0x80646464); }), u"Unsupported format");
  // A one-pixel frame covers the whole 2 x 1 bitmap, so pixel 0 turns from 149 to black.
  FrameRectBlend(Rgb.Get(), {0, 0, 2, 1}, 1, 1, 0xFF000000);
  EXPECT_EQ(Rgb->RowAddress(0)[0], 0);
}

}  // namespace stage_generator_test
