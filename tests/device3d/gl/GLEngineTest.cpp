// The GL engine: start-up and the availability answer, monitors of the headless displays,
// the adapter queries and the vendor table, offscreen devices, and the API kind.
#include <gtest/gtest.h>

#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "device3d/Engine3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "support/LinesLog.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glengine_test {
// Compares edge by edge, so two empty rectangles at different places count as different.
bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}
}  // namespace glengine_test
}  // namespace

using namespace glengine_test;

TEST(GLEngine, AvailableOnlyAfterStartUpAndWithAContext) {
  ASSERT_TRUE(GLTestContext());
  // Brings the device layer back to having no engine, whatever an earlier test left, so that the
  // answers before and after start-up can be compared.
  InitializeDevice3D();
  EXPECT_FALSE(Is3DAvailable());
  EXPECT_FALSE(Create3DEngine);
  InitializeGLEngine();
  EXPECT_TRUE(Is3DAvailable());
  ASSERT_TRUE(Create3DEngine);
  EXPECT_TRUE(Create3DEngine());
  FinalizeGLEngine();

  // A context that cannot be made: false, logged once however often asked.
  TLinesLog* Log = InstallLinesLog();
  // Put in place before start-up, so that the engine gets no context when it asks for one.
  GLEngineContextSourceForTests = []() -> TGLContext* { return nullptr; };
  InitializeGLEngine();
  EXPECT_FALSE(Is3DAvailable());
  EXPECT_FALSE(Is3DAvailable());
  // Two questions were asked above, but only one line may be logged.
  EXPECT_EQ(Log->Count(u"3D drawing is not available"), 1);
  // The source is global, so leaving it set would deny a context to engines started later.
  GLEngineContextSourceForTests = nullptr;
  FinalizeGLEngine();
}

TEST(GLEngine, MonitorsAndTheirInfo) {
  // Remembers whether this test installed the platform, as only then may it take it down at the
  // end.
  bool Installed = false;
  if (CurrentPlatformKind() == TPlatformKind::Auto) {
    InitializePlatform(TPlatformKind::Headless);
    Installed = true;
  }
  THeadlessWndAPI* Api = HeadlessWndAPI();
  if (!Api) GTEST_SKIP() << "another backend is installed";
  Api->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}});
  // The screen has to be told to read the displays again after each SetDisplays, here and when the
  // test's displays are dropped at the end.
  GetScreen()->UpdateMonitors();
  TRef<T3DEngine> E(new TGLEngine);
  struct TCase {
    TRect R;
    int32_t Monitor;
  };
  const TCase Cases[] = {
      {{1020, 0, 2920, 100}, 1},   // 900 on the first, 1000 on the second
      {{920, 0, 2920, 100}, 0},    // equal parts: the first
      {{5000, 0, 5100, 100}, 0},   // on none
      {{1000, 0, 2820, 100}, 0},   // 920 against 900
  };
  // The monitor holding the larger part of the rectangle wins. A tie and a rectangle on no monitor
  // both give 0.
  for (const TCase& C : Cases) EXPECT_EQ(E->MonitorFromRect(C.R), C.Monitor);
  T3DMonitorInfo Info{};
  EXPECT_TRUE(E->GetMonitorInfo(Info, 1));
  EXPECT_TRUE(SameRect(Info.BoundsRect, {1920, 0, 3840, 1080}));
  EXPECT_EQ(Info.RefreshRate, ScreenRefreshRate());
  EXPECT_EQ(Info.BitsPerPixel, ScreenColorDepth());
  // Monitor 7 does not exist, yet it gets the same answers: these two do not depend on the
  // monitor.
  for (int32_t M : {0, 1, 7}) {
    EXPECT_EQ(E->GetApiKind(M), 2);
    EXPECT_TRUE(E->CanUseShaders(M));
  }
  Api->SetDisplays({});
  GetScreen()->UpdateMonitors();
  if (Installed) FinalizePlatform();
}

TEST(GLEngine, AdapterQueries) {
  ASSERT_TRUE(GLTestContext());
  InitializeGLEngine();
  TRef<T3DEngine> E = Create3DEngine();
  const std::string Vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  // Value names are matched without regard to case.
  EXPECT_EQ(E->GetAdapterValue(u"Vendor", 0), E->GetAdapterValue(u"vendor", 0));
  EXPECT_EQ(E->GetAdapterValue(u"VENDOR", 0), GLVendorId(Vendor));
  EXPECT_FALSE(E->GetAdapterText(u"vendor", 0).empty());
  // An unknown name and a monitor out of range are no errors: they give 0 here and an empty text
  // below.
  EXPECT_EQ(E->GetAdapterValue(u"device", 0), 0u);
  EXPECT_EQ(E->GetAdapterValue(u"vendor", 99), 0u);
  EXPECT_EQ(E->GetAdapterText(u"device", 0), u"");
  EXPECT_EQ(E->GetAdapterText(u"vendor", 99), u"");
  struct TCase {
    const char* Vendor;
    uint32_t Id;
  };
  const TCase Table[] = {{"NVIDIA Corporation", 0x10DE}, {"nouveau", 0x10DE}, {"AMD", 0x1002},
                         {"ATI Technologies Inc.", 0x1002}, {"Intel", 0x8086}, {"Intel Open Source Technology Center", 0x8086},
                         {"Mesa", 0}, {"VMware, Inc.", 0}, {"", 0}};
  // Several vendor strings share one id, and a vendor without an entry, or an empty string, gives
  // 0.
  for (const TCase& C : Table) EXPECT_EQ(GLVendorId(C.Vendor), C.Id) << C.Vendor;
  FinalizeGLEngine();
}

TEST(GLEngine, OffscreenDevicesResizeTheirRenderersOnce) {
  ASSERT_TRUE(GLTestContext());
  InitializeGLEngine();
  TRef<T3DEngine> E = Create3DEngine();
  TRef<TRendererDevice> Empty = E->CreateOffscreenDevice(0, 0);
  EXPECT_EQ(Empty->Handle(), 0u);
  EXPECT_TRUE(SameRect(Empty->Bounds(), {0, 0, 0, 0}));
  // With one side 0 the device stays at 0 x 0 and does not become 0 x 5.
  Empty->SetSize(0, 5);
  EXPECT_TRUE(SameRect(Empty->Bounds(), {0, 0, 0, 0}));
  TRef<TRendererDevice> D = E->CreateOffscreenDevice(20, 10);
  EXPECT_TRUE(SameRect(D->Bounds(), {0, 0, 20, 10}));
  TRef<T3DRenderer> Rn = E->CreateRenderer(D.Get(), {});
  EXPECT_TRUE(static_cast<TGLRenderer*>(Rn.Get())->Offscreen);
  // Installed only after the renderer is made, so the counts below cover the two SetSize calls
  // alone.
  TLinesLog* Log = InstallLinesLog();
  // The size is unchanged, so the renderer must not be set up again. The next call changes only
  // the width, and that is enough for exactly one new set-up.
  D->SetSize(20, 10);
  EXPECT_EQ(Log->Count(u"Reinit with Size="), 0);
  D->SetSize(30, 10);
  EXPECT_EQ(Log->Count(u"Reinit with Size= 30, 10"), 1);
  // Lets the renderer go while the engine is still started up.
  Rn = nullptr;
  FinalizeGLEngine();
}
