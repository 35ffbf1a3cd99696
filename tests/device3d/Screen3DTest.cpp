// The 3D screen on the recording engine: frames and pacing, the view's matrices, render
// targets, clearing, the device and renderer life, events, monitors, the shader cache, quads
// and the projection functions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

#include "Screen3DTestSupport.h"
#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"

namespace screen3d_test {

using screen3d_support::AssertTextOf;
using screen3d_support::TPatternTexture;
using T3DScreenRec = screen3d_support::TRecScreenFixture;

// The fake pacing clock: time moves only by the test and by the recorded sleeps.
struct TPaceClock {
  // The state is static because the pacing hooks are plain function addresses with no object
  // behind them. It therefore carries over from test to test, and each one sets the values it
  // relies on.
  static inline uint32_t Now = 0;
  static inline std::vector<uint32_t> Sleeps;
  static inline uint32_t PresentCost = 0;
  static uint32_t Read() { return Now; }
  // Moves the clock by exactly the requested time without waiting, so the test can check each
  // sleep to the millisecond.
  static void Sleep(uint32_t Ms) {
    Sleeps.push_back(Ms);
    Now += Ms;
  }
};

// (x, y, z, 1) x World x View x Projection.
std::array<double, 4> ClipOf(const recording3d::TRecRenderer& R, double X, double Y, double Z) {
  // The point is a row vector multiplied from the left by matrices 0, 1 and 2 in turn. Each
  // product is built in O because every column still needs all of the old V. The result is not
  // divided by its fourth component.
  std::array<double, 4> V{X, Y, Z, 1};
  for (int K = 0; K < 3; ++K) {
    std::array<double, 4> O{};
    for (int C = 0; C < 4; ++C)
      for (int I = 0; I < 4; ++I) O[C] += V[I] * R.Matrices[K].M[I][C];
    V = O;
  }
  return V;
}

TEST(T3DScreenPacing, FrameIntervalsOfRefreshRates) {
  // The interval is the whole milliseconds of 1000 / Rate less one: 60 gives 16 - 1 = 15, 144
  // gives 6 - 1 = 5, and both 400 and 500 give 2 - 1 = 1. Rates 0 and 1 do not follow this and get
  // 15, the value for 60.
  const std::pair<int32_t, int32_t> Cases[] = {{0, 15},  {1, 15},   {60, 15}, {61, 15}, {75, 12},
                                               {100, 9}, {144, 5}, {400, 1}, {500, 1}};
  for (auto [Rate, Ms] : Cases) EXPECT_EQ(FrameIntervalFor(Rate), Ms) << Rate;
}

TEST_F(T3DScreenRec, PresentsAreSpacedByTheFrameInterval) {
  // The clock is shared by the whole process, so the previous one is kept and put back at the end.
  T3DPacingClock Saved = Set3DPacingClock({&TPaceClock::Read, &TPaceClock::Sleep});
  TPaceClock::Sleeps.clear();
  TPaceClock::Now = 1000;
  Screen->FrameInterval = 15;
  const TRect R{0, 0, 800, 600};
  Screen->Present({&R, 1}, 1);
  EXPECT_TRUE(TPaceClock::Sleeps.empty());
  EXPECT_EQ(Screen->LastPresent, 1000u);
  // 3 ms of the 15 have passed, and the expected sleep is 11, not 12: the wait ends one
  // millisecond before the full interval.
  TPaceClock::Now += 3;
  Screen->Present({&R, 1}, 1);
  ASSERT_EQ(TPaceClock::Sleeps.size(), 1u);
  EXPECT_EQ(TPaceClock::Sleeps[0], 11u);
  // 20 ms is more than the interval, so the third present adds no sleep.
  TPaceClock::Now += 20;
  Screen->Present({&R, 1}, 1);
  EXPECT_EQ(TPaceClock::Sleeps.size(), 1u);
  EXPECT_EQ(Rec()->Count("Present"), 3);

  // The time is taken after presenting: a present of 5 ms moves the next sleep by 5.
  Rec()->OnPresent = [] { TPaceClock::Now += 5; };
  TPaceClock::Now += 100;
  Screen->Present({&R, 1}, 1);
  EXPECT_EQ(Screen->LastPresent, TPaceClock::Now);
  // The present began at 1134 and ended at 1139, and the clock now reads 1142. The 3 ms since the
  // end give a sleep of 11 again; measured from the start it would be 8 ms and a sleep of 6.
  TPaceClock::Now += 3;
  Screen->Present({&R, 1}, 1);
  ASSERT_EQ(TPaceClock::Sleeps.size(), 2u);
  EXPECT_EQ(TPaceClock::Sleeps[1], 11u);
  Rec()->OnPresent = nullptr;
  Set3DPacingClock(Saved);
}

TEST_F(T3DScreenRec, NestedFramesPresentOnceAndCountOneFrame) {
  T3DPacingClock Saved = Set3DPacingClock({&TPaceClock::Read, &TPaceClock::Sleep});
  TPaceClock::Now = 5000;
  Screen->BeginDraw();
  Screen->BeginDraw();
  EXPECT_EQ(Rec()->Count("BeginScene"), 1);
  // The inner EndDraw succeeds although it presents nothing. Only the call that brings the level
  // back to 0 ends the scene, presents and counts the frame.
  EXPECT_TRUE(Screen->EndDraw(true));
  EXPECT_EQ(Rec()->Count("Present"), 0);
  EXPECT_TRUE(Screen->EndDraw(true));
  EXPECT_EQ(Rec()->Count("Present"), 1);
  EXPECT_EQ(Rec()->Count("EndScene"), 1);
  EXPECT_EQ(Screen->FrameCount, 1);
  EXPECT_EQ(AssertTextOf([&] { Screen->EndDraw(true); }), "T3DScreen.EndDraw without BeginDraw");
  // Sets the level by hand, so the next BeginDraw opens an outermost frame whatever the failed
  // EndDraw left in the counter.
  Screen->DrawLevel = 0;
  Screen->BeginDraw();
  // With false the scene is still closed but not presented, so EndScene goes to 2 while Present
  // stays at 1.
  Screen->EndDraw(false);
  EXPECT_EQ(Rec()->Count("EndScene"), 2);
  EXPECT_EQ(Rec()->Count("Present"), 1);
  Set3DPacingClock(Saved);
}

TEST_F(T3DScreenRec, TheViewMapsTheSceneOntoClipSpace) {
  Screen->BeginDraw();
  // Drops what BeginDraw may have sent, so the list holds the transforms of SetViewInfo alone.
  Rec()->TransformKinds.clear();
  Screen->SetViewInfo({{0, 0, 800, 600}, {0, 0, 800, 600}, {800, 600}, {0, 0}, 0, 0});
  EXPECT_EQ(Rec()->TransformKinds, (std::vector<uint8_t>{trWorld, trView, trProjection}));
  const auto A = ClipOf(*Rec(), 0, 0, 0), B = ClipOf(*Rec(), 800, 600, 0);
  // Scene (0, 0) is the top left and lands on (-1, 1); (800, 600) lands on (1, -1), so Y is
  // flipped. The fourth component is 1 on the Z = 0 plane, so these are final positions without a
  // division.
  const double ExpA[4] = {-1, 1, 0.99, 1}, ExpB[4] = {1, -1, 0.99, 1};
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR(A[I], ExpA[I], 1e-6) << I;
    EXPECT_NEAR(B[I], ExpB[I], 1e-6) << I;
  }
  T3DViewInfo V;
  Screen->GetViewInfo(V);
  EXPECT_EQ(V.Viewport.Right, 800);
  Screen->EndDraw(false);
}

TEST_F(T3DScreenRec, RenderTargetStackAndClears) {
  Screen->BeginDraw();
  ASSERT_EQ(Screen->TargetStack->Count(), 1);
  // A null target normally pops an entry, but the base entry stays: the count remains 1 and the
  // default target is selected again.
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  EXPECT_EQ(Screen->TargetStack->Count(), 1);
  EXPECT_EQ(Rec()->Targets.back(), nullptr) << "the base entry selects the renderer's default target";
  EXPECT_EQ(Rec()->GetRenderTarget(), Rec()->Base.Get());

  TRef<TPatternTexture> T = NewTexture(100, 50);
  T->SetFormat(tkTarget1);
  // Checked before Texture is read directly in the next call, which needs an existing texture.
  ASSERT_NE(T->GetTexture(), nullptr);
  Screen->SetRenderTarget(T->Texture.Get(), 30, 40, true);
  EXPECT_EQ(Screen->TargetStack->Count(), 2);
  TRect R;
  // The 100 x 50 texture has a 128 x 64 surface, so at offset (30, 40) the target covers (30, 40)
  // to (158, 104) of the scene. The viewport belongs to the surface itself and starts at 0.
  Screen->GetTargetRect(R);
  EXPECT_EQ(R.Left, 30);
  EXPECT_EQ(R.Top, 40);
  EXPECT_EQ(R.Right, 30 + 128);
  EXPECT_EQ(R.Bottom, 40 + 64);
  EXPECT_EQ(Rec()->Viewports.back().Right, 128);
  EXPECT_EQ(Rec()->Viewports.back().Left, 0);
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  EXPECT_EQ(Screen->TargetStack->Count(), 1);
  EXPECT_EQ(Screen->TargetOffset.X, 0);

  T3DSurface* Two[2] = {Rec()->Base.Get(), Rec()->Base.Get()};
  // Counts 0 and 3 are refused and 2 is taken. The same surface may fill both places, and the
  // accepted call pushes one entry on the stack, not two.
  EXPECT_NE(AssertTextOf([&] { Screen->SetRenderTargets(Two, 0); }), "");
  EXPECT_NE(AssertTextOf([&] { Screen->SetRenderTargets(Two, 3); }), "");
  Screen->SetRenderTargets(Two, 2);
  EXPECT_EQ(Rec()->MultiTargets.back(), 2);
  EXPECT_EQ(Screen->TargetStack->Count(), 2);

  // A foreign entry on the stack asserts.
  TRef<TList> Foreign(new TList);
  Screen->TargetStack->Add(Foreign.Get());
  // Holds the list through the failed pop and the Delete below, and RefRelease gives this
  // reference back. Without it the test would depend on what those two calls do to the count.
  RefAddRef(Foreign.Get());
  EXPECT_NE(AssertTextOf([&] { Screen->SetRenderTarget(nullptr, 0, 0, false); }), "");
  // Takes the foreign entry off the top, so the clears and EndDraw meet the screen's own entries
  // again.
  Screen->TargetStack->Delete(Screen->TargetStack->Count() - 1);
  RefRelease(Foreign.Get());

  Screen->Clear(0x80112233u, true);
  Screen->Clear(0x01020304u, false);
  Screen->ClearRect(0xFF000000u, {1, 2, 3, 4});
  ASSERT_EQ(Rec()->Clears.size(), 3u);
  // A full clear reaches one pixel past each side, here -1 to 801 for a width of 800. ClearRect
  // passes its rectangle on without that margin.
  EXPECT_EQ(Rec()->Clears[0].R.Left, -1);
  EXPECT_EQ(Rec()->Clears[0].R.Right, 801);
  EXPECT_EQ(Rec()->Clears[0].Color, 0x80112233u);
  EXPECT_EQ(Rec()->Clears[0].Flags, 3);
  EXPECT_EQ(Rec()->Clears[0].Z, 1.0f);
  EXPECT_EQ(Rec()->Clears[1].Flags, 1);
  EXPECT_EQ(Rec()->Clears[2].R.Right, 3);
  EXPECT_EQ(Rec()->Clears[2].Z, 0.0f);
  EXPECT_EQ(Rec()->Clears[2].Flags, 1);
  Screen->EndDraw(false);
}

TEST_F(T3DScreenRec, DeviceChangesResizeOrRemakeTheRenderer) {
  EXPECT_EQ(AssertTextOf([&] { Screen->SetDrawDevice(nullptr); }), "DrawDevice=nil");
  recording3d::TRecRenderer* First = Rec();
  ASSERT_NE(First, nullptr);
  Screen->SetDrawDevice(Device.Get());
  // Binding the same device with the same bounds keeps the renderer; a needless new one would cost
  // all its textures and shaders.
  EXPECT_EQ(Rec(), First);
  EXPECT_EQ(recording3d::TRecEngine::Renderers, 1);

  // New bounds on the device resize its renderers, and the next frame resizes once more.
  Device->SetBounds({0, 0, 640, 480}, {0, 0}, 0);
  EXPECT_EQ(First->Count("Resize"), 1);
  Screen->BeginDraw();
  Screen->EndDraw(false);
  EXPECT_EQ(First->Count("Resize"), 2);
  EXPECT_EQ(Screen->Rect.Right, 640);

  // Other bounds through SetDrawDevice: a new renderer.
  TRef<TDrawDevice> Other(new TDrawDevice(0));
  Other->SetBounds({0, 0, 320, 200}, {0, 0}, 0);
  Screen->SetDrawDevice(Other.Get());
  EXPECT_EQ(recording3d::TRecEngine::Renderers, 2);
  EXPECT_EQ(Screen->DrawDevice, Other.Get());
  // The owned entry moves along with the screen. A device releases what it owns when it is
  // disposed, so an entry left on the old device would tie the screen to that device's end.
  EXPECT_EQ(Device->OwnedObjects()->Count(), 0);
  EXPECT_EQ(Other->OwnedObjects()->Count(), 1);

  // A disposed device leaves the screen without one: frames follow no device and make no
  // renderer until the screen is bound again.
  Other = nullptr;
  // Dropping the test's reference was enough to end the device, so the screen points at it without
  // keeping it alive and has to be told when it goes.
  EXPECT_EQ(Screen->DrawDevice, nullptr);
  EXPECT_EQ(Screen->Messenger, nullptr);
  // The old renderer goes first, so that BeginDraw faces the choice of making one. With a renderer
  // still present, the count of 2 below would prove nothing.
  Screen->ReleaseRenderer();
  Screen->BeginDraw();
  EXPECT_FALSE(Screen->Ready);
  EXPECT_FALSE(Screen->EndDraw(true));
  EXPECT_EQ(recording3d::TRecEngine::Renderers, 2);
  // Binding a device makes the renderer at once, without waiting for a frame.
  Screen->SetDrawDevice(Device.Get());
  EXPECT_EQ(recording3d::TRecEngine::Renderers, 3);
  EXPECT_EQ(Device->OwnedObjects()->Count(), 1);
}

TEST_F(T3DScreenRec, AReleasedRendererNotifiesEventsAndShadersAreRemade) {
  std::vector<int> Heard;
  // Each entry packs handler and code into one number: 31 is handler 3 hearing code 1.
  struct THandler {
    std::vector<int>* Out;
    int Id;
    void On(T3DScreen*, int32_t Code, intptr_t) { Out->push_back(Id * 10 + Code); }
  } H1{&Heard, 1}, H2{&Heard, 2}, H3{&Heard, 3};
  TRef<TScreenEvent> E1(new TScreenEvent(Screen.Get())), E2(new TScreenEvent(Screen.Get())),
      E3(new TScreenEvent(Screen.Get()));
  E1->OnEvent = MakeMethod<&THandler::On>(&H1);
  E2->OnEvent = MakeMethod<&THandler::On>(&H2);
  E3->OnEvent = MakeMethod<&THandler::On>(&H3);
  Screen->ReleaseRenderer();
  // The newest event hears first, so the order is the reverse of construction.
  EXPECT_EQ(Heard, (std::vector<int>{31, 21, 11}));
  Heard.clear();
  E2->Screen = nullptr;  // a cleared event stops the walk
  // The walk goes from E3 to E2 and ends there, so E1 hears nothing although it is still linked.
  FireScreenEvents(Screen->Events, 1, 0);
  EXPECT_EQ(Heard, (std::vector<int>{31}));
  // Restored before the next walk, which starts at E2 once E3 is gone and would otherwise end
  // without calling anyone.
  E2->Screen = Screen.Get();
  E3 = nullptr;
  Heard.clear();
  FireScreenEvents(Screen->Events, 1, 0);
  EXPECT_EQ(Heard, (std::vector<int>{21, 11}));

  // A shader made without a renderer gets its operator at the next ready BeginDraw.
  TRef<TShader> S(new TShader(Screen.Get(), TByteString::FromString("code"), 1, 2));
  EXPECT_EQ(S->Operator, nullptr);
  Screen->BeginDraw();
  ASSERT_NE(S->Operator, nullptr);
  EXPECT_EQ(S->Operator->BlendKind, 1);
  EXPECT_EQ(S->Operator->ParamCount, 2);
  Screen->EndDraw(false);
  // The second renderer is the one BeginDraw made after the release; preparing the shader must not
  // make another.
  EXPECT_EQ(recording3d::TRecEngine::Renderers, 2);
  // Screen gone: the events are unlinked.
  Screen = nullptr;
  // The events outlive the screen in this test. Their pointer has to be cleared, or disposing them
  // at the end of the scope would unlink them from a freed screen.
  EXPECT_EQ(E1->Screen, nullptr);
}

// Another thread (a slide loader preloading) sees the readiness the screen's own thread last
// saw: it never reads the renderer that thread makes and releases.
TEST_F(T3DScreenRec, OtherThreadsSeeTheReadinessTheScreensThreadSaw) {
  // Joining before R is read means the two threads never touch the screen at the same time here.
  // The test checks what is seen from elsewhere, not how simultaneous calls behave.
  const auto ElsewhereReady = [&] {
    bool R = false;
    std::thread([&] { R = Screen->IsReady(); }).join();
    return R;
  };
  ASSERT_TRUE(Screen->IsReady());
  EXPECT_TRUE(ElsewhereReady());
  // A renderer that cannot be used is seen as such once the screen's thread looked.
  Rec()->RendererState = 1;
  EXPECT_TRUE(ElsewhereReady()) << "not looked at yet";
  // This call does two jobs: it answers for the screen's own thread and stores the answer that
  // other threads are given from then on.
  EXPECT_FALSE(Screen->IsReady());
  EXPECT_FALSE(ElsewhereReady());
  Rec()->RendererState = 0;
  // Restoring the state alone does not update the stored answer; the frame makes the screen's
  // thread look again.
  Screen->BeginDraw();
  Screen->EndDraw(false);
  EXPECT_TRUE(ElsewhereReady());
  // Released: not ready anywhere, before anything looks again; made again by the next frame.
  Screen->ReleaseRenderer();
  EXPECT_FALSE(ElsewhereReady());
  Screen->BeginDraw();
  Screen->EndDraw(false);
  EXPECT_TRUE(ElsewhereReady());
}

TEST(T3DScreenMonitors, MonitorRectForPicksTheLargestOverlap) {
  // A platform is installed only when the process has none yet. If another one is in place there
  // is no headless API to set displays on, hence the skip below.
  if (CurrentPlatformKind() == TPlatformKind::Auto) InitializePlatform(TPlatformKind::Headless);
  THeadlessWndAPI* Api = HeadlessWndAPI();
  if (!Api) GTEST_SKIP() << "another backend is installed";
  Api->SetDisplays({{{0, 0, 1000, 800}, {0, 0, 1000, 800}}, {{1000, 0, 2000, 800}, {1000, 0, 2000, 800}}});
  // Has the screen reread its monitors, so that the two displays just set are the ones searched.
  GetScreen()->UpdateMonitors();
  struct TCase {
    TRect R;
    int32_t Left;
  };
  // {900 .. 1200} has 100 pixels on the first display and 200 on the second, so the second wins;
  // {700 .. 1100} has 300 and 100. An equal split, 100 and 100, goes to the first display, and so
  // does a rectangle that touches neither.
  for (const TCase& C : {TCase{{900, 0, 1200, 100}, 1000}, TCase{{700, 0, 1100, 100}, 0},
                         TCase{{900, 0, 1100, 100}, 0}, TCase{{5000, 5000, 5100, 5100}, 0}})
    EXPECT_EQ(MonitorRectFor(C.R).Left, C.Left) << C.R.Left << ".." << C.R.Right;
}

TEST_F(T3DScreenRec, TheBatchShaderTable) {
  TRef<TPatternTexture> Plain = NewTexture(32, 32), Premul = NewTexture(32, 32);
  Premul->SetPremultiplied(true);
  T3DTexture* P[1] = {Premul->GetTexture()};
  T3DTexture* N[1] = {Plain->GetTexture()};
  struct TCase {
    uint8_t Kind;
    bool Premultiplied;
    const char* Code;
    uint8_t Blend;
  };
  // Kinds 7 and 1 share one shader and kind 5 has its own. Premultiplied textures switch to the
  // matching premultiplied shader and to blend 1.
  const TCase Cases[] = {{7, true, "ShaderPSPremulColor", 1},   {5, true, "ShaderPSPremulAlpha", 1},
                         {1, true, "ShaderPSPremulColor", 1},   {7, false, "ShaderPSTextureColor", 0},
                         {5, false, "ShaderPSTextureAlpha", 0}, {1, false, "ShaderPSTextureColor", 0},
                         {6, false, "ShaderPSColor", 0}};
  for (const TCase& C : Cases) {
    TShader* S = Screen->GetBatchShader(C.Kind, C.Premultiplied ? P : N, 1);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->Code.View(), C.Code);
    EXPECT_EQ(S->BlendKind, C.Blend);
    EXPECT_EQ(S->ParamCount, 1);
    // Asking again returns the same object, so shaders are kept by the screen and can be compared
    // by pointer.
    EXPECT_EQ(Screen->GetBatchShader(C.Kind, C.Premultiplied ? P : N, 1), S);
  }
  // Kind 6 ignores the textures, even a premultiplied one. Kind 7 without textures is treated as
  // not premultiplied.
  EXPECT_EQ(Screen->GetBatchShader(6, P, 1), Screen->GetBatchShader(6, {}, 0));
  EXPECT_EQ(Screen->GetBatchShader(7, {}, 0), Screen->GetBatchShader(7, N, 1));
  // Kinds without a shader give null and no assertion, so the result needs a check before use.
  for (uint8_t K : {0, 2, 3, 4, 8}) EXPECT_EQ(Screen->GetBatchShader(K, N, 1), nullptr);
}

TEST_F(T3DScreenRec, QuadsAndTheirBatches) {
  Screen->BeginDraw();
  TRef<TPatternTexture> T = NewTexture(32, 32);
  TCustomTexture* Eight[8] = {T.Get(), T.Get(), T.Get(), T.Get(), T.Get(), T.Get(), T.Get(), T.Get()};
  // Only the first rectangle is filled in; the other seven are zero and exist so that eight
  // textures have eight rectangles.
  const TFloatRect Src[8] = {{0, 0, 32, 32}};
  EXPECT_EQ(AssertTextOf([&] {
              Screen->DrawColoredQuad(Eight, 8, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Src, 0, 0, 0, 0);
            }),
            "Too Many Textures at T3DScreen.DrawColoredQuad");
  // Corner colours: C1 (Left, Bottom), C2 (Left, Top), C3 (Right, Bottom), C4 (Right, Top).
  Rec()->Draws.clear();
  // The 32 x 32 source at (10, 20) spans X 10 to 42 and Y 20 to 52, as two triangles of three
  // vertices. Bottom comes before top on each side, which is why V[0].Y is 52 and V[1].Y is 20.
  Screen->DrawColoredQuad({}, 0, {10, 20, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Src, 1, 2, 3, 4);
  ASSERT_EQ(Rec()->Draws.size(), 1u);
  const auto& V = Rec()->Draws[0].Vertices;
  ASSERT_EQ(V.size(), 6u);
  EXPECT_EQ(V[0].Color, 1u);
  EXPECT_EQ(V[0].X, 10);
  EXPECT_EQ(V[0].Y, 52);
  EXPECT_EQ(V[1].Color, 2u);
  EXPECT_EQ(V[1].Y, 20);
  EXPECT_EQ(V[2].Color, 3u);
  EXPECT_EQ(V[2].X, 42);
  EXPECT_EQ(V[5].Color, 4u);
  EXPECT_EQ(Rec()->Draws[0].Op->Code.View(), "ShaderPSColor");

  Rec()->Draws.clear();
  T->Opacity = 0;
  Screen->DrawTexture(T.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Src[0]);
  EXPECT_TRUE(Rec()->Draws.empty());
  // Opacity becomes the alpha byte over white: 128 is 0x80, giving 0x80FFFFFF. At opacity 0 above,
  // no draw is sent at all.
  T->Opacity = 128;
  Screen->DrawTexture(T.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Src[0]);
  ASSERT_EQ(Rec()->Draws.size(), 1u);
  for (const TVertexParams& P : Rec()->Draws[0].Vertices) EXPECT_EQ(P.Color, 0x80FFFFFFu);
  EXPECT_EQ(Rec()->Draws[0].Op->Code.View(), "ShaderPSTextureColor");
  EXPECT_EQ(Screen->QuadBuffer->ColorModulate, 0);
  EXPECT_NE(AssertTextOf([&] { Screen->DrawTexture(nullptr, {}, {}, {}, {}, Src[0]); }), "");

  // Antialiased quads: 2, 4 and 18 triangles; two textures assert.
  T3DBasis Plane;
  ASSERT_TRUE(Basis3DInit(Plane, {100, 100, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  const T3DPoint Camera{400, 300, -600};
  TCustomTexture* One[3] = {T.Get(), T.Get(), T.Get()};
  // The points form a 4 x 4 grid, so all four edges give 3 x 3 cells of two triangles, 18 in
  // total. No edges leaves the middle cell with 2, and one edge adds a second cell for 4.
  for (auto [Flags, Triangles] : {std::pair<uint8_t, size_t>{0, 2}, {1, 4}, {15, 18}}) {
    TAntialiasQuad Q;
    Screen->PrepareAntialiasedQuad(Q, Plane, {0, 0}, Camera, {0, 0, 20, 10}, Flags);
    Rec()->Draws.clear();
    Screen->DrawAntialiasedQuad(One, 1, Q, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, Flags);
    ASSERT_EQ(Rec()->Draws.size(), 1u);
    EXPECT_EQ(Rec()->Draws[0].Vertices.size(), 3 * Triangles) << int(Flags);
    Screen->DrawAntialiasedQuad(One, 3, Q, 0, 0, 0, 0, Flags);
    EXPECT_NE(AssertTextOf([&] { Screen->DrawAntialiasedQuad(One, 2, Q, 0, 0, 0, 0, Flags); }), "");
    // Empties the buffer and resets its modulation, so nothing from the refused draw reaches the
    // next round.
    Screen->AntialiasBuffer->Flush();
    Screen->AntialiasBuffer->ColorModulate = 0;
  }
  // A flat quad facing the camera: ring points one pixel outside, texture coordinates of the corners.
  TAntialiasQuad Q;
  Screen->PrepareAntialiasedQuad(Q, Plane, {0, 0}, Camera, {0, 0, 20, 10}, 15);
  // On the Z = 0 plane one unit is one pixel, so the outer points are 100 - 1 = 99 and 100 + 20 +
  // 1 = 121. The texture coordinate stays at the corner's 20 and does not follow the point
  // outwards.
  EXPECT_FLOAT_EQ(Q.Points[0].X, 99);
  EXPECT_FLOAT_EQ(Q.Points[0].Y, 99);
  EXPECT_FLOAT_EQ(Q.Points[15].X, 121);
  EXPECT_FLOAT_EQ(Q.Points[15].Y, 111);
  EXPECT_FLOAT_EQ(Q.TexCoords[15].X, 20);
  // Zero width: every ring point on its inner corner.
  Screen->PrepareAntialiasedQuad(Q, Plane, {0, 0}, Camera, {5, 0, 5, 10}, 15);
  // For each point of the 4 x 4 grid, the index of its nearest inner corner: 5, 6, 9 or 10. Point
  // 0 maps to 5 and point 15 to 10, while the inner corners map to themselves.
  const int Inner[16] = {5, 5, 6, 6, 5, 5, 6, 6, 9, 9, 10, 10, 9, 9, 10, 10};
  for (int I = 0; I < 16; ++I) {
    EXPECT_EQ(Q.Points[I].X, Q.Points[Inner[I]].X) << I;
    EXPECT_EQ(Q.Points[I].Y, Q.Points[Inner[I]].Y) << I;
  }
  Screen->EndDraw(false);
}

TEST(T3DScreenProjection, ProjectionAndItsInverse) {
  const T3DPoint Camera{400, 300, -600};
  const TFloatPoint P0 = ProjectPoint({123, 45, 0}, Camera, 1);
  EXPECT_FLOAT_EQ(P0.X, 123);
  EXPECT_FLOAT_EQ(P0.Y, 45);
  // Line from the camera through P meets Z = 0 at Camera + (P - Camera) * t, t = -Cz / (Pz - Cz).
  for (const T3DPoint P : {T3DPoint{100, 50, 200}, T3DPoint{700, 500, -300}, T3DPoint{0, 0, 1000}}) {
    // For (100, 50, 200), T is 600 / 800 = 0.75 and the point lands on (175, 112.5), pulled
    // towards the camera's axis. At Z = -300, T is 2 and the point is pushed away from it.
    const double T = -Camera.Z / (P.Z - Camera.Z);
    const TFloatPoint S = ProjectPoint(P, Camera, 1);
    EXPECT_NEAR(S.X, Camera.X + (P.X - Camera.X) * T, 1e-3);
    EXPECT_NEAR(S.Y, Camera.Y + (P.Y - Camera.Y) * T, 1e-3);
  }
  struct TPlane {
    T3DPoint O, A, B;
  };
  const TPlane Planes[] = {{{100, 100, 0}, {1, 0, 0}, {0, 1, 0}},
                           {{200, 150, 50}, {0.8f, 0, 0.6f}, {0, 1, 0}},
                           {{300, 100, -100}, {1, 0, 0}, {0, 0.6f, 0.8f}},
                           {{50, 60, 200}, {0.7f, 0.1f, 0.7f}, {-0.1f, 0.9f, 0.4f}}};
  for (double K : {1.0, DepthScale}) {
    for (const TPlane& Pl : Planes) {
      // The fourth vector is the same for tilted planes too, so the inverse has to work from the
      // origin and the two axes without it being perpendicular to them.
      T3DBasis B{Pl.O, Pl.A, Pl.B, {0, 0, 1}, 0};
      for (float U : {0.0f, 40.0f}) {
        const T3DPoint P{Pl.O.X + Pl.A.X * U + Pl.B.X * 30, Pl.O.Y + Pl.A.Y * U + Pl.B.Y * 30,
                         Pl.O.Z + Pl.A.Z * U + Pl.B.Z * 30};
        T3DPoint Back;
        ScreenPointToPlane(Back, ProjectPoint(P, Camera, K), B, Camera, K);
        EXPECT_NEAR(Back.Z, P.Z * K, 1e-3);
        const TFloatPoint S = ProjectPoint(P, Camera, K);
        // Whatever K is, the result must lie on the line from the camera through the screen point,
        // taken at the depth Back.Z.
        EXPECT_NEAR(Back.X, (S.X - Camera.X) * (Back.Z - Camera.Z) / -Camera.Z + Camera.X, 1e-3);
        if (K == 1.0) {
          EXPECT_NEAR(Back.X, P.X, 1e-3);
          EXPECT_NEAR(Back.Y, P.Y, 1e-3);
        }
      }
    }
  }
  T3DPoint Out;
  T3DBasis Flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0};
  // The projection divides by the camera's distance from the Z = 0 plane, so a camera lying in
  // that plane is refused. The spaces around the text are part of the expected message.
  EXPECT_EQ(AssertTextOf([&] { ScreenPointToPlane(Out, {0, 0}, Flat, {1, 2, 0}, 1); }), "  Camera.Z = 0  ");

  // Behind: the camera lies on the side the plane's normal points away from.
  T3DBasis Facing, Away;
  ASSERT_TRUE(Basis3DInit(Facing, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ASSERT_TRUE(Basis3DInit(Away, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
  // The camera is at Z = -600. The normal (0, 0, 1) points away from it, so the camera is behind;
  // (0, 0, -1) points towards it.
  EXPECT_TRUE(PointBehindPlane(Facing, Camera));
  EXPECT_FALSE(PointBehindPlane(Away, Camera));
}

}  // namespace screen3d_test
