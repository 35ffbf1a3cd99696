/*
 * Checks how a filter's clock turns time into progress, and what draw items answer and draw by
 * default. A stub filter records its draws, so a test can follow an effect item's draw through to
 * its filter and capture; a stub item with nothing but an empty Draw exposes the base class
 * answers. Each filter is given its duration by Init before SetTime, because the clamp and the
 * progress both depend on it.
 */
#include "scene/transitions/DrawFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "scene/DrawItem.h"
#include "support/scene/RecordingController.h"

namespace {
namespace drawfilter_test {

// A filter that counts its draws and remembers the controller it drew into.
class TCountingFilter : public TDrawFilter {
 public:
  void Draw(TEffController* Controller) override {
    ++Draws;
    Into = Controller;
  }
  int Draws = 0;
  TEffController* Into = nullptr;
};

// An item that overrides only Draw.
class TPlainItem : public TDrawItem {
 public:
  void Draw(T3DDrawer*) override {}
};

}  // namespace drawfilter_test
}  // namespace

using namespace drawfilter_test;

TEST(DrawFilter, TimeIsClampedAndProgressFollowsIt) {
  TRef<TCountingFilter> F = MakeRef<TCountingFilter>();
  F->Init(TRect{0, 0, 10, 10}, 4, 2);
  EXPECT_EQ(F->EdgeWidth, 2);
  EXPECT_DOUBLE_EQ(F->InvDuration, 0.25);
  struct TCase {
    float T;
    float Time;
    double Progress;
  };
  // With a duration of 4, time 1 gives 1 x 0.25 = 0.25, while -1 stops at 0 and 5 stops at 4.
  for (const TCase& C : {TCase{-1, 0, 0}, TCase{1, 1, 0.25}, TCase{5, 4, 1}, TCase{4, 4, 1}}) {
    F->SetTime(C.T);
    EXPECT_EQ(F->Time, C.Time) << C.T;
    EXPECT_DOUBLE_EQ(F->Progress(), C.Progress) << C.T;
  }
  // NaN passes through the clamp unchanged. It needs isnan, as NaN never compares equal to itself.
  F->SetTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(F->Time));
  // Init starts again at time 0.
  F->Init(TRect{0, 0, 10, 10}, 4, 2);
  EXPECT_EQ(F->Time, 0);
}

TEST(DrawFilter, NoDurationMeansNoProgress) {
  // 1 / 1e-39 is 1e39, beyond the float maximum of about 3.4e38, so such tiny durations count as
  // none, like 0.
  for (const float D : {0.0f, 1e-39f, -1e-39f}) {
    TRef<TCountingFilter> F = MakeRef<TCountingFilter>();
    F->Init(TRect{0, 0, 10, 10}, D, 0);
    EXPECT_EQ(F->InvDuration, 0) << D;
    for (const float T : {0.0f, 1e-39f, 1.0f, 100.0f}) {
      F->SetTime(T);
      EXPECT_EQ(F->Progress(), 0) << D << " at " << T;
    }
  }
}

TEST(DrawItem, BaseAnswers) {
  TRef<TPlainItem> Item = MakeRef<TPlainItem>();
  TColorGradeInfo Info;
  Info.Amount = 3;
  Info.Kind = 2;
  // Any non-null address will do: it is only compared with null after the call, which must
  // overwrite these preset values.
  Info.Lut1 = reinterpret_cast<TCustomColoringTexture*>(&Info);
  Item->GetColorGrade(Info, nullptr);
  struct TCase {
    const char* Name;
    double Got;
    double Want;
  };
  // The answers are read while the table is built, so GetColorGrade has to run before it and the
  // change flags are set after it.
  const TCase Cases[] = {
      {"IsChanged", static_cast<double>(Item->IsChanged()), 0},
      {"GetBlur", Item->GetBlur(), 0},
      {"GetOpacity", Item->GetOpacity(), 100},
      {"NeedsOpacityGroup", static_cast<double>(Item->NeedsOpacityGroup()), 0},
      {"NeedsColorGroup", static_cast<double>(Item->NeedsColorGroup()), 0},
      {"GetBlurOption", static_cast<double>(Item->GetBlurOption()), 0},
      {"GetBlurMode", static_cast<double>(Item->GetBlurMode()), 1},
      {"GetBokeh", Item->GetBokeh(), 0.5},
      {"GetBlurAngle", Item->GetBlurAngle(), 0},
      {"grade amount", Info.Amount, 0},
      {"grade kind", static_cast<double>(Info.Kind), 0},
      {"grade tables", static_cast<double>(Info.Lut1 == nullptr && Info.Lut2 == nullptr), 1},
      {"capture flag", static_cast<double>(Item->EffectCapture), 0},
  };
  for (const TCase& C : Cases) EXPECT_EQ(C.Got, C.Want) << C.Name;
  Item->ChildChanged = true;
  EXPECT_TRUE(Item->IsChanged());
  // Cleared so that the next check depends on Changed alone.
  Item->ChildChanged = false;
  Item->Changed = true;
  EXPECT_TRUE(Item->IsChanged());
}

TEST(DrawItem, EffectItemDrawsItsFilterOnceWithItsCapture) {
  TRef<TRecordingController> Capture = MakeRef<TRecordingController>();
  TRef<TCountingFilter> F = MakeRef<TCountingFilter>();
  {
    TRef<TEffectItem> Item = MakeRef<TEffectItem>();
    Item->Filter = F;
    Item->Capture = Capture.Get();
    // A null drawer is enough here, since the filter draws into the item's capture.
    Item->Draw(nullptr);
    EXPECT_EQ(F->Draws, 1);
    EXPECT_EQ(F->Into, Capture.Get());
    EXPECT_EQ(Item->GetOpacity(), 100);
    // One reference is held by F and one by the item's Filter.
    EXPECT_EQ(F->RefCount(), 2);
  }
  // The item released its filter.
  EXPECT_EQ(F->RefCount(), 1);
  TRef<TEffectItem> Empty = MakeRef<TEffectItem>();
  // Without a filter or capture there is nothing to draw; the test passes if the call returns.
  Empty->Draw(nullptr);
}
