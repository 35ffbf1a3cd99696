/*
 * Checks how an animator turns a progress value into a glyph's opacity, position, axes and centre.
 * Parameters come either from JSON text written in a test or from a built-in style that itself
 * yields JSON, and both are read by the same animator constructor. The animator keeps its progress
 * between calls, so a pose is taken by setting the progress first and computing afterwards. Later
 * tests look at the parsed value lists, which are ordered by key time, and at the tables of styles
 * and operations.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/JSON.h"
#include "foundation/JSONReader.h"
#include "foundation/Ref.h"
#include "foundation/UTF8.h"
#include "text/GlyphAnimator.h"

namespace glyphanimator_test {

// A parse failure is recorded but does not stop the test, because the ASSERT macros need a
// function returning void. The caller then receives the empty reference.
TRef<TJSONItem> Json(const char* Text) {
  TRef<TJSONItem> R = ParseJSON(TByteString::FromString(Text));
  EXPECT_TRUE(R) << Text;
  return R;
}

// The parsed tree is held by a temporary that ends with this statement, so the animator cannot
// count on its caller to keep the JSON alive.
TRef<TGlyphAnimator> AnimatorOf(const char* GaText) { return MakeRef<TGlyphAnimator>(Json(GaText).Get()); }

// The direction is needed twice: GlyphStyleParams chooses the start values by it, and the animator
// has its own Reverse field, set here by hand after construction.
TRef<TGlyphAnimator> StyleAnimator(const char16_t* Name, bool Reverse) {
  int32_t Index = -2;
  TRef<TJSONItem> Ga = GlyphStyleParams(Name, Reverse, Index);
  EXPECT_TRUE(Ga);
  TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>(Ga.Get());
  A->Reverse = Reverse;
  return A;
}

// SetProgress must come before Compute, which gets no progress argument and works from the state
// left in the animator. Position and size have defaults for tests that look at opacity or axes
// alone.
TGlyphDrawParams At(TGlyphAnimator& A, double P, TPoint Pos = {0, 0}, TFloatPoint Size = {10, 20}) {
  TGlyphDrawParams R{};
  A.SetProgress(P);
  A.Compute(R, Pos, Size);
  return R;
}

TEST(GlyphAnimator, EmptyParametersFadeInLinearly) {
  for (const char* Text : {"{}", "{ga:1}", "{kf:[0.5]}"}) {
    TRef<TGlyphAnimator> A = AnimatorOf(Text);
    // Without usable values the animator still holds one, the fade. Key times alone, as in the
    // third text, do not count as a value.
    ASSERT_EQ(A->ValueCount(), 1) << Text;
    for (double P : {0.1, 0.25, 0.5, 0.9}) EXPECT_NEAR(At(*A, P).Opacity, P, 1e-6) << Text << " " << P;
  }
  TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>();
  // An animator built without JSON behaves the same. At full progress it gives the neutral record:
  // the given position unchanged, a zero centre and unit axes.
  const TGlyphDrawParams Zero = At(*A, 0, {5, 7});
  EXPECT_EQ(Zero.Opacity, 0);
  const TGlyphDrawParams One = At(*A, 1, {5, 7});
  EXPECT_EQ(One.Opacity, 1);
  EXPECT_EQ(One.Position.X, 5);
  EXPECT_EQ(One.Position.Y, 7);
  EXPECT_EQ(One.Center.X, 0);
  EXPECT_EQ(One.AxisX.X, 1);
  EXPECT_EQ(One.AxisY.Y, 1);
}

TEST(GlyphAnimator, EasingCurves) {
  // Easing 1 squares the progress, 0.5 to 0.25, and 2 mirrors that, 1 - 0.5 * 0.5 = 0.75. Easing 3
  // joins both halves: 2 * 0.25 * 0.25 = 0.125 and 1 - 0.125 = 0.875. The unknown easing 7 stays
  // linear, and progress outside 0 to 1 is clamped in the eased value while RawProgress keeps it
  // as given.
  const struct {
    int32_t Easing;
    double P;
    double Eased;
  } Cases[] = {{0, 0.3, 0.3}, {1, 0.5, 0.25}, {2, 0.5, 0.75}, {3, 0.25, 0.125}, {3, 0.75, 0.875}, {3, 0.5, 0.5},
               {7, 0.4, 0.4}, {2, -1, 0},    {2, 2, 1}};
  TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>();
  for (const auto& C : Cases) {
    A->Easing = C.Easing;
    A->SetProgress(C.P);
    EXPECT_NEAR(A->Progress(), C.Eased, 1e-12) << C.Easing << " " << C.P;
    EXPECT_EQ(A->RawProgress(), C.P);
  }
}

TEST(GlyphAnimator, BuiltInStylesLook) {
  // ZoomIn at 0.5: eased 0.75, so zoom and opacity are at 75 %.
  TRef<TGlyphAnimator> Zoom = StyleAnimator(u"ZoomIn", false);
  const TGlyphDrawParams Z = At(*Zoom, 0.5, {100, 50}, {10, 20});
  EXPECT_NEAR(Zoom->Progress(), 0.75, 1e-12);
  EXPECT_NEAR(Z.AxisX.X, 0.75, 1e-6);
  EXPECT_NEAR(Z.AxisY.Y, 0.75, 1e-6);
  EXPECT_NEAR(Z.Opacity, 0.75, 1e-6);
  // The animated record is centred on the image: the same quad as the neutral one.
  EXPECT_NEAR(Z.Position.X, 105, 1e-4);
  // While animating, the position is that of the centre: 50 plus half the height of 20, and
  // likewise 100 plus 5 for X.
  EXPECT_NEAR(Z.Position.Y, 60, 1e-4);
  EXPECT_NEAR(Z.Center.X, 5, 1e-4);
  EXPECT_NEAR(Z.Center.Y, 10, 1e-4);
  EXPECT_EQ(At(*Zoom, 0).Opacity, 0);
  EXPECT_EQ(At(*Zoom, 1).AxisX.X, 1);
  // SlideUp on a 20-pixel-high glyph: starts a glyph's height below its place, nearly clear;
  // with Reverse above; the offset shrinks to nothing.
  for (bool Reverse : {false, true}) {
    TRef<TGlyphAnimator> Up = StyleAnimator(u"SlideUp", Reverse);
    const float Sign = Reverse ? -1 : 1;
    const TGlyphDrawParams Early = At(*Up, 0.001, {0, 0}, {10, 20});
    // Half the height, 10, is taken off to get from the centre back to the top edge. The tolerance
    // covers the distance already travelled at progress 0.001.
    EXPECT_NEAR(Early.Position.Y - 10, 20 * Sign, 0.1) << Reverse;
    EXPECT_LT(Early.Opacity, 0.01);
    // Just above the full offset of 20, so that the first comparison has room to pass.
    float Previous = 21;
    for (double P : {0.2, 0.5, 0.8, 0.99}) {
      const float Offset = std::abs(At(*Up, P, {0, 0}, {10, 20}).Position.Y - 10);
      EXPECT_LT(Offset, Previous) << P;
      Previous = Offset;
    }
    EXPECT_EQ(At(*Up, 1).Position.Y, 0);  // neutral: the image's top-left
  }
  // RotateY at the start turns the X axis out of the image plane by 90 degrees.
  TRef<TGlyphAnimator> Rot = StyleAnimator(u"RotateY", false);
  // A progress just above 0 gives the start pose. The turned axis has cosine 0 left in X and sine
  // 1 in Z, whose sign the test leaves open.
  const TGlyphDrawParams R = At(*Rot, 1e-9);
  EXPECT_NEAR(R.AxisX.X, 0, 1e-5);
  EXPECT_NEAR(std::abs(R.AxisX.Z), 1, 1e-5);
  // SlideLeft measures pan in half the height (glasp 1): 200 % is a glyph's height.
  TRef<TGlyphAnimator> Left = StyleAnimator(u"SlideLeft", false);
  // 200 % of half the height is 2 * 10 = 20 pixels, and the 5 taken off is half the width.
  EXPECT_NEAR(At(*Left, 1e-9, {0, 0}, {10, 20}).Position.X - 5, 20, 0.01);
}

TEST(GlyphAnimator, KeysInterpolateAndReturnToTheResetValue) {
  // The keys are 0 % at time 0 and 50 % at 0.5, and after the last key opacity runs back to its
  // reset value of 100 % at time 1. At 0.75 that is 50 + 50 * 0.5 = 75 %, so opacity equals
  // progress all the way.
  TRef<TGlyphAnimator> A = AnimatorOf("{kf:[0,0.5],par:{op:{x:0},op1:{x:50}}}");
  const std::pair<double, double> Cases[] = {{0.1, 0.1}, {0.25, 0.25}, {0.5, 0.5}, {0.6, 0.6}, {0.75, 0.75}, {0.9, 0.9}};
  for (const auto& [P, Opacity] : Cases) EXPECT_NEAR(At(*A, P).Opacity, Opacity, 1e-6) << P;
  // Values sort by their key's time; an index beyond the key times is at 1.0.
  TRef<TGlyphAnimator> B = AnimatorOf("{kf:[0.5,0],par:{op0:{x:40},op1:{x:0},pan7:{x:10}}}");
  ASSERT_EQ(B->List(gopOpacity)->Count(), 2);
  // Key 1 comes first because its time is 0, while key 0 lies at 0.5.
  EXPECT_EQ(B->List(gopOpacity)->Items(0)->KeyIndex, 1);
  EXPECT_EQ(B->List(gopPan)->Items(0)->Time(), 1.0);
  // Halfway between 0 % at time 0 and 40 % at time 0.5.
  EXPECT_NEAR(At(*B, 0.25).Opacity, 0.2, 1e-6);
}

TEST(GlyphAnimator, MemberNames) {
  TRef<TGlyphAnimator> A =
      AnimatorOf("{par:{pan1:{x:1,y:2,z:3},Pan:{x:5},op:7,sz2:[],rot:{x:1,y:2,z:3},op3:{x:4,y:9},pan:{}}}");
  ASSERT_TRUE(A->List(gopPan));
  ASSERT_EQ(A->List(gopPan)->Count(), 2);
  // Without key times key 1 lies at 1.0, after the "pan" value of key 0.
  EXPECT_EQ(A->List(gopPan)->Items(0)->KeyIndex, 0);
  EXPECT_EQ(A->List(gopPan)->Items(1)->KeyIndex, 1);
  EXPECT_EQ(A->List(gopPan)->Items(1)->Values.Z, 3);
  ASSERT_TRUE(A->List(gopZoom));  // an empty array counts as an object
  EXPECT_EQ(A->List(gopZoom)->Items(0)->KeyIndex, 2);
  ASSERT_EQ(A->List(gopOpacity)->Count(), 1);  // "op" with a number is skipped
  EXPECT_EQ(A->List(gopOpacity)->Items(0)->Values.Y, 0);  // one component only
  // The five are pan1, pan, sz2, rot and op3. "Pan" is lost because names are case-sensitive, and
  // the empty "pan" object still counts.
  EXPECT_EQ(A->ValueCount(), 5);
}

TEST(GlyphAnimator, ToJSONOfAStyleReadsBack) {
  // Neither a style index nor the -1 for an unknown name, so a call that left it unset would show.
  int32_t Index = -2;
  TRef<TJSONItem> Ga = GlyphStyleParams(u"SlideLeft", false, Index);
  EXPECT_EQ(Index, 6);
  TJSONItem* Root = Ga.Get();
  EXPECT_EQ(TJSONItem::GetInt(TJSONItem::FindPath(Root, u"sm"), -1), 2);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(Root, u"glasp"), -1), 1);
  TJSONItem* Kf = TJSONItem::FindPath(Root, u"kf");
  ASSERT_EQ(TJSONList::Count(TJSONItem::GetList(Kf)), 1);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONList::Items(TJSONItem::GetList(Kf), 0), -1), 0);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(Root, u"par.pan0.x"), -1), 200);
  EXPECT_FALSE(TJSONItem::FindPath(Root, u"par.pan0.y"));
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(Root, u"par.op0.x"), -1), 0);
  EXPECT_EQ(TJSONList::Count(TJSONItem::GetList(TJSONItem::FindPath(Root, u"par"))), 2);
  // Reverse swaps the zooms; an unknown name (or another case) gives nil.
  TRef<TJSONItem> Out = GlyphStyleParams(u"ZoomIn", true, Index);
  EXPECT_EQ(TJSONItem::GetFloat(TJSONItem::FindPath(Out.Get(), u"par.sz0.y"), -1), 200);
  EXPECT_FALSE(GlyphStyleParams(u"zoomin", false, Index));
  // The index is written on failure too, replacing the value of the successful call before.
  EXPECT_EQ(Index, -1);
}

TEST(GlyphAnimator, StyleIndexAndOperationTable) {
  // The order is part of the contract, as a name's place here is the index expected for it.
  const char16_t* Names[] = {u"Fade",      u"ZoomIn",    u"ZoomOut",    u"ZoomRotate", u"SlideUp",
                             u"SlideDown", u"SlideLeft", u"SlideRight", u"RotateX",    u"RotateY"};
  for (int32_t I = 0; I < 10; ++I) EXPECT_EQ(GlyphStyleIndex(Names[I]), I);
  EXPECT_EQ(GlyphStyleIndex(u"fade"), -1);
  EXPECT_EQ(GlyphStyleIndex(u""), -1);
  EXPECT_EQ(GlyphOpInfo(gopRotate)->Letters, u"CYX");
  EXPECT_EQ(GlyphOpInfo(gopZoom)->Components, 2);
  EXPECT_EQ(GlyphOpInfo(gopOpacity)->Maximum, 100);
  // The largest 32-bit integer, so pan has no practical upper limit, unlike opacity with its 100.
  EXPECT_EQ(GlyphOpInfo(gopPan)->Maximum, 2147483647);
  EXPECT_EQ(GlyphOpInfo(gopBlur), GlyphOpInfo(gopBlur));  // shared
  EXPECT_EQ(GlyphOpKindOf(u"blr"), gopBlur);
  // Lookup goes by the short member name used in the JSON, and 0 means that no operation matches.
  EXPECT_EQ(GlyphOpKindOf(u"Blur"), 0);
}

}  // namespace glyphanimator_test
