// Object layout: the placement against a numpy model of the basis rows, origin and projection
// (named cases and random ones), degenerate sizes, the time window, the visible side, points
// on the content rectangle's edges, corners pushed outward, the screen-size estimate and the
// key-frame times of a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device3d/Screen3D.h"
#include "objects/ObjectFixtures.h"
#include "objects/VykSlide.h"
#include "objects/SlideRoutines.h"
#include "support/ToolScript.h"

namespace objectlayout_test {

using objects_fixtures::Key;
using objects_fixtures::Obj;
using objects_fixtures::TObjectTest;
using objects_fixtures::TTestObject;

using TObjectLayout = TObjectTest<>;

// A 200 x 100 object at its own size in the middle of its parent.
std::string Plain(const std::string& Name, const std::string& Lines = "") {
  return Obj(Name, "Width=200\nHeight=100\nFitMode=None\n" + Lines);
}

// |A - B| within 1e-4 of B's size (at least 1).
bool Close(double A, double B) { return std::fabs(A - B) <= 1e-4 * std::max(1.0, std::fabs(B)); }

// One object of a model case: its inputs and the model's results.
struct TModelObject {
  double W, H, Fit, PosMode, PX, PY, PZ, SX, SY, A, AX, AY, CX, CY;
  double F, Axes[9], Origin[3], Content[2], Screen[8];

  std::string Lines(const std::string& Name, const std::string& Inner) const {
    static const char* FitNames[] = {"None", "PlaceInto", "Cover"};
    static const char* PosNames[] = {"Absolute", "Percent"};
    std::ostringstream S;
    S.precision(17);
    S << "Width=" << W << "\nHeight=" << H << "\nFitMode=" << FitNames[static_cast<int>(Fit)]
      << "\nPosMode=" << PosNames[static_cast<int>(PosMode)] << "\n";
    std::ostringstream K;
    K.precision(17);
    K << "Position=" << PX << "," << PY << "\nZPos=" << PZ << "\nScaleX=" << SX << "\nScaleY=" << SY << "\nAngle=" << A
      << "\nAngleX=" << AX << "\nAngleY=" << AY << "\nCenterPos=" << CX << "," << CY << "\n";
    return Obj(Name, S.str() + Key(0, K.str()) + Inner);
  }
};

TEST_F(TObjectLayout, PlacementFollowsTheModel) {
  std::ifstream In(ToolScriptOutput("object_layout.py") + "/layout.txt");
  ASSERT_TRUE(In.good());
  std::string Name, Line;
  int Cases = 0;
  while (std::getline(In, Name)) {
    TModelObject M[2];
    for (TModelObject& O : M) {
      ASSERT_TRUE(std::getline(In, Line));
      std::istringstream S(Line);
      for (double* V : {&O.W, &O.H, &O.Fit, &O.PosMode, &O.PX, &O.PY, &O.PZ, &O.SX, &O.SY, &O.A, &O.AX, &O.AY, &O.CX,
                        &O.CY, &O.F})
        S >> *V;
      for (double& V : O.Axes) S >> V;
      for (double& V : O.Origin) S >> V;
      for (double& V : O.Content) S >> V;
      for (double& V : O.Screen) S >> V;
      ASSERT_FALSE(S.fail()) << Name;
    }
    SCOPED_TRACE(Name);
    ++Cases;
    Tree.Slide = nullptr;
    Tree.Build(M[0].Lines("P", M[1].Lines("C", "")));
    Tree.Slide->SetTime(0, true);
    TTestObject* Objects[2] = {Find("P"), Find("C")};
    for (int I = 0; I < 2; ++I) {
      const TModelObject& E = M[I];
      TTestObject& O = *Objects[I];
      EXPECT_TRUE(Close(O.EffScaleX, E.SX * E.F * 0.01)) << I << ": " << O.EffScaleX;
      for (int J = 0; J < 9; ++J) EXPECT_TRUE(Close(O.WorldAxes[J], E.Axes[J])) << I << " axis " << J;
      const T3DPoint& P = O.Placement.Origin;
      EXPECT_TRUE(Close(P.X, E.Origin[0]) && Close(P.Y, E.Origin[1]) && Close(P.Z, E.Origin[2]))
          << I << ": " << P.X << ", " << P.Y << ", " << P.Z;
      EXPECT_TRUE(Close(O.ContentOrigin.X, E.Content[0]) && Close(O.ContentOrigin.Y, E.Content[1])) << I;
      TFloatPoint Q[4];
      O.GetScreenCorners(Q, 3, 0);
      for (int J = 0; J < 4; ++J)
        EXPECT_TRUE(Close(Q[J].X, E.Screen[2 * J]) && Close(Q[J].Y, E.Screen[2 * J + 1]))
            << I << " corner " << J << ": " << Q[J].X << ", " << Q[J].Y;
      EXPECT_TRUE(O.PlacementValid);
    }
    // What the named cases stand for.
    const TTestObject& C = *Objects[1];
    if (Name == "percent position on the right edge") {
      EXPECT_EQ(C.Placement.Origin.X, 1920);
    } else if (Name == "depth 200 moves by the parent's height") {
      EXPECT_EQ(C.Placement.Origin.Z, 1080);
    } else if (Name == "centre -100 puts the top-left corner on the origin") {
      EXPECT_TRUE(C.ContentOrigin.X == 0 && C.ContentOrigin.Y == 0);
    } else if (Name == "cover fits 1.92") {
      EXPECT_NEAR(C.EffScaleX, 1.92, 1e-9);
    } else if (Name == "place-into fits 1.08") {
      EXPECT_NEAR(C.EffScaleX, 1.08, 1e-9);
    }
  }
  EXPECT_GE(Cases, 30);
}

TEST_F(TObjectLayout, AZeroSizeFitsToNothingAndIsNeverHit) {
  EXPECT_EQ(FitScale({1920, 1080}, {0, 100}), 0);
  EXPECT_EQ(FitScale({1920, 1080}, {100, 0}), 0);
  EXPECT_EQ(FitScale({1920, 1080}, {1000, 1000}), 1.08);
  Tree.Build(Obj("Z", "Width=0\nHeight=100\nFitMode=PlaceInto\n"));
  Tree.Slide->SetTime(0, true);
  TTestObject& Z = *Find("Z");
  EXPECT_EQ(Z.EffScaleX, 0);
  EXPECT_FALSE(Z.PlacementValid);
  TFloatPoint Local{};
  float LX = 0, LY = 0;
  EXPECT_FALSE(Z.PointToLocal({960, 540}, LX, LY));
  EXPECT_EQ(Tree.Slide->HitTest(960, 540, Local, nullptr), nullptr);
}

TEST_F(TObjectLayout, MatricesMultiplyRowByRow) {
  const TMatrix3 A = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const TMatrix3 B = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  EXPECT_EQ(MulMatrix3(A, B), (TMatrix3{4, 9, 13, 13, 21, 28, 22, 34, 47}));
  EXPECT_EQ(MulMatrix3(IdentityMatrix3, B), B);
  const T3DPoint V = TransformVector3({1, 2, 3}, B);
  EXPECT_TRUE(V.X == 4 && V.Y == 9 && V.Z == 13);
}

TEST_F(TObjectLayout, TimeWindowIncludesItsEnds) {
  // The slide ends at 6000 and hands over in 1000 more: the window ends at 7000.
  Tree.Build(Plain("A") + Plain("B", "DeltaTime1=500\nDeltaTime2=2000\n"), {6000, 0, 1000});
  const struct {
    double Time;
    bool A, B;
  } Cases[] = {{0, true, false}, {499.99, true, false}, {500, true, true}, {5000, true, true},
               {5000.0001, true, false}, {7000, true, false}, {7000.0001, false, false}, {-0.0001, false, false}};
  for (const auto& C : Cases) {
    Tree.Slide->SetTime(C.Time, true);
    EXPECT_EQ(Find("A")->Active, C.A) << C.Time;
    EXPECT_EQ(Find("B")->Active, C.B) << C.Time;
  }
  // A change of the window marks the object.
  Tree.Slide->CommitState(true);
  Tree.Slide->SetTime(6999, true);
  EXPECT_TRUE(Find("A")->ChildChanged);
}

TEST_F(TObjectLayout, HideModesHideTheSidesTheyName) {
  const struct {
    int HideMode;
    bool Front, Back;
  } Cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
  for (const auto& C : Cases) {
    Tree.Slide = nullptr;
    Tree.Build(Plain("A", "HideMode=" + std::to_string(C.HideMode) + "\n" + Key(0, "AngleY=0\n") + Key(1000, "AngleY=180\n")));
    TTestObject& A = *Find("A");
    // The front until Angle.Y passes 90 degrees, then the back.
    for (double T : {0.0, 450.0, 499.0}) {
      Tree.Slide->SetTime(T, true);
      EXPECT_EQ(A.IsVisibleSide(), C.Front) << C.HideMode << " at " << T;
    }
    for (double T : {501.0, 600.0, 1000.0}) {
      Tree.Slide->SetTime(T, true);
      EXPECT_EQ(A.IsVisibleSide(), C.Back) << C.HideMode << " at " << T;
    }
  }
  // ChildInvis turns the hidden side into Hidden, for the children too.
  Tree.Slide = nullptr;
  Tree.Build(Plain("A", "HideMode=1\nChildInvis=1\n" + Key(0, "AngleY=120\n") + Plain("A1")));
  Tree.Slide->SetTime(0, true);
  EXPECT_TRUE(Find("A")->Hidden);
  EXPECT_TRUE(Find("A1")->Hidden);
}

TEST_F(TObjectLayout, PointsOnTheEdgesAreInside) {
  Tree.Build(Plain("A"));
  Tree.Slide->SetTime(0, true);
  TTestObject& A = *Find("A");
  const struct {
    float X, Y;
    bool Inside;
  } Cases[] = {{860, 490, true},   {1060, 590, true},   {860, 590, true},   {1060, 490, true},   {960, 540, true},
               {859.99f, 540, false}, {1060.01f, 540, false}, {960, 489.99f, false}, {960, 590.01f, false}};
  for (const auto& C : Cases) {
    float LX = 0, LY = 0;
    EXPECT_EQ(A.PointToLocal({C.X, C.Y}, LX, LY), C.Inside) << C.X << ", " << C.Y << " -> " << LX << ", " << LY;
  }
}

TEST_F(TObjectLayout, CornersArePushedAlongTheAxes) {
  const struct {
    const char* Scale;
    float Outset;
    T3DPoint TopLeft, BottomRight;
  } Cases[] = {
      {"ScaleX=100\n", 0, {860, 490, 0}, {1060, 590, 0}},
      {"ScaleX=200\n", 10, {750, 480, 0}, {1170, 600, 0}},
      // An X axis of no length pushes along the unit X axis.
      {"ScaleX=0\n", 10, {950, 480, 0}, {970, 600, 0}},
  };
  for (const auto& C : Cases) {
    Tree.Slide = nullptr;
    Tree.Build(Plain("A", Key(0, C.Scale)));
    Tree.Slide->SetTime(0, true);
    T3DPoint Q[4];
    Find("A")->GetCorners(Q, 3, C.Outset);
    EXPECT_TRUE(Q[0].X == C.TopLeft.X && Q[0].Y == C.TopLeft.Y && Q[0].Z == 0) << C.Scale << Q[0].X << "," << Q[0].Y;
    EXPECT_TRUE(Q[2].X == C.BottomRight.X && Q[2].Y == C.BottomRight.Y) << C.Scale << Q[2].X << "," << Q[2].Y;
    EXPECT_TRUE(Q[1].X == C.BottomRight.X && Q[1].Y == C.TopLeft.Y && Q[3].X == C.TopLeft.X && Q[3].Y == C.BottomRight.Y);
  }
}

TEST_F(TObjectLayout, ScreenSizeEstimate) {
  const double Zc = -1080 / DepthScale;
  const struct {
    const char* Depth;
    double K;
  } Cases[] = {{"0", 1.0}, {"100", 1.0 / (1.0 - 540 / Zc)}, {"-400", 10.0}, {"-50", 1.0 / (1.0 + 270 / Zc)}};
  for (const auto& C : Cases) {
    Tree.Slide = nullptr;
    Tree.Build(Plain("A", Key(0, std::string("ZPos=") + C.Depth + "\n")));
    Tree.Slide->SetTime(0, true);
    TTestObject& A = *Find("A");
    // The slide's first layout made its own estimate; what follows is counted from here.
    A.Notices = 0;
    A.ResetScreenSize();
    A.AccumulateScreenSize();
    A.FinishScreenSize(false, false);
    EXPECT_NEAR(A.ScreenSize.X, 200 * C.K, 1e-3) << C.Depth;
    EXPECT_NEAR(A.ScreenSize.Y, 100 * C.K, 1e-3) << C.Depth;
    EXPECT_EQ(A.Notices, 0);
  }

  // A 1 x 1 object: steps of one float are about 0.00000012 there.
  Tree.Slide = nullptr;
  Tree.Build(Obj("S", "Width=1\nHeight=1\nFitMode=None\n" + Obj("S1", "Width=1\nHeight=1\nFitMode=None\n")));
  Tree.Slide->SetTime(0, true);
  TTestObject& S = *Find("S");
  TTestObject& S1 = *Find("S1");
  S.Notices = S1.Notices = 0;
  Tree.Slide->ResetScreenSize();
  Tree.Slide->AccumulateScreenSize();
  Tree.Slide->FinishScreenSize(false, false);
  const TFloatPoint Estimate = S.ScreenSize;
  EXPECT_EQ(Estimate.X, 1);
  auto Steps = [](float V, int N) {
    for (int I = 0; I < N; ++I) V = std::nextafter(V, 2.0f);
    return V;
  };
  S.ScreenSize.X = Steps(Estimate.X, 8);  // 0.00000095 away: no change
  S.FinishScreenSize(true, false);
  EXPECT_EQ(S.Notices, 0);
  EXPECT_EQ(S1.Notices, 0);
  EXPECT_EQ(S.ScreenSize.X, Estimate.X);
  S.ScreenSize.X = Steps(Estimate.X, 9);  // 0.0000011 away: a change, and the child is forced
  S.FinishScreenSize(true, false);
  EXPECT_EQ(S.Notices, 1);
  EXPECT_EQ(S1.Notices, 1);
  S.FinishScreenSize(true, true);
  EXPECT_EQ(S.Notices, 2);
  EXPECT_EQ(S1.Notices, 2);
}

TEST_F(TObjectLayout, KeyFrameTimesOfATreeAreCollectedOnce) {
  Tree.Build(Plain("A", Key(0) + Key(500) + Plain("A1", Key(250) + Key(500))) + Plain("B", Key(1000) + Key(0)));
  std::vector<double> Times{250};
  Tree.Slide->CollectKeyFrameTimes(Times);
  EXPECT_EQ(Times, (std::vector<double>{250, 0, 500, 1000}));
}

// The key-frame filters count as changed when the grading's key frame changed, unless the
// object stands on one key frame (previous and next the same), where only the progress and
// the active flag count.
TEST_F(TObjectLayout, KeyFrameFilterChangesOfTheGradingsKeyFrame) {
  const std::string Levels = "object Levels:Filter\nMin=20\nMed=0\nMax=200\nend\n";
  const struct {
    const char* Name;
    std::vector<double> Keys;
    double Later;
    bool Changed;
  } Cases[] = {
      // At 1000 the last key frame is both previous and next, at progress 0 as at 0.
      {"on the last key frame", {0, 1000}, 1000, false},
      // At 1000 the span 1000 .. 2000 starts, also at progress 0.
      {"into the next span", {0, 1000, 2000}, 1000, true},
      {"within the first span", {0, 1000, 2000}, 0, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Keys;
    for (double T : C.Keys) Keys += Key(T, Levels);
    Tree.Slide = nullptr;
    Tree.Build(Plain("A", Keys), {2000, 0, 0});
    TTestObject* A = Find("A");
    Tree.Slide->SetTime(0, true);
    ASSERT_TRUE(A->KeyFrameFiltersChanged()) << "never committed";
    A->CommitState(false);
    EXPECT_FALSE(A->KeyFrameFiltersChanged());
    Tree.Slide->SetTime(C.Later, true);
    EXPECT_EQ(A->KeyFrameFiltersChanged(), C.Changed);
  }
}

// A test object that counts its animations.
class TAnimationCounter : public TTestObject {
 public:
  void Animate(double Time, bool Recursive) override {
    ++Count;
    TTestObject::Animate(Time, Recursive);
  }
  static inline int Count = 0;
};

TRef<TVykObject> AnimationCounterFactory(TVykObjectType, TVykObject* Parent, TVykObjectProps* Props) {
  return TVykObject::Create<TAnimationCounter>(Parent, Props);
}

// A slide given the time it already shows does nothing, unless it blurs by its area or
// something in it changed.
TEST_F(TObjectLayout, ASlideAtTheSameTimeIsNotAnimatedAgain) {
  ObjectFactoryHook = &AnimationCounterFactory;
  Tree.Build(Plain("A", Key(0) + Key(1000, "ScaleX=200\n")));
  TVykSlide* S = Tree.Slide.Get();
  auto* A = dynamic_cast<TAnimationCounter*>(S->GetChild(0));
  ASSERT_NE(A, nullptr);
  const struct {
    const char* Name;
    std::function<void()> Before;
    double Time;
    bool Animated;
  } Steps[] = {
      {"first time", [] {}, 100, true},
      {"the same time", [] {}, 100, false},
      {"the same time with the area blur", [S] { S->BlurOption = true; }, 100, true},
      {"the same time with a change", [S, A] {
         S->BlurOption = false;
         A->Changed = true;
       }, 100, true},
      {"another time", [] {}, 200, true},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Step.Before();
    const int Before = TAnimationCounter::Count;
    S->SetTime(Step.Time, true);
    EXPECT_EQ(TAnimationCounter::Count > Before, Step.Animated);
    S->CommitState(true);
    ASSERT_FALSE(S->IsChanged());
  }
}

}  // namespace objectlayout_test
