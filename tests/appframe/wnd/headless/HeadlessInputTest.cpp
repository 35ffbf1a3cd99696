// What the headless backend offers the input and cursor code: injected input messages, key
// states the test sets, recorded cursors, and refused layered and dark-title requests.
#include <gtest/gtest.h>

#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/Ref.h"

TEST(HeadlessInput, InjectedMessagesKeyStatesAndThePointerWindow) {
  TRef<THeadlessWndAPI> Api = MakeRef<THeadlessWndAPI>();
  const TWindowHandle W = Api->CreateWindow({}, TWndProc());
  EXPECT_TRUE(Api->SimulateInput(W, wmKeyDown, 'A', 1));
  EXPECT_FALSE(Api->SimulateInput(W + 1, wmKeyDown, 'A', 1));  // no such window
  TWndMsg M;
  // With both ends of the range equal, only this message can match, and the last argument takes it
  // off the queue.
  ASSERT_TRUE(Api->PeekMessage(M, wmKeyDown, wmKeyDown, true));
  EXPECT_EQ(M.WParam, 'A');

  EXPECT_EQ(Api->GetKeyState(vkShift), 0);
  Api->SetKeyState(vkShift, true);
  // The third argument sets the toggle, apart from whether the key is held down.
  Api->SetKeyState(vkNumLock, false, true);
  // As with the Windows call of this name, a held key makes the result negative and a toggled one
  // sets the lowest bit, so Num Lock on but not pressed reads as 1.
  EXPECT_LT(Api->GetKeyState(vkShift), 0);
  EXPECT_EQ(Api->GetKeyState(vkNumLock), 1);
  // 300 is beyond the 256 virtual key codes and reads as a key that is up.
  EXPECT_EQ(Api->GetKeyState(300), 0);

  TPoint P;
  EXPECT_EQ(Api->WindowUnderPointer(P), 0u);
  Api->SetPointerWindow(W, {5, 6});
  EXPECT_EQ(Api->WindowUnderPointer(P), W);
  EXPECT_EQ(P.X, 5);
  EXPECT_EQ(P.Y, 6);
  Api->DestroyWindow(W);
  EXPECT_EQ(Api->WindowUnderPointer(P), 0u);  // gone with its window
}

TEST(HeadlessInput, CursorsAreRecordedAndDecorationRequestsRefused) {
  TRef<THeadlessWndAPI> Api = MakeRef<THeadlessWndAPI>();
  const TCursorHandle Arrow = Api->SystemCursor(TSystemCursor::Arrow);
  EXPECT_EQ(Api->GetCursor(), Arrow);
  // Asking twice for a system cursor gives the same handle, not a new cursor each time.
  EXPECT_EQ(Api->SystemCursor(TSystemCursor::Wait), Api->SystemCursor(TSystemCursor::Wait));
  const uint32_t Pixels[2] = {0xFF000000, 0x00FFFFFF};
  // The image is 2 wide and 1 high with its hot spot at 1,0.
  const TCursorHandle C = Api->CreateColorCursor(Pixels, 2, 1, 1, 0);
  ASSERT_NE(C, 0u);
  EXPECT_FALSE(THeadlessWndAPI::IsSystemCursor(C));
  ASSERT_NE(Api->ColorCursor(C), nullptr);
  EXPECT_EQ(Api->ColorCursor(C)->HotX, 1);
  EXPECT_EQ(Api->ColorCursor(C)->Pixels[1], 0x00FFFFFFu);
  // SetCursor returns the cursor it replaces, first Arrow and then C. Handle 0 stands for no
  // cursor, so C is no longer in use when it is destroyed.
  EXPECT_EQ(Api->SetCursor(C), Arrow);
  EXPECT_EQ(Api->SetCursor(0), C);
  EXPECT_EQ(Api->GetCursor(), 0u);
  EXPECT_EQ(Api->SetCursorCalls(), 2);
  Api->DestroyCursor(C);
  EXPECT_EQ(Api->ColorCursor(C), nullptr);
  EXPECT_EQ(Api->CreateColorCursor(nullptr, 2, 2, 0, 0), 0u);

  const TWindowHandle W = Api->CreateWindow({}, TWndProc());
  // A refused request is still counted, so tests can see that the code under test asked for it.
  EXPECT_FALSE(Api->UpdateLayered(W, Pixels, 2, 1, 128, true));
  EXPECT_FALSE(Api->SetDarkTitleBar(W, true));
  EXPECT_EQ(Api->LayeredRequests(), 1);
  EXPECT_EQ(Api->DarkTitleRequests(), 1);
  EXPECT_TRUE(Api->LastDarkTitle());
}
