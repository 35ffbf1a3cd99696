// Wrapping a long message paragraph (2000 words at the 420-pixel wrap width) into the lines of
// a message box (its captions made and measured), against measuring each resulting line once
// ("ratio"). A wrap that measured the whole rest of the paragraph for every word it moved took
// minutes here instead of well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "appframe/BackendDrawForm.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "bench/support/RunAgainst.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameCaption.h"
#include "controls/FrameMessageBox.h"
#include "controls/FramePanel.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "platform/Platform.h"
#include "platform/freetype/FreeTypeFontUtils.h"
#include "platform/headless/HeadlessWndAPI.h"
#include "text/Text.h"

namespace messagewrapbench {

void BM_MessageBoxWrapsALongParagraph(benchmark::State& State) {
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
  // A screen tall enough for every line: a box holds no more lines than its screen shows.
  HeadlessWndAPI()->SetDisplays({{{0, 0, 1920, 30000}, {0, 0, 1920, 30000}}});
  {
    // The program's main window: the application ends when its last form goes.
    TFrameMessageBox* Main = CreateMessageBoxForm();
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
BENCHMARK(BM_MessageBoxWrapsALongParagraph)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace messagewrapbench
