// One update bracket of a 1280 x 720 draw frame form on the software drawer of the headless
// backend: one control covering the client area is invalidated while 50 others stay still,
// and the outermost EndUpdate runs the update pass and repaints the client area. The
// reference is the same surface filling the same area in one paint pass of its own ("ratio":
// what the toolkit costs per frame beyond the paint itself).
#include <benchmark/benchmark.h>

#include <vector>

#include "appframe/BackendDrawForm.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "bench/support/RunAgainst.h"
#include "controls/Controls.h"
#include "controls/DrawFrameForm.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"

namespace drawframeformbench {

constexpr int32_t FormW = 1280, FormH = 720;

// Fills its rectangle.
class TBenchControl : public TFrameHandler {
 public:
  explicit TBenchControl(TRect R, uint32_t C) : Extent(R), Colour(C) {}
  void GetPaintExtent(TRect& E) override { E = RectUnion(E, Extent); }
  void Paint(TDrawSurface* S) override { S->FillRect(Extent, Colour); }
  int32_t HitTest(TMouseData* M) override { return PointInRect(Extent, M->Pos) ? 1 : 0; }
  TRect Extent;
  uint32_t Colour;
};

// The reference's paint callback: one fill of the client area.
struct TDirectFill {
  void Paint(TDevDrawSurface* S) { S->FillRect({0, 0, FormW, FormH}, 0xFF204060); }
};

void BM_DrawFrameFormUpdateCycle(benchmark::State& State) {
  InitializeImaging();
  InitializeFileStreams();
  InitializePlatform(TPlatformKind::Headless);
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeControls();
  {
    auto* F = CreateForm<TDrawFrameForm>(dkSoftware);
    F->SetBorderStyle(0);
    F->SetBoundsRect({0, 0, FormW, FormH});
    F->SetVisible(true);
    for (int I = 0; I < 5; ++I) PlatformApplication()->ProcessMessages();
    std::vector<TBenchControl*> Controls;
    auto Add = [&](TRect R, uint32_t C) {
      TDrawFrame* Frame = TDrawFrame::InsertChild(F->RootFrame, F->RootFrame->ChildCount);
      auto* H = new TBenchControl(R, C);
      H->SetFrame(Frame);
      Controls.push_back(H);
    };
    Add({0, 0, FormW, FormH}, 0xFF336699);
    for (int32_t I = 0; I < 50; ++I) Add({(I % 10) * 120 + 10, (I / 10) * 130 + 20, (I % 10) * 120 + 90, (I / 10) * 130 + 60}, 0xFF996633);
    F->BeginUpdate();
    F->EndUpdate();
    TDirectFill Direct;
    RunAgainst(
        State, [] {},
        [&] {
          F->BeginUpdate();
          Controls[0]->Invalidate();
          F->EndUpdate();
        },
        [&] {
          const TSurfacePaintMethod Saved = F->Surface()->PaintCallback;
          F->Surface()->PaintCallback = MakeMethod<&TDirectFill::Paint>(&Direct);
          F->Surface()->Render({0, 0, FormW, FormH});
          F->Surface()->PaintCallback = Saved;
        });
    State.counters["controls"] = 51;
    for (TBenchControl* H : Controls) H->Free();
    FreeDeferredHandlers();
    F->Free();
  }
  FinalizeControls();
  FinalizeBackendDrawForm();
  FinalizeForms();
  PlatformApplication()->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
}
BENCHMARK(BM_DrawFrameFormUpdateCycle)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace drawframeformbench
