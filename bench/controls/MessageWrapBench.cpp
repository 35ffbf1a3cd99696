// Message boxes and the password prompt with long texts. Wrapping a long message paragraph
// (2000 words at the 420-pixel wrap width) into the lines of a message box (its captions made
// and measured), against measuring each resulting line once ("ratio"): a wrap that measured the
// whole rest of the paragraph for every word it moved took minutes here instead of well under a
// second. The boxes a show's own texts reach: the password prompt with a long label and a long
// OK caption (made, shown and painted once), and the message box with one very long word and
// with very many lines (made and arranged); their counters are the box's client size. A caption
// that shortened itself one cluster at a time, measuring the whole rest of its text at each
// step, took minutes on a label of a few ten thousand characters; a box that took every line
// and word as it came grew past any screen.
#include <benchmark/benchmark.h>

#include <string>

#include "appframe/BackendDrawForm.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "bench/support/RunAgainst.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameCaption.h"
#include "controls/FrameInputBox.h"
#include "controls/FrameMessageBox.h"
#include "controls/FramePanel.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace messagewrapbench {

// The toolkit on the headless backend with FreeType's text, for the body of one benchmark; a
// screen ScreenHeight pixels tall (0: the backend's own).
template <class F>
void LongBoxesWithToolkit(int32_t ScreenHeight, F&& Body) {
  InitializeImaging();
  InitializeFileStreams();
  InitializePlatform(TPlatformKind::Headless);
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeText();
  InitializeFreeTypeText();
  InitializeScreen();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeControls();
  if (ScreenHeight > 0) HeadlessWndAPI()->SetDisplays({{{0, 0, 1920, ScreenHeight}, {0, 0, 1920, ScreenHeight}}});
  {
    // The program's main window: the application ends when its last form goes.
    TFrameMessageBox* Main = CreateMessageBoxForm();
    Body();
    Main->FormServices->Free();
  }
  FinalizeControls();
  FinalizeBackendDrawForm();
  FinalizeForms();
  FinalizeFreeTypeText();
  FinalizeText();
  if (!PlatformApplication()->Finalized()) PlatformApplication()->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
}

void BM_MessageBoxWrapsALongParagraph(benchmark::State& State) {
  // A screen tall enough for every line: a box holds no more lines than its screen shows.
  LongBoxesWithToolkit(30000, [&] {
    std::u16string Text;
    const char16_t* Words[] = {u"a", u"message", u"of", u"considerable", u"length,", u"with", u"Words", u"I"};
    for (int I = 0; I < 2000; ++I) Text += std::u16string(Words[(I * 7 + I / 3) % 8]) + u" ";
    TFrameMessageBox* Box = nullptr;
    RunAgainst(
        State,
        [&] {
          if (Box) Box->FormServices->Free();
          Box = CreateMessageBoxForm();
        },
        [&] { Box->AddWrappedText(Text, 420); },
        [&] {
          TFrameCaption* Probe = CreateFrameCaption(Box->Content->CreateChildFrame(), u"");
          int32_t Sum = 0;
          for (TFrameCaption* L : Box->TextLines) {
            Probe->SetText(L->Text);
            Sum += Probe->GetPreferredWidth();
          }
          benchmark::DoNotOptimize(Sum);
        });
    State.counters["lines"] = Box ? static_cast<double>(Box->TextLines.size()) : 0;
    if (Box) Box->FormServices->Free();
  });
}
BENCHMARK(BM_MessageBoxWrapsALongParagraph)->UseManualTime()->Unit(benchmark::kMillisecond);

// Words of a prompt repeated to Length characters.
std::u16string LongBoxesText(int64_t Length) {
  std::u16string S;
  while (static_cast<int64_t>(S.size()) < Length) S += u"Please enter the password of this show ";
  S.resize(static_cast<size_t>(Length));
  return S;
}

// Times MakeBox (the services of a box it made) on the toolkit, frees each box, and gives the
// last box's client size as the counters "width" and "height".
template <class F>
void LongBoxesMeasured(benchmark::State& State, F&& MakeBox) {
  LongBoxesWithToolkit(0, [&] {
    int32_t W = 0, H = 0;
    for (auto _ : State) {
      TFormServices* Services = MakeBox();
      W = Services->RootControl->Width;
      H = Services->RootControl->Height;
      Services->Free();
    }
    State.counters["width"] = W;
    State.counters["height"] = H;
  });
}

// Arguments: the label's length, the OK caption's length (0: "OK").
void BM_PasswordPromptLongTexts(benchmark::State& State) {
  const std::u16string Label = LongBoxesText(State.range(0));
  const std::u16string Ok = State.range(1) > 0 ? LongBoxesText(State.range(1)) : u"OK";
  LongBoxesMeasured(State, [&] {
    TInputBoxFrame* Box = CreateInputBox(u"Password required", Label, std::nullopt, Ok, u"Cancel", true);
    Box->FormServices->SetOption(foVisible, true);
    Box->FormServices->Refresh();
    return Box->FormServices;
  });
}
BENCHMARK(BM_PasswordPromptLongTexts)
    ->ArgNames({"label", "ok"})
    ->Args({2000, 0})
    ->Args({22889, 0})
    ->Args({0, 50000})
    ->Unit(benchmark::kMillisecond);

// Arguments: the length of a single word, the number of lines (each "Line N").
void BM_MessageBoxLongTexts(benchmark::State& State) {
  std::u16string Text;
  if (State.range(0) > 0) Text = std::u16string(static_cast<size_t>(State.range(0)), u'W');
  for (int64_t I = 0; I < State.range(1); ++I) Text += u"Line " + LongBoxesText(I % 7 + 1) + u"\r";
  LongBoxesMeasured(State, [&] {
    TFrameMessageBox* Box = CreateMessageBoxForm();
    Box->AddButton(u"Ok");
    Box->AddText(Text, u"\r", Box->ScaleX(MessageWrapWidth));
    return Box->FormServices;
  });
}
BENCHMARK(BM_MessageBoxLongTexts)
    ->ArgNames({"word", "lines"})
    ->Args({2000, 0})
    ->Args({100000, 0})
    ->Args({0, 2000})
    ->Args({0, 20000})
    ->Unit(benchmark::kMillisecond);

}  // namespace messagewrapbench
