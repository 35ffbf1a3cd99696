#pragma once
// Driving a modal dialog of the toolkit in a test: finding the running box by its root's name
// and acting on it from a call posted before the modal run.
#include <functional>
#include <string_view>

#include "../freetype/FontFixture.h"
#include "ServiceFormFixtures.h"
#include "controls/AskUser.h"
#include "controls/FrameInputBox.h"

namespace framefix {

// The first child of the root named RootName of a service form, as T; nil when there is none.
template <class T>
T* RunningDialog(std::u16string_view RootName) {
  for (TXqForm* F = FirstForm(); F; F = NextForm(F))
    if (auto* S = dynamic_cast<TServiceForm*>(F))
      if (S->Services && S->Services->RootControl && S->Services->RootControl->GetName() == RootName)
        return dynamic_cast<T*>(S->Services->RootControl->FirstChild());
  return nullptr;
}

// Runs Act on the running dialog T (root RootName) and its window; post Run before the modal
// run starts.
template <class T>
struct TInDialog {
  std::u16string_view RootName;
  std::function<void(T*, TWindowHandle)> Act;
  bool Ran = false;
  void Run(TRefObject*, int32_t, TRefObject*) {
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
