// The window framework's services as imaging reaches them: the screen density, the registry
// and the load-throttle modes.
#include <gtest/gtest.h>

#include <chrono>

#include "appframe/LoadThrottle.h"
#include "appframe/Registry.h"
#include "appframe/Screen.h"
#include "foundation/Tick.h"
#include "imaging/CustomNavBar.h"
#include "imaging/Imaging.h"
#include "support/AssertText.h"

namespace {

TEST(FrameworkServices, ScreenDensity) {
  ScreenPixelsPerInchHook = nullptr;
  EXPECT_EQ(ScreenPixelsPerInch().X, 96);
  InitializeScreen();
  EXPECT_EQ(GetScreen(), GetScreen());
  const TPoint Ppi = ScreenPixelsPerInch();
  EXPECT_EQ(Ppi.X, 96);
  EXPECT_EQ(Ppi.Y, 96);
  EXPECT_EQ(GetScreen()->PixelsPerInch().Y, 96);
}

TEST(FrameworkServices, RegistryReadersGetTheirDefaults) {
  RegistryFactory = nullptr;
  EXPECT_FALSE(NewRegistry());
  InitializeRegistry();
  TRef<TRegistry> Reg = NewRegistry();
  ASSERT_TRUE(Reg);
  EXPECT_FALSE(Reg->OpenKey(HKEY_CLASSES_ROOT, u".png", 0));
  EXPECT_FALSE(Reg->OpenKey(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\.png", 0));
  EXPECT_EQ(Reg->ReadStringDef(u"", u"fallback"), u"fallback");
  Reg->CloseKey();
  EXPECT_NE(NewRegistry().Get(), Reg.Get());  // a new object each time
}

TEST(LoadThrottle, ModesAnswerAndStop) {
  InitializeImaging();
  EXPECT_EQ(LoadThrottleMode(), 0);
  EXPECT_TRUE(LoadCallBack(nullptr));
  for (uint8_t Mode : {1, 2, 0}) {
    SetLoadThrottleMode(Mode);
    EXPECT_EQ(LoadThrottleMode(), Mode);
    EXPECT_TRUE(LoadCallBack(nullptr)) << int(Mode);
  }
  EXPECT_EQ(AssertTextOf([] { SetLoadThrottleMode(4); }), u"Invalid load throttle mode");
  EXPECT_EQ(LoadThrottleMode(), 0);

  // Mode 3 stops every loop: a colour adjustment ends after its first row.
  SetLoadThrottleMode(3);
  EXPECT_FALSE(LoadCallBack(nullptr));
  TRef<TSysBitmap> B = CreateSysBitmap(4, 3, PixelFormatA8R8G8B8);
  B->FillRect({0, 0, 4, 3}, 0xFF204080);
  AdjustBitmapHSL(*B, {0, 0, 4, 3}, nullptr, 0, -100, 0);
  EXPECT_TRUE(B->ScanLine(0)[0] == B->ScanLine(0)[1] && B->ScanLine(0)[1] == B->ScanLine(0)[2]);
  EXPECT_EQ(B->ScanLine(1)[0], 0x80);
  EXPECT_EQ(B->ScanLine(1)[2], 0x20);
  SetLoadThrottleMode(0);
  EXPECT_TRUE(LoadCallBack(nullptr));
}

// Mode 2 gives up the processor for a millisecond once 6 ms of work passed since the last yield.
TEST(LoadThrottle, SleepingModeYieldsAfterSixMilliseconds) {
  static uint32_t FakeNow = 1000;
  const TTickSource32 Old = SetTickSource([] { return FakeNow; });
  SetLoadThrottleMode(2);  // the last yield is now
  FakeNow += 6;
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_TRUE(LoadCallBack(nullptr));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(1));
  SetLoadThrottleMode(0);
  SetTickSource(Old);
}

}  // namespace
