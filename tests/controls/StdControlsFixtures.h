#pragma once
// A control tree on a recording device for the standard controls' tests: a root control with
// the light palette's styles, the key records the root dispatches, a log of notifications and
// concrete forms of the controls whose caption or content their styled descendants make.
#include <gtest/gtest.h>

#include <vector>

#include "FrameFixtures.h"
#include "controls/FrameCheckBox.h"
#include "controls/FrameRadioButton.h"
#include "controls/FrameSpeedButton.h"
#include "controls/RootControl.h"

namespace stdfix {

// Records (sender, code) of the notifications it is subscribed to.
class TNotes : public TEventHandler {
 public:
  struct TNote {
    TRefObject* Sender;
    int32_t Code;
  };
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    (void)Data;
    Notes.push_back({Sender, Code});
    if (OnNote) OnNote(Sender, Code);
  }
  // Subscribes to Code of C.
  void Watch(TFrameControl* C, int32_t Code) { C->GetEvents()->AddHandler(Code, this); }
  int32_t CountOf(TRefObject* Sender, int32_t Code) const {
    int32_t N = 0;
    for (const TNote& X : Notes) N += X.Sender == Sender && X.Code == Code;
    return N;
  }
  std::vector<TNote> Notes;
  std::function<void(TRefObject*, int32_t)> OnNote;
};

// The base check box, radio button and speed button with no caption of their own.
class TPlainCheckBox : public TFrameCheckBox {
 public:
  using TFrameCheckBox::TFrameCheckBox;
  TFrameCaption* GetCaption() override { return nullptr; }
  void StateChanged() override {
    ++StateChanges;
    TFrameCheckBox::StateChanged();
  }
  int32_t StateChanges = 0;
};

class TPlainRadioButton : public TFrameRadioButton {
 public:
  using TFrameRadioButton::TFrameRadioButton;
  TFrameCaption* GetCaption() override { return nullptr; }
};

class TPlainSpeedButton : public TFrameSpeedButton {
 public:
  using TFrameSpeedButton::TFrameSpeedButton;
  TFrameCaption* GetContent() override { return nullptr; }
};

class TStdControlsTest : public testing::Test {
 protected:
  void TearDown() override {
    Root = nullptr;
    FreeDeferredHandlers();
  }
  // A new T (its constructor given a fresh child frame of Parent, then Args), sized 20 x 10.
  template <class T, class... A>
  T* Make(TFrameControl* Parent, A... Args) {
    auto* C = new T(Parent->CreateChildFrame(), Args...);
    C->SetSize(20, 10);
    return C;
  }
  // A key record dispatched from the root, as the form hands it over; answers it.
  TRef<TKeyboardData> Press(uint16_t Code, uint8_t Action = 1, uint8_t Shift = 0) {
    TRef<TKeyboardData> K = framefix::MakeKey(Code, Shift, Action);
    TFrameControl::DispatchKey(Root.Get(), K.Get());
    return K;
  }
  TFrameControl* FocusEnd() const { return framefix::FocusEnd(Root.Get()); }

  bool Started = framefix::StartControls();
  TRef<framefix::TRecDevice> Dev = MakeRef<framefix::TRecDevice>();
  // The root control takes over the root frame's reference.
  TRef<TRootControl> Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach(), 0);
  TRef<TNotes> Log = MakeRef<TNotes>();
};

}  // namespace stdfix
