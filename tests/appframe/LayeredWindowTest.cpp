// Layered content and the dark title bar: the backends cannot, so both requests answer
// false, reach the backend (which records them) and leave the bitmap as it was.
#include "appframe/LayeredWindow.h"

#include <gtest/gtest.h>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"

TEST(LayeredWindow, RequestsAnswerFalseAndLeaveTheBitmap) {
  InitializeImaging();
  ASSERT_EQ(InitializePlatform(TPlatformKind::Headless), TPlatformKind::Headless);
  THeadlessWndAPI* Api = HeadlessWndAPI();
  const TWindowHandle W = Api->CreateWindow({}, TWndProc());
  auto B = MakeRef<TDirectBitmap>(2, 1, PixelFormatA8R8G8B8);
  B->Rows32()[0][0] = {10, 20, 100, 200};
  EXPECT_FALSE(UpdateLayeredBitmap(W, B.Get(), 128, true));
  EXPECT_EQ(B->Rows32()[0][0], (TFColorA{10, 20, 100, 200}));
  EXPECT_EQ(Api->LayeredRequests(), 1);
  EXPECT_FALSE(UpdateLayeredBitmap(W, nullptr, 256, false));
  EXPECT_FALSE(SetDarkTitleBar(W, true));
  EXPECT_EQ(Api->DarkTitleRequests(), 1);
  EXPECT_TRUE(Api->LastDarkTitle());
  FinalizePlatform();
  EXPECT_FALSE(SetDarkTitleBar(W, false));  // without a backend
}
