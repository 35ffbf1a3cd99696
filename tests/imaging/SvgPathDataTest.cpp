/*
 * Checks the conversion of SVG path text into path items with a table of texts, expected points
 * and result codes. The result is 0 when the whole text was read, otherwise the 1-based position
 * where reading stopped, and points completed before that stay in the path. Parsing appends, which
 * the last part shows by reading two texts into one path.
 */
#include "imaging/SvgPathData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TextConv.h"

namespace {

// Kind 0 starts a subpath and 1 is the end point of a line or curve. Kind 2 is the control point
// right before an end point, and 3 the first of two control points, so a cubic reads 3, 2, 1 and a
// quadratic 2, 1.
struct TItem {
  float X, Y;
  int32_t Kind;
  friend bool operator==(const TItem&, const TItem&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show items in failure
// messages.
void PrintTo(const TItem& I, std::ostream* Os) { *Os << "(" << I.X << ", " << I.Y << ", " << I.Kind << ")"; }

}  // namespace

TEST(SvgPathData, TextToItems) {
  struct {
    std::u16string Text;
    // Non-zero makes each pair of a relative cubic count from the pair before it, not from the
    // current point: "c1 1 2 2 3 3" from 0,0 then ends at 6,6 instead of 3,3. Relative lines come
    // out the same either way.
    int32_t Chained;
    std::vector<TItem> Items;
    // Text that ends too early gives the position after its last character: "M1 1 L2" has 7
    // characters and returns 8.
    int32_t Result;
  } const Cases[] = {
      {u"", 0, {}, 0},
      {u" \t\r\n ", 0, {}, 0},
      {u"M10,20 L30,40", 0, {{10, 20, 0}, {30, 40, 1}}, 0},
      {u"M10 20 30 40", 0, {{10, 20, 0}, {30, 40, 1}}, 0},
      {u"m10 20 30 40", 0, {{10, 20, 0}, {40, 60, 1}}, 0},
      {u"m10 20 30 40", 1, {{10, 20, 0}, {40, 60, 1}}, 0},
      {u"M0 0 h5 V5", 0, {{0, 0, 0}, {5, 0, 1}, {5, 5, 1}}, 0},
      {u"M1 2 H5 v-3.5 h-1e1", 0, {{1, 2, 0}, {5, 2, 1}, {5, -1.5f, 1}, {-5, -1.5f, 1}}, 0},
      {u"M0 0 c1 1 2 2 3 3", 1, {{0, 0, 0}, {1, 1, 3}, {3, 3, 2}, {6, 6, 1}}, 0},
      {u"M0 0 c1 1 2 2 3 3", 0, {{0, 0, 0}, {1, 1, 3}, {2, 2, 2}, {3, 3, 1}}, 0},
      {u"M1 1 Q2 0 3 1 T5 1", 0, {{1, 1, 0}, {2, 0, 2}, {3, 1, 1}, {4, 2, 2}, {5, 1, 1}}, 0},
      // S mirrors the second control point; repeated coordinates repeat the S.
      {u"M0 0 C0 1 2 1 2 0 S4 -1 4 0 6 1 6 0",
       0,
       {{0, 0, 0}, {0, 1, 3}, {2, 1, 2}, {2, 0, 1}, {2, -1, 3}, {4, -1, 2}, {4, 0, 1}, {4, 1, 3}, {6, 1, 2}, {6, 0, 1}},
       0},
      // After a line, S and T mirror the line's start.
      {u"M0 0 L2 2 t3 0", 0, {{0, 0, 0}, {2, 2, 1}, {4, 4, 2}, {5, 2, 1}}, 0},
      {u"M0 0 L2 2 s1 1 3 0", 1, {{0, 0, 0}, {2, 2, 1}, {4, 4, 3}, {3, 3, 2}, {6, 3, 1}}, 0},
      {u"M1 1 L2 1 Z M3 3 z", 0, {{1, 1, 0}, {2, 1, 1}, {3, 3, 0}}, 0},
      {u"M1,1,2,2", 0, {{1, 1, 0}, {2, 2, 1}}, 0},
      {u"M.5-.5", 0, {}, 4},  // ".5-.5" is one run, not two numbers
      {u"M+1.5e1 .25E+1 ", 0, {{15, 2.5f, 0}}, 0},
      // Where reading stops (1-based); what was read before stays.
      {u"M0 0 Z L5 5", 0, {{0, 0, 0}}, 8},
      {u"M0 0 A1 2", 0, {{0, 0, 0}}, 6},
      {u"M0 0 S1 1 2 2", 0, {{0, 0, 0}}, 6},
      {u"M0 0 Z T1 1", 0, {{0, 0, 0}}, 8},
      {u"M10-20", 0, {}, 4},
      {u"L1 1", 0, {}, 1},
      {u"5 5", 0, {}, 1},
      {u"M1 1 L2", 0, {{1, 1, 0}}, 8},
      {u"M1 1 L2 x", 0, {{1, 1, 0}}, 9},
      {u"M1 1 L1e", 0, {{1, 1, 0}}, 8},
      {u"M1 1 L1.2.3 4", 0, {{1, 1, 0}}, 10},
      {u"M1 1 L2 1e999", 0, {{1, 1, 0}}, 9},  // beyond a Single
      {u"M1 1 +2 3", 0, {{1, 1, 0}}, 6},
      {u"M1 1 C1 2 3 4 5", 0, {{1, 1, 0}, {1, 2, 3}, {3, 4, 2}}, 16},
  };
  for (const auto& C : Cases) {
    // A new path for each case, since leftovers of the previous one would stay in front.
    TPath Path;
    EXPECT_EQ(SvgParsePathData(C.Text, Path, C.Chained), C.Result) << ToUtf8(C.Text);
    std::vector<TItem> Got;
    for (int32_t I = 0; I < Path.Count; ++I) Got.push_back({Path.Items[I].X, Path.Items[I].Y, Path.Items[I].Kind});
    EXPECT_EQ(Got, C.Items) << ToUtf8(C.Text) << (C.Chained ? " chained" : "");
  }

  // Items are appended to what the path holds.
  TPath Path;
  EXPECT_EQ(SvgParsePathData(u"M1 2", Path, 0), 0);
  EXPECT_EQ(SvgParsePathData(u"M3 4", Path, 0), 0);
  EXPECT_EQ(Path.Count, 2);
  EXPECT_EQ(Path.Items[1].X, 3);
}
