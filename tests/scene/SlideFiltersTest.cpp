/*
 * Checks the cross-fade, the slide and the push by drawing them on a recording controller and
 * comparing the operations it logged. The fade is compared as a flat list of positions and alphas,
 * while slides are judged by the difference between source and destination vertices. Each filter
 * is prepared with Init and SetTime before Draw, and the fade cases also set OutRect. SwapForPush
 * is tested on the filter's fields alone, without drawing.
 */
#include "scene/transitions/SlideFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scene/RecordingController.h"

namespace {
namespace slidefilters_test {

// N boundaries on an axis make N - 1 tiles. Clip is separate from the grid, so a test can leave
// whole tiles outside it.
TRef<TRecordingController> Controller(std::vector<float> XB, std::vector<float> YB, TRect Clip) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(XB, YB);
  C->Clip = Clip;
  return C;
}

// Three numbers per vertex in drawing order, so a single comparison checks the triangle count, the
// vertex order, the positions and the alphas.
std::vector<float> Flat(const std::vector<std::vector<TPointInfo>>& Triangles) {
  std::vector<float> S;
  for (const auto& T : Triangles)
    for (const TPointInfo& P : T) S.insert(S.end(), {P.X, P.Y, P.Alpha});
  return S;
}

// The cross-fade's two triangles over OutRect (10, 20, 110, 70), all with alpha A.
std::vector<float> FadeTriangles(float A) {
  // Top left, top right, bottom left, then bottom right, bottom left, top right: the two halves
  // share one diagonal. The fade cases use a different rectangle for Init, so drawing that one by
  // mistake would fail.
  return {10, 20, A, 110, 20, A, 10, 70, A, 110, 70, A, 10, 70, A, 110, 20, A};
}

}  // namespace slidefilters_test
}  // namespace

using namespace slidefilters_test;

TEST(SlideFilters, CrossFade) {
  struct TCase {
    const char* Name;
    float Duration;
    float Time;
    float Alpha;
  };
  // Alpha is 255 * Time / Duration, held at 255: 1 of 2 gives 127.5, and 3 of 2 still gives 255. A
  // zero duration gives 0 instead of a division by zero.
  const TCase Cases[] = {
      {"start", 2, 0, 0}, {"middle", 2, 1, 127.5f}, {"end", 2, 2, 255}, {"past the end", 2, 3, 255},
      {"no duration", 0, 1, 0},
  };
  for (const TCase& K : Cases) {
    TRef<TAlphaFilter> F = MakeRef<TAlphaFilter>();
    F->Init(TRect{0, 0, 100, 50}, K.Duration, 0);
    F->OutRect = TRect{10, 20, 110, 70};
    F->SetTime(K.Time);
    TRef<TRecordingController> C = Controller({0, 200}, {0, 100}, TRect{0, 0, 200, 100});
    F->Draw(C.Get());
    EXPECT_EQ(Flat(AllTriangles(C->Ops)), FadeTriangles(K.Alpha)) << K.Name;
  }
  TRef<TAlphaFilter> F = MakeRef<TAlphaFilter>();
  F->Init(TRect{0, 0, 100, 50}, 1, 0);
  // There is nothing to compare; the test passes if a null controller is accepted without a crash.
  F->Draw(nullptr);
}

TEST(SlideFilters, SlideOffsets) {
  struct TCase {
    int32_t Direction;
    float Time;  // of 4
    float DX, DY;
  };
  // The remaining offset is the full size times (1 - Time / 4). Direction 2 at time 1 is 400 *
  // 0.75 = 300 to the right; direction 3 is 200 * 0.75 = 150 upwards. Directions outside 1 to 4 do
  // not move the picture.
  const TCase Cases[] = {
      {2, 1, 300, 0},  {1, 0, -400, 0}, {1, 4, 0, 0},   {2, 0, 400, 0}, {3, 1, 0, -150},
      {4, 1, 0, 150},  {4, 4, 0, 0},    {5, 1, 0, 0},   {0, 2, 0, 0},   {-1, 3, 0, 0},
  };
  for (const TCase& K : Cases) {
    TRef<TSlideFilter> F = MakeRef<TSlideFilter>(K.Direction);
    // Set by construction alone, as Init has not run yet.
    EXPECT_TRUE(F->ExtendEdges);
    F->Init(TRect{0, 0, 400, 200}, 4, 0);
    F->SetTime(K.Time);
    TRef<TRecordingController> C = Controller({0, 400}, {0, 200}, TRect{0, 0, 400, 200});
    F->Draw(C.Get());
    const std::string Where = "direction " + std::to_string(K.Direction) + " at " + std::to_string(K.Time);
    // Opening the tile, two triangles, closing it. The loop below relies on the triangles being at
    // 1 and 2.
    ASSERT_EQ(C->Ops.size(), 4u) << Where;
    for (int I = 1; I <= 2; ++I) {
      ASSERT_EQ(C->Ops[I].Kind, TTileOp::AddTexturedTriangle) << Where;
      for (int V = 0; V < 3; ++V) {
        // V is the source vertex and Dst the place where it lands, so their difference is the
        // slide offset, the same for all six vertices.
        EXPECT_EQ(C->Ops[I].Dst[V].X - C->Ops[I].V[V].X, K.DX) << Where;
        EXPECT_EQ(C->Ops[I].Dst[V].Y - C->Ops[I].V[V].Y, K.DY) << Where;
        EXPECT_EQ(C->Ops[I].V[V].Alpha, 255) << Where;
        EXPECT_EQ(C->Ops[I].Dst[V].Alpha, 255) << Where;
      }
    }
    // The source corners: (L, T), (R, T), (L, B), then (R, B), (L, B), (R, T).
    const std::vector<float> Src = {C->Ops[1].V[0].X, C->Ops[1].V[0].Y, C->Ops[1].V[1].X, C->Ops[1].V[1].Y,
                                    C->Ops[1].V[2].X, C->Ops[1].V[2].Y, C->Ops[2].V[0].X, C->Ops[2].V[0].Y,
                                    C->Ops[2].V[1].X, C->Ops[2].V[1].Y, C->Ops[2].V[2].X, C->Ops[2].V[2].Y};
    EXPECT_EQ(Src, (std::vector<float>{0, 0, 400, 0, 0, 200, 400, 200, 0, 200, 400, 0})) << Where;
  }
}

TEST(SlideFilters, SlideDrawsOnlyTilesInTheClip) {
  // Three columns; the clip covers the middle of the first two only.
  TRef<TRecordingController> C = Controller({0, 100, 200, 300}, {0, 100}, TRect{50, 10, 150, 90});
  TRef<TPushFilter> F = MakeRef<TPushFilter>(1, nullptr);
  F->Init(TRect{0, 0, 300, 100}, 1, 0);
  F->SetTime(0.5f);
  F->Draw(C.Get());
  std::vector<int32_t> Begun;
  // The third column starts at 200, beyond the clip's right side at 150, so it must not even be
  // opened.
  for (const TTileOp& Op : C->Ops)
    if (Op.Kind == TTileOp::BeginDraw) Begun.push_back(Op.Index.X);
  EXPECT_EQ(Begun, (std::vector<int32_t>{0, 1}));
  // Tile 0's part of the clip: (50, 10) .. (100, 90); the clip is 100 wide, so DX = 50 - 100.
  ASSERT_GE(C->Ops.size(), 2u);
  EXPECT_EQ(C->Ops[1].V[0].X, 50);
  EXPECT_EQ(C->Ops[1].V[1].X, 100);
  EXPECT_EQ(C->Ops[1].V[2].Y, 90);
  // 50 + DX = 50 - 50 = 0. Had the offset used the area's width of 300, DX would be -150 and this
  // vertex would land at -100.
  EXPECT_EQ(C->Ops[1].Dst[0].X, 0);
  F->Draw(nullptr);
}

TEST(SlideFilters, SwapForPushMirrorsAndRestores) {
  struct TCase {
    int32_t Direction, Mirrored;
  };
  // Directions pair up as 1 with 2 and 3 with 4; others stay as they are.
  for (const TCase& K : {TCase{1, 2}, TCase{2, 1}, TCase{3, 4}, TCase{4, 3}, TCase{5, 5}, TCase{0, 0}}) {
    TRef<TPushFilter> F = MakeRef<TPushFilter>(K.Direction, nullptr);
    F->Init(TRect{0, 0, 10, 10}, 4, 0);
    F->SetTime(1);
    SwapForPush(*F);
    EXPECT_EQ(F->Direction, K.Mirrored);
    // Time is mirrored within the duration: 4 - 1 = 3. The second swap gives 4 - 3 = 1, so two
    // calls restore the filter.
    EXPECT_EQ(F->Time, 3);
    SwapForPush(*F);
    EXPECT_EQ(F->Direction, K.Direction);
    EXPECT_EQ(F->Time, 1);
  }
}
