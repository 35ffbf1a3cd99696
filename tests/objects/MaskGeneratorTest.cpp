// Preset masks: their names both ways, every kind against a numpy model of the formulas, the
// cases the formulas single out, cancelling part-way and sizes refused before allocating.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/MaskGenerator.h"
#include "objects/MaskParams.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/ToolScript.h"

namespace maskgen_test {

TMaskParams Mask(uint8_t Kind, int32_t W, int32_t H, float Softness = 0, float Amount = 0, float Phase = 0,
                 float Angle = 0, bool ZeroPhase = false, int32_t Direction = 0) {
  TMaskParams P;
  P.Kind = Kind;
  P.Width = W;
  P.Height = H;
  P.Softness = Softness;
  P.Amount = Amount;
  P.Phase = Phase;
  P.Angle = Angle;
  P.ZeroPhase = ZeroPhase;
  P.Direction = Direction;
  return P;
}

bool SameMask(const TMaskParams& A, const TMaskParams& B) {
  return A.Kind == B.Kind && A.Softness == B.Softness && A.Amount == B.Amount && A.Phase == B.Phase &&
         A.ZeroPhase == B.ZeroPhase && A.Angle == B.Angle && A.Width == B.Width && A.Height == B.Height &&
         A.Direction == B.Direction;
}

TSysBitmap& Pixels(TImage& Image) {
  auto* B = dynamic_cast<TSysBitmap*>(Image.Store()->GetLevelBitmap(0, PixelFormatR8G8B8, &TSysBitmap::ClassInfo));
  EXPECT_TRUE(B);
  return *B;
}

std::vector<uint8_t> BytesOf(const TSysBitmap& B) {
  std::vector<uint8_t> Out;
  for (int32_t Y = 0; Y < B.Height(); ++Y) Out.insert(Out.end(), B.ScanLine(Y), B.ScanLine(Y) + 3 * B.Width());
  return Out;
}

TRef<TImage> Generate(const TMaskParams& P, const TResampleProgress& Progress = {}) {
  TRef<TMaskGenerator> G = MakeRef<TMaskGenerator>(Progress);
  return G->Generate(P);
}

TEST(MaskNames, WriteAndReadBack) {
  const struct {
    std::u16string Name;  // empty: the name MaskImageName gives Params
    TMaskParams Params;
    std::u16string Written;
  } Cases[] = {
      // The field order, singles with their digits up to the 16th decimal and zeros cut.
      {u"", Mask(3, 640, 480, 12.5f, 3, 0.1f, -45, true, 2),
       u"PresetedMask:640:480:3:12.5:3:0.1000000014901161:-45:1:2"},
      {u"", Mask(0, 1, 2), u"PresetedMask:1:2:0:0:0:0:0:0:0"},
      // Reading: blanks before a field, a width that is no number, an unknown kind.
      {u"PresetedMask: 300: x:1:5:6:7:8:1:3", Mask(1, 300, 512, 5, 6, 7, 8, true, 3), u""},
      {u"PresetedMask:abc:200:9:1:2:3:4:0:1", Mask(0, 512, 200, 1, 2, 3, 4, false, 1), u""},
      {u"PresetedMask:", Mask(0, 512, 512), u""},
      // ZeroPhase is "1" alone; a number that is not finite or beyond a single is invalid.
      {u"PresetedMask:8:8:2:inf:1e39:nan:1e-3:true:x", Mask(2, 8, 8, 0, 0, 0, 0.001f, false, 0), u""},
      {u"PresetedMask:8:8:-1:1e308:-0:2:3:1:1:extra", Mask(0, 8, 8, 0, 0, 2, 3, true, 1), u""},
  };
  for (const auto& C : Cases) {
    if (C.Name.empty()) {
      EXPECT_EQ(MaskImageName(C.Params), C.Written);
      EXPECT_TRUE(SameMask(ParseMaskName(C.Written), C.Params)) << ToUtf8(C.Written);
    } else {
      EXPECT_TRUE(SameMask(ParseMaskName(C.Name), C.Params)) << ToUtf8(C.Name);
    }
  }
}

TEST(MaskGenerator, EveryKindFollowsTheModel) {
  const TMaskParams Cases[] = {
      Mask(0, 40, 30, 30, 60),  Mask(0, 200, 100, 0, 100), Mask(0, 23, 17, 100, 35), Mask(0, 30, 20, 10, 150),
      Mask(0, 30, 20, 10, -40),
      Mask(1, 37, 21, 20),      Mask(1, 30, 30, 0),        Mask(2, 33, 25, 50),
      Mask(2, 24, 40, 0.5f),    Mask(2, 31, 31, 7),        Mask(3, 32, 20, 0, 2.5f, 10, 30, true, 0),
      Mask(3, 32, 20, 0, 2.5f, 10, 30, false, 1), Mask(3, 21, 26, 0, 1.5f, -20, 200, true, 2),
      Mask(3, 21, 26, 0, 4, 60, 90, false, 3),    Mask(3, 16, 12, 0, 1, 0, 0, false, 7),
      Mask(4, 41, 31, 0, 3, 5),                   Mask(4, 32, 32, 0, 2, 40),
  };
  std::vector<std::string> Args;
  for (const TMaskParams& P : Cases) {
    std::string Line;
    for (double V : {double(P.Kind), double(P.Width), double(P.Height), double(P.Softness), double(P.Amount),
                     double(P.Phase), double(P.Angle), double(P.ZeroPhase), double(P.Direction)})
      Line += (Line.empty() ? "" : ",") + ToUtf8(FloatToStrTrim(V, 6));
    Args.push_back(Line);
  }
  const std::string Folder = ToolScriptOutput("preset_masks.py", Args);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    TRef<TImage> Image = Generate(Cases[I]);
    ASSERT_TRUE(Image);
    EXPECT_EQ(Image->Params().FileName, MaskImageName(Cases[I]));
    std::ifstream In(Folder + "/" + std::to_string(I) + ".bin", std::ios::binary);
    const std::vector<uint8_t> Model{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    EXPECT_EQ(BytesOf(Pixels(*Image)), Model) << Args[I];
  }
}

TEST(MaskGenerator, CasesTheShapesSingleOut) {
  auto At = [](TImage& I, int32_t X, int32_t Y) { return Pixels(I).Line24(Y)[X]; };
  const TFColor Flat{255, 128, 128}, White{255, 255, 255}, Black{0, 0, 0};

  // Corners of radius E = 50 on 200 x 100 meet in the middle of the short sides.
  TRef<TImage> Pill = Generate(Mask(0, 200, 100, 0, 100));
  EXPECT_EQ(At(*Pill, 0, 0), Black);
  EXPECT_EQ(At(*Pill, 1, 49), White);       // on the left side's middle, inside the circle
  EXPECT_EQ(At(*Pill, 0, 49).R, 0);          // on the circle: the outermost pixel is outside
  EXPECT_EQ(At(*Pill, 100, 50), White);
  EXPECT_EQ(At(*Pill, 14, 14), Black);       // outside the quarter circle centred on (50, 50)
  EXPECT_EQ(At(*Pill, 16, 16), White);

  // Softness 0 on an ellipse: hard, white up to cx and black beyond.
  TRef<TImage> Hard = Generate(Mask(1, 31, 21, 0));
  for (int32_t Y = 0; Y < 21; ++Y)
    for (int32_t X = 0; X < 31; ++X) {
      const TFColor C = At(*Hard, X, Y);
      EXPECT_TRUE(C == White || C == Black) << X << "," << Y;
    }
  EXPECT_EQ(At(*Hard, 0, 10), White);
  EXPECT_EQ(At(*Hard, 0, 9), Black);

  // The dome's centre is flat, before and after its smoothing; outside its radius too.
  TRef<TImage> Dome = Generate(Mask(2, 512, 512, 50));
  EXPECT_EQ(At(*Dome, 256, 256), Flat);
  EXPECT_EQ(At(*Dome, 2, 2), Flat);
  EXPECT_NE(At(*Dome, 100, 256), Flat);

  // No waves: one normal everywhere. Ripples: flat outside the inscribed circle and at the centre.
  TRef<TImage> Calm = Generate(Mask(3, 40, 30, 0, 0, 13, 70));
  const TFColor First = At(*Calm, 0, 0);
  EXPECT_NE(First, Flat);
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 40; ++X) EXPECT_EQ(At(*Calm, X, Y), First);
  TRef<TImage> Ripples = Generate(Mask(4, 64, 48, 0, 3, 10));
  EXPECT_EQ(At(*Ripples, 32, 24), Flat);
  for (auto [X, Y] : {std::pair{0, 0}, {63, 47}, {4, 2}, {32, 0}})
    EXPECT_EQ(At(*Ripples, X, Y), Flat) << X << "," << Y;
  EXPECT_NE(At(*Ripples, 40, 24), Flat);
}

// Asks to stop once Rows rows are done.
struct TRowCanceller {
  int32_t Rows;
  int32_t Seen = 0;
  void Progress(TRefObject*, bool& Stop) { Stop = ++Seen >= Rows; }
};

TEST(MaskGenerator, CancelLeavesLaterRowsUnwritten) {
  for (uint8_t Kind : {0, 2}) {
    TRowCanceller C{10};
    TRef<TImage> Image = Generate(Mask(Kind, 20, 30, 0, 50), MakeMethod<&TRowCanceller::Progress>(&C));
    ASSERT_TRUE(Image);
    EXPECT_EQ(C.Seen, 10);
    TSysBitmap& B = Pixels(*Image);
    bool Written = false;
    for (int32_t X = 0; X < 20; ++X) Written |= B.Line24(9)[X] != TFColor{0, 0, 0};
    EXPECT_TRUE(Written) << int(Kind);
    for (int32_t Y = 10; Y < 30; ++Y)
      for (int32_t X = 0; X < 20; ++X) ASSERT_EQ(B.Line24(Y)[X], (TFColor{0, 0, 0})) << X << "," << Y;
  }
}

TEST(MaskGenerator, RefusesSizesAndUnknownKinds) {
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  for (auto [W, H] : {std::pair{100000, 100000}, {0, 10}, {10, -3}, {1 << 29, 1}}) {
    EXPECT_FALSE(Generate(Mask(1, W, H))) << W << "x" << H;
    EXPECT_TRUE(Log->Has(u"Preset mask: size " + IntToStr(W) + u" x " + IntToStr(H) + u" refused"));
  }
  EXPECT_EQ(Log->Lines().size(), 4u);
  SetLog(nullptr);
  // Not reachable from a name, whose reader maps unknown kinds to 0.
  EXPECT_EQ(AssertTextOf([] { Generate(Mask(9, 4, 4)); }), u"TMaskGenerator: mask kind 9 unknown");
  // Values no name can carry are taken as 0 rather than rounding a NaN.
  TMaskParams Wild = Mask(0, 16, 16, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(Generate(Wild));
}

}  // namespace maskgen_test
