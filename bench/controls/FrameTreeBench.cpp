// The frame tree's two passes on a 10,000-frame tree (100 groups of 100 leaves, each leaf's
// handler filling 8 x 8 pixels of a 1000 x 1000 surface): one leaf moved, then the update pass
// and the paint pass over what it invalidated, against the same passes after every frame was
// invalidated ("ratio": the walk of the dirty branch must stay a small fraction of the whole).
#include <benchmark/benchmark.h>

#include <vector>

#include "appframe/SysDevDrawer.h"
#include "bench/support/RunAgainst.h"
#include "controls/DrawFrames.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"

namespace frametreebench {

class TBenchDevice : public TFrameDevice {
 public:
  TBenchDevice() : TFrameDevice(96, 96) {}
  void SetUpdatePending(bool) override {}
  TPoint GetOrigin(TDrawFrame*) override { return {0, 0}; }
  void InvalidateRect(const TRect& R) override { Dirty = RectUnion(Dirty, R); }
  TRef<TImageTextElement> CreateTextElement(const TTextElementParams&) override { return nullptr; }
  void GetFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override { M = {}; }
  TRect Dirty = DrawEmptySentinel;
};

class TBenchLeaf : public TFrameHandler {
 public:
  void GetPaintExtent(TRect& E) override { E = RectUnion(E, {0, 0, 8, 8}); }
  void Paint(TDrawSurface* S) override { S->FillRect({0, 0, 8, 8}, 0xFF336699); }
};

class TBenchDrawer : public TSysDevDrawer {
 public:
  TRef<TSysBitmap> CreateBackBuffer(int32_t Width, int32_t Height) override {
    return CreateSysBitmap(Width, Height, PixelFormatR8G8B8);
  }
};

struct TBenchTree {
  TBenchTree() {
    InitializeImaging();
    for (int32_t G = 0; G < 100; ++G) {
      TDrawFrame* Group = TDrawFrame::InsertChild(Root.Get(), G);
      Group->SetPosition((G % 10) * 100, (G / 10) * 100);
      for (int32_t L = 0; L < 100; ++L) {
        TDrawFrame* F = TDrawFrame::InsertChild(Group, L);
        F->SetPosition((L % 10) * 10, (L / 10) * 10);
        auto* H = new TBenchLeaf;
        H->SetFrame(F);
        Leaves.push_back(H);
      }
    }
    Surface->SetTarget(0, {0, 0, 1000, 1000});
    Surface->PaintCallback = MakeMethod<&TBenchTree::PaintAll>(this);
    Passes();
  }
  ~TBenchTree() {
    Root = nullptr;
    for (TBenchLeaf* H : Leaves) H->Free();
    FreeDeferredHandlers();
  }
  void PaintAll(TDevDrawSurface* S) { TDrawFrame::PaintTree(S, Root.Get(), {0, 0}, Clip); }
  void Passes() {
    Dev->Dirty = DrawEmptySentinel;
    TDrawFrame::UpdatePass(Root.Get(), {0, 0}, {0, 0, 1000, 1000});
    Clip = Dev->Dirty;
    if (!DrawRectEmpty(Clip)) Surface->Render(Clip);
  }
  TRef<TBenchDevice> Dev = MakeRef<TBenchDevice>();
  TRef<TDrawFrame> Root = TDrawFrame::CreateRoot(Dev.Get());
  std::vector<TBenchLeaf*> Leaves;
  TRef<TDevDrawSurface> Surface = MakeRef<TDevDrawSurface>(new TBenchDrawer);
  TRect Clip{0, 0, 0, 0};
};

void BM_FrameTreeMoveOneLeaf(benchmark::State& State) {
  TBenchTree T;
  TDrawFrame* Leaf = T.Leaves[5050]->Frame;
  int32_t Step = 0;
  RunAgainst(
      State, [] {},
      [&] {
        Step ^= 1;
        Leaf->SetPosition(Step ? 1 : 0, 0);
        T.Passes();
      },
      [&] {
        for (TBenchLeaf* H : T.Leaves) H->Invalidate();
        T.Passes();
      });
  State.counters["frames"] = 10101;
}
BENCHMARK(BM_FrameTreeMoveOneLeaf)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace frametreebench
