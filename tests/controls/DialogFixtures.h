#pragma once
// Driving a modal dialog of the toolkit in a test: finding the running box by its root's name
// and acting on it from a call posted before the modal run. A box still open a while after the
// test acted on it fails the test by name and is closed, so that a case whose box never closes
// ends instead of holding its ctest slice until the time-out.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ServiceFormFixtures.h"
#include "controls/AskUser.h"
#include "controls/FrameInputBox.h"
#include "foundation/TextConv.h"
#include "text/freetype/FontFixture.h"

namespace framefix {

// True when Inner lies inside Outer (a dialog's bounds inside the work area).
inline bool RectInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}

// Sets a 1280x800 screen whose work area leaves the bottom 40 pixels to a panel; answers the
// work area (boxes with long texts from outside must stay inside it).
inline TRect SetPanelledScreen(THeadlessWndAPI* Headless) {
  const TRect Work{0, 0, 1280, 760};
  Headless->SetDisplays({{{0, 0, 1280, 800}, Work}});
  return Work;
}

// Piece repeated Count times.
inline std::u16string RepeatedText(std::u16string_view Piece, int32_t Count) {
  std::u16string S;
  S.reserve(Piece.size() * static_cast<size_t>(std::max(Count, 0)));
  for (int32_t I = 0; I < Count; ++I) S += Piece;
  return S;
}

// The services of the shown service form whose root is named RootName; nil when there are none.
inline TFormServices* RunningDialogServices(std::u16string_view RootName) {
  for (TXqForm* F = FirstForm(); F; F = NextForm(F))
    if (auto* S = dynamic_cast<TServiceForm*>(F))
      if (S->Services && S->Services->RootControl && S->Services->RootControl->GetName() == RootName &&
          S->Services->GetOption(foVisible))
        return S->Services;
  return nullptr;
}

// The first child of the root of the shown dialog named RootName, as T; nil when there is none.
template <class T>
T* RunningDialog(std::u16string_view RootName) {
  TFormServices* S = RunningDialogServices(RootName);
  return S ? dynamic_cast<T*>(S->RootControl->FirstChild()) : nullptr;
}

// Ends a modal run that the test left open. Armed once the test has acted on the box, a thread
// of its own waits LimitMs (or until disarmed) and then posts a call to the GUI thread, which
// fails the running test by name and closes the dialog still shown (every shown dialog window
// when none of that name is).
class TModalWatch {
 public:
  ~TModalWatch() { Disarm(); }
  // Found: the box was there when the test acted; a box of that name no longer shown then
  // closed by itself.
  void Arm(std::u16string_view RootName, int32_t LimitMs, bool Found) {
    Disarm();
    FRootName = RootName;
    FFound = Found;
    const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
    FTestName = Info ? std::string(Info->test_suite_name()) + "." + Info->name() : "(no test)";
    FLimitMs = LimitMs;
    FStop = false;
    FThread = std::thread([this] {
      std::unique_lock<std::mutex> Lock(FLock);
      if (FCond.wait_for(Lock, std::chrono::milliseconds(FLimitMs), [this] { return FStop; })) return;
      FCall = Application()->PostCall(MakeMethod<&TModalWatch::Expire>(this), nullptr, 0, nullptr);
    });
  }
  // GUI thread: stops the wait and cancels a call posted but not yet run.
  void Disarm() {
    if (!FThread.joinable()) return;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FStop = true;
    }
    FCond.notify_all();
    FThread.join();
    if (TCallHandle* Call = std::exchange(FCall, nullptr)) Call->Free();
  }
  bool Expired() const { return FExpired; }

 private:
  void Expire(TRefObject*, int32_t, TRefObject*) {
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FCall = nullptr;
    }
    TFormServices* S = RunningDialogServices(FRootName);
    if (S) {
      S->Close(-1);
    } else if (FFound) {
      return;  // the box closed meanwhile
    } else {
      // The box was never found: close every dialog window still shown.
      for (TXqForm* F = FirstForm(); F; F = NextForm(F))
        if (auto* SF = dynamic_cast<TServiceForm*>(F))
          if (SF->Services && SF->Services->Kind == 3 && SF->Services->GetOption(foVisible)) SF->Services->Close(-1);
    }
    FExpired = true;
    ADD_FAILURE() << FTestName << ": the modal box \"" << ToUtf8(FRootName) << "\" was still open " << FLimitMs
                  << " ms after the test acted on it; closed it";
  }

  std::mutex FLock;
  std::condition_variable FCond;
  bool FStop = false;
  std::thread FThread;
  TCallHandle* FCall = nullptr;  // the posted call: set by the watching thread, cleared by the call (under FLock)
  std::u16string FRootName;
  std::string FTestName;
  int32_t FLimitMs = 0;
  bool FFound = false;
  bool FExpired = false;
};

// Runs Act on the running dialog T (root RootName) and its window; post Run before the modal
// run starts. A box still open LimitMs after Act fails the test by name and is closed.
template <class T>
struct TInDialog {
  std::u16string_view RootName;
  std::function<void(T*, TWindowHandle)> Act;
  bool Ran = false;
  int32_t LimitMs = 60000;
  TModalWatch Watch;
  void Run(TRefObject*, int32_t, TRefObject*) {
    // Armed also when the box is not found or Act fails an assertion.
    struct TArm {
      TInDialog* Probe;
      ~TArm() { Probe->Watch.Arm(Probe->RootName, Probe->LimitMs, Probe->Ran); }
    } Arm{this};
    T* Box = RunningDialog<T>(RootName);
    ASSERT_NE(Box, nullptr);
    Ran = true;
    auto* S = static_cast<TDrawFormServices*>(Box->FormServices);
    Act(Box, S->Form->Controller()->ExistingHandle());
  }
  void Post(TPlatformApplication* App) { App->PostCall(MakeMethod<&TInDialog::Run>(this), nullptr, 0, nullptr); }
};

// Input boxes driven on the headless backend: fonts started, ForceModalDialogs on and a shown
// main window (the application ends when its last form goes); InBox acts inside the modal loop
// of the next input box.
class TInputBoxTest : public TServicesTest {
 protected:
  struct TInBox : TInDialog<TInputBoxFrame> {
    TInBox() { RootName = u"InputBox"; }
  };

  void SetUp() override {
    TServicesTest::SetUp();
    fontfix::StartFonts();
    ForceModalDialogs = true;
    if (Dpi() > 0) Headless->SetDisplayDPI(Dpi(), Dpi());
    Shown(2, {0, 0, 100, 100});
  }
  void TearDown() override {
    ForceModalDialogs = false;
    TServicesTest::TearDown();
  }
  // The display's DPI set before the first form; 0 leaves it.
  virtual float Dpi() { return 0; }
  void InBox(TInBox& Probe) { Probe.Post(App); }
};

}  // namespace framefix
