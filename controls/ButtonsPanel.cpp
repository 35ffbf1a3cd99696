#include "controls/ButtonsPanel.h"

#include <algorithm>
#include <string>

#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/StdControlHooks.h"
#include "foundation/Assert.h"

TButtonsPanel::TButtonsPanel(TDrawFrame* Frame) : TFramePanel(Frame) {
  Margins = {ScaleX(10), ScaleY(13), ScaleX(10), ScaleY(13)};
  Gap = ScaleX(8);
}

TFrameButton* TButtonsPanel::AddButton(std::u16string_view Caption, std::u16string_view Name, TEventHandler* Click) {
  VYK_ASSERT(CreateButtonFunc != nullptr, "No button factory");
  TFrameButton* B = CreateButtonFunc(CreateChildFrame(), Name);
  VYK_ASSERT(B != nullptr, "Button not created");
  B->GetCaption()->SetText(Caption);
  if (Click) B->GetEvents()->AddHandler(fcnClick, Click);
  Buttons.push_back(B);
  Changed(nullptr);
  ArrangeButtons();
  return B;
}

void TButtonsPanel::ArrangeButtons() {
  int32_t X = Width - Margins.Right;
  for (auto It = Buttons.rbegin(); It != Buttons.rend(); ++It) {
    TFrameButton* B = *It;
    X -= B->Width;
    B->SetPosition(X, (Height - B->Height) / 2);
    X -= Gap;
  }
}

void TButtonsPanel::Resized() {
  ArrangeButtons();
  if (OnResized) OnResized(this);
  TFramePanel::Resized();
}

void TButtonsPanel::ChildRemoved(TFrameControl* Child) {
  std::erase(Buttons, Child);
  TFramePanel::ChildRemoved(Child);
}

int32_t TButtonsPanel::GetPreferredWidth() {
  if (Buttons.empty()) return 0;
  int32_t W = Margins.Left + Margins.Right + static_cast<int32_t>(Buttons.size() - 1) * Gap;
  for (TFrameButton* B : Buttons) W += B->Width;
  return W;
}

int32_t TButtonsPanel::GetPreferredHeight(int32_t W) {
  (void)W;
  if (Buttons.empty()) return 0;
  int32_t H = 0;
  for (TFrameButton* B : Buttons) H = std::max(H, B->Height);
  return H + Margins.Top + Margins.Bottom;
}
