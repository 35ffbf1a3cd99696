// The clipboard over the headless backend: text in memory, another program's changes injected
// by the test and reported through SimulateClipboardUpdate.
#include "appframe/Clipboard.h"

#include <thread>

#include "AppFixture.h"
#include "appframe/MultiTimer.h"
#include "imaging/SysBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/SysImage.h"

namespace clipboard_test {

// Counts event 1 of the clipboard.
class TChangeCounter : public TEventHandler {
 public:
  void HandleEvent(TRefObject* Sender, int32_t Code, void*) override {
    if (Code == ClipboardChangedEvent && Sender == Clipboard) ++Count;
  }
  int Count = 0;
};

// Stands in for the timer factory. The tests call TimerTick by hand, so they choose the moment of
// a timer check instead of waiting for one.
TRef<TCustomTimer> ClipboardManualTimer() { return MakeRef<TCustomTimer>(1000); }

class ClipboardHeadless : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    FSavedTimer = CreateTimerHook;
    // Set before InitializeClipboard, so that a timer the clipboard asks for comes from this hook.
    CreateTimerHook = ClipboardManualTimer;
    InitializeClipboard();
    ASSERT_NE(Clipboard, nullptr);
    Clipboard->AddHandler(ClipboardChangedEvent, Counter.Get());
  }
  void TearDown() override {
    // The clipboard goes before the timers, and the saved hook comes back last. The hook is
    // global, so leaving it set would carry it into later tests.
    Counter = nullptr;
    FinalizeClipboard();
    FinalizeMultiTimer();
    CreateTimerHook = FSavedTimer;
    TAppTest::TearDown();
  }
  // What the system does when another program changes the clipboard.
  void ForeignChange(std::optional<std::u16string> Text) {
    HeadlessWndAPI()->SimulateForeignClipboardText(std::move(Text));
    // Reported from another thread and joined, so the report is complete on return. The tests then
    // run ProcessMessages before they look at the count.
    std::thread([] { HeadlessWndAPI()->SimulateClipboardUpdate(); }).join();
  }
  std::u16string Text() {
    // A marker value: if GetText left its argument alone on an empty clipboard, the tests that
    // expect an empty string would fail.
    std::u16string T = u"unset";
    Clipboard->GetText(T);
    return T;
  }
  TClipboard* Board() { return static_cast<TClipboard*>(Clipboard); }

  TRef<TChangeCounter> Counter = MakeRef<TChangeCounter>();

 private:
  TCreateTimerProc FSavedTimer = nullptr;
};

TEST_F(ClipboardHeadless, StartsOneBehindSoTheFirstCheckFires) {
  // With sequence number 7, LastSequence would be 6, so the first check sees a difference though
  // nothing was copied. Tests that count events therefore call CheckChanged first and then zero
  // the counter.
  EXPECT_EQ(Clipboard->LastSequence, Clipboard->GetSequenceNumber() - 1);
  EXPECT_FALSE(TimerLinkActive(Clipboard->Timer));
  EXPECT_EQ(Text(), u"");  // nothing on the clipboard
  EXPECT_FALSE(Clipboard->IsText(u"", false));
}

TEST_F(ClipboardHeadless, OwnSetTextFiresOnceWhicheverCheckComesFirst) {
  for (bool TimerFirst : {true, false}) {
    SCOPED_TRACE(TimerFirst ? "timer first" : "update event first");
    Counter->Count = 0;
    Clipboard->CheckChanged();  // catch up with the start
    Counter->Count = 0;
    // Each pass sets a different text, because setting the same text again might not count as a
    // change.
    Clipboard->SetText(TimerFirst ? u"one" : u"two");
    // SetText leaves a check pending with the timer running. Whichever check comes first fires the
    // event and the other finds nothing new, so the count ends at 1 in both orders.
    EXPECT_TRUE(Clipboard->CheckPending);
    EXPECT_TRUE(TimerLinkActive(Clipboard->Timer));
    // The system reports the program's own change as well; it must not count again.
    if (TimerFirst) Clipboard->TimerTick(nullptr);
    std::thread([] { HeadlessWndAPI()->SimulateClipboardUpdate(); }).join();
    App->ProcessMessages();
    if (!TimerFirst) Clipboard->TimerTick(nullptr);
    EXPECT_EQ(Counter->Count, 1);
    EXPECT_FALSE(Clipboard->CheckPending);
    EXPECT_FALSE(TimerLinkActive(Clipboard->Timer));
    EXPECT_EQ(Text(), TimerFirst ? u"one" : u"two");
  }
}

TEST_F(ClipboardHeadless, ForeignChangesFireThroughTheNotifierOnceEach) {
  Clipboard->CheckChanged();
  Counter->Count = 0;
  ForeignChange(u"from elsewhere");
  App->ProcessMessages();
  EXPECT_EQ(Counter->Count, 1);
  EXPECT_EQ(Text(), u"from elsewhere");
  ForeignChange(u"from elsewhere");  // the same text again: no change
  App->ProcessMessages();
  EXPECT_EQ(Counter->Count, 1);
  ForeignChange(std::nullopt);  // emptied
  App->ProcessMessages();
  EXPECT_EQ(Counter->Count, 2);
  EXPECT_EQ(Text(), u"");
}

// The match must begin at the first unit and cover the whole probe: "ab" is too short for "abc",
// and "xabc" holds it only further in. "Straße" has 6 units against 7 in "STRASSE", so it can't
// match even with case ignored.
TEST_F(ClipboardHeadless, IsTextComparesTheStartOfTheClipboardText) {
  struct TCase {
    std::u16string Held, Probe;
    bool IgnoreCase, Expected;
  };
  const TCase Cases[] = {
      {u"abcdef", u"abc", false, true},  {u"ab", u"abc", false, false},   {u"ABCd", u"abc", true, true},
      {u"ABCd", u"abc", false, false},   {u"abc", u"abc", false, true},   {u"xabc", u"abc", true, false},
      {u"Straße", u"STRASSE", true, false},  // simple folding: one unit for one unit
  };
  for (const TCase& C : Cases) {
    Clipboard->SetText(C.Held);
    EXPECT_EQ(Clipboard->IsText(C.Probe, C.IgnoreCase), C.Expected);
  }
}

TEST_F(ClipboardHeadless, OpenNestsAndClearEmptiesOncePerOpening) {
  TClipboard* B = Board();
  EXPECT_TRUE(B->Open());
  EXPECT_EQ(B->OwnerWindow, App->Handle());
  EXPECT_TRUE(B->Open());
  EXPECT_EQ(B->OpenCount, 2);
  B->Close();
  // The count is back to 1 here, so the owner window stays until the outer Close.
  EXPECT_EQ(B->OwnerWindow, App->Handle());
  B->Close();
  EXPECT_EQ(B->OpenCount, 0);
  EXPECT_EQ(B->OwnerWindow, 0u);
  B->Close();  // not open: nothing
  EXPECT_EQ(B->OpenCount, 0);

  Clipboard->SetText(u"keep?");
  B->EnsureEmptied();  // not open: nothing
  EXPECT_EQ(Text(), u"keep?");
  B->Open();
  B->EnsureEmptied();
  EXPECT_TRUE(B->Emptied);
  EXPECT_EQ(Text(), u"");
  Clipboard->SetText(u"after");
  // Emptied is still set from the first call, so this one leaves the text written in between.
  B->EnsureEmptied();  // once per opening
  EXPECT_EQ(Text(), u"after");
  B->Close();
  EXPECT_EQ(B->OpenCount, 0);
}

TEST_F(ClipboardHeadless, PicturesAreNotTakenAndFireNothing) {
  Clipboard->CheckChanged();
  Counter->Count = 0;
  InitializeImaging();
  TRef<TImage> Picture = SysImageFromBitmap(CreateSysBitmap(4, 3, PixelFormatR8G8B8).Detach(), true, u"p");
  EXPECT_FALSE(Clipboard->SetBitmap(nullptr));
  EXPECT_FALSE(Clipboard->SetBitmap(Picture.Get()));
  // Runs the check a refused picture might have left pending; the count must stay 0.
  Clipboard->TimerTick(nullptr);
  EXPECT_EQ(Counter->Count, 0);
  EXPECT_EQ(Clipboard->GetBitmap(), nullptr);
}

TEST_F(ClipboardHeadless, TheGlobalClipboardComesAndGoes) {
  TClipbrd* First = Clipboard;
  EXPECT_NE(ClipbrdNotifiers(), nullptr);
  EXPECT_TRUE(HeadlessWndAPI()->IsClipboardListener(App->Handle()));
  Clipboard->RemoveAllOf(Counter.Get());
  InitializeClipboard();  // a second call replaces the first
  EXPECT_NE(Clipboard, nullptr);
  // One entry only: the replaced clipboard's notifier has left the list.
  EXPECT_EQ(ClipbrdNotifiers()->Next, nullptr);
  (void)First;
  FinalizeClipboard();
  EXPECT_EQ(Clipboard, nullptr);
  EXPECT_EQ(ClipbrdNotifiers(), nullptr);
  // TearDown finalizes once more after this test, so it too relies on repeated calls being
  // harmless.
  FinalizeClipboard();  // twice: nothing
}

}  // namespace clipboard_test
