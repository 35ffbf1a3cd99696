// The render-target pool: power-of-two sizes, last in first out, the size checks of Release,
// the texture kinds, and a target torn down while handed out.
#include <gtest/gtest.h>

#include "device3d/Screen3DTestSupport.h"
#include "scene/RenderTargetPool.h"

namespace rtpool_test {

class RenderTargetPoolTest : public screen3d_support::TRecScreenFixture {
 protected:
  size_t TexturesMade() { return Rec()->Textures.size(); }
};

TEST_F(RenderTargetPoolTest, SizesRoundUpAndOnlyANewRoundedSizeFlushesThePool) {
  TRef<TRenderTargetManager> Pool(new TRenderTargetManager(false, false, false));
  Pool->SetSize({1000, 600});
  EXPECT_EQ(Pool->Size.X, 1024);
  EXPECT_EQ(Pool->Size.Y, 1024);
  TRef<TRenderTargetTexture> T = Pool->Acquire(Screen.Get());
  EXPECT_EQ(T->Width, 1024);
  EXPECT_EQ(T->Height, 1024);
  ASSERT_NE(T->Texture, nullptr);
  Pool->Release(std::move(T));
  Pool->SetSize({1020, 1000});
  ASSERT_EQ(Pool->Targets.size(), 1u);
  Pool->SetSize({1030, 600});
  EXPECT_TRUE(Pool->Targets.empty());
  EXPECT_EQ(Pool->Size.X, 2048);
  EXPECT_EQ(Pool->Size.Y, 1024);
  T = Pool->Acquire(Screen.Get());
  EXPECT_EQ(T->Width, 2048);
  Pool->Release(std::move(T));
}

TEST_F(RenderTargetPoolTest, HandsOutLastInFirstOutAndChecksWhatComesBack) {
  TRef<TRenderTargetManager> Pool(new TRenderTargetManager(true, false, false));
  Pool->SetSize({256, 256});
  TRef<TRenderTargetTexture> A = Pool->Acquire(Screen.Get());
  TRef<TRenderTargetTexture> B = Pool->Acquire(Screen.Get());
  ASSERT_NE(A.Get(), B.Get());
  EXPECT_EQ(A->Owner.Get(), Pool.Get());
  TRenderTargetTexture* LastIn = B.Get();
  Pool->Release(std::move(A));
  Pool->Release(std::move(B));
  EXPECT_EQ(Pool->Targets.back()->Owner, nullptr);
  Pool->Release(nullptr);
  EXPECT_EQ(Pool->Targets.size(), 2u);
  TRef<TRenderTargetTexture> C = Pool->Acquire(Screen.Get());
  EXPECT_EQ(C.Get(), LastIn);
  Pool->Release(std::move(C));

  // A target of another size, or of another premultiplied flag, is refused.
  TRef<TRenderTargetTexture> Small(new TRenderTargetTexture(Screen.Get(), {128, 256}, true, false, false));
  TRef<TRenderTargetTexture> Straight(new TRenderTargetTexture(Screen.Get(), {256, 256}, false, false, false));
  // (the assertion's message is empty: the check is all there is to say)
  for (TRenderTargetTexture* Wrong : {Small.Get(), Straight.Get()}) {
    bool Raised = false;
    try {
      Pool->Release(ShareRef(Wrong));
    } catch (const EAssertionFailed& E) {
      Raised = E.AssertText() == u"Assertion failed";
    }
    EXPECT_TRUE(Raised);
  }
  EXPECT_EQ(Pool->Targets.size(), 2u);
}

TEST_F(RenderTargetPoolTest, KindFollowsPrecisionPremultiplicationAndKind3) {
  struct Case {
    bool Premultiplied, HighPrecision, UseKind3;
    uint8_t Kind;
  };
  const Case Cases[] = {{false, true, false, tkTarget64}, {true, true, true, tkTarget64},
                        {false, false, true, tkTarget1},  {true, false, true, tkTarget3},
                        {true, false, false, tkTarget2}};
  for (const Case& C : Cases) {
    TRef<TRenderTargetTexture> T(
        new TRenderTargetTexture(Screen.Get(), {64, 64}, C.Premultiplied, C.HighPrecision, C.UseKind3));
    EXPECT_EQ(T->Format, C.Kind) << C.Premultiplied << C.HighPrecision << C.UseKind3;
    EXPECT_TRUE(T->Uploaded);
    ASSERT_NE(T->GetTexture(), nullptr);
    EXPECT_EQ(T->Texture->Kind, C.Kind);
    EXPECT_EQ(T->Texture->Premultiplied, C.Premultiplied);
  }
}

TEST_F(RenderTargetPoolTest, TornDownTargetLeavesItsTextureInThePoolAndWarmFramesMakeNone) {
  TRef<TRenderTargetManager> Pool(new TRenderTargetManager(false, false, false));
  Pool->SetSize({800, 600});
  TRef<TRenderTargetTexture> T = Pool->Acquire(Screen.Get());
  T3DTexture* Device = T->Texture.Get();
  const size_t Made = TexturesMade();
  const int32_t LiveBefore = LiveObjectCount();
  T = nullptr;  // its user drops it without giving it back
  ASSERT_EQ(Pool->Targets.size(), 1u);
  EXPECT_EQ(Pool->Targets[0]->Texture.Get(), Device);
  // the torn-down target's place is taken by one heir
  EXPECT_EQ(LiveObjectCount(), LiveBefore);
  TRef<TRenderTargetTexture> Again = Pool->Acquire(Screen.Get());
  EXPECT_EQ(Again->Texture.Get(), Device);
  Pool->Release(std::move(Again));
  EXPECT_EQ(TexturesMade(), Made);

  // A warm frame: nested acquisitions as deep as the first frame's make no texture.
  for (int Frame = 0; Frame < 3; ++Frame) {
    Pool->SetSize({800, 600});
    TRef<TRenderTargetTexture> A = Pool->Acquire(Screen.Get());
    TRef<TRenderTargetTexture> B = Pool->Acquire(Screen.Get());
    Pool->Release(std::move(B));
    Pool->Release(std::move(A));
    if (Frame == 0) {
      EXPECT_EQ(TexturesMade(), Made + 1);
    }
  }
  EXPECT_EQ(TexturesMade(), Made + 1);
  // The screen losing its device empties the targets; they make their texture again.
  Pool->Targets.back()->ReleaseDeviceResource();
  EXPECT_NE(Pool->Acquire(Screen.Get())->Texture, nullptr);

  // Torn down after its pool changed size, a target just goes.
  TRef<TRenderTargetTexture> Stale = Pool->Acquire(Screen.Get());
  Pool->SetSize({2000, 600});
  const size_t Free = Pool->Targets.size();
  Stale = nullptr;
  EXPECT_EQ(Pool->Targets.size(), Free);
}

}  // namespace rtpool_test
