// The draw device and its renderers: bounds changes resize every renderer in list order
// (only when something changed), the screen rectangle, and detaching when the device goes
// first. Also the hooks of a process without a 3D module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "device3d/DrawOperator.h"
#include "device3d/Renderer3D.h"
#include "device3d/Texture3D.h"
#include "device3d/VertexList3D.h"
#include "foundation/Ref.h"

namespace {
namespace drawdevice_test {

// A renderer that writes "<name>" into a shared journal on each Resize.
class TRecordingRenderer : public T3DRenderer {
 public:
  // The journal is held by reference and shared by all renderers of a test, so it must outlive
  // them. The tests declare it before the device and the renderers, which makes it the last to be
  // destroyed.
  TRecordingRenderer(TDrawDevice* Device, std::string Name, std::vector<std::string>& Journal)
      : T3DRenderer(Device), FName(std::move(Name)), FJournal(Journal) {}
  void Resize() override { FJournal.push_back(FName); }
  bool BeginScene() override { return true; }
  bool EndScene() override { return true; }
  bool Present(std::span<const TRect>, std::span<const TRect>, int32_t) override { return true; }
  bool Clear(std::span<const TRect>, int32_t, uint32_t, float, uint8_t) override { return true; }
  bool ReservedQuery() override { return false; }
  bool SetRenderTarget(T3DSurface*, bool) override { return true; }
  bool SetRenderTargets(std::span<T3DSurface* const>, int32_t) override { return true; }
  T3DSurface* GetRenderTarget() override { return nullptr; }
  // S is set to null before the false return, so a caller that ignores the result still reads a
  // defined pointer.
  bool GetBackBuffer(T3DSurface*& S) override {
    S = nullptr;
    return false;
  }
  bool SetViewport(const TRect&, float, float) override { return true; }
  bool DrawPrimitives(std::span<T3DTexture* const>, int32_t, T3DVertexList*, TDrawOperator*) override { return true; }
  bool SetTexture(int32_t, T3DTexture*) override { return true; }
  TRef<T3DTexture> CreateTexture(uint8_t, const TPoint&, const TPoint&, bool) override { return nullptr; }
  TRef<T3DTexture> CreateVolumeTexture(int32_t, int32_t, int32_t) override { return nullptr; }
  TRef<T3DVertexList> CreateVertexList(int32_t, uint8_t, int32_t) override { return nullptr; }
  bool CopyRects(T3DSurface*, T3DSurface*, std::span<const TRect>, std::span<const TRect>, int32_t) override {
    return false;
  }
  bool SetTransform(uint8_t, const T3DMatrix&) override { return true; }
  bool SetCullNone(bool) override { return true; }
  TFloatPoint GetPixelOffset() override { return {0, 0}; }
  TRef<TDrawOperator> CreateDrawOperator(const TByteString&, uint8_t, int32_t) override { return nullptr; }
  bool SetDrawOperator(TDrawOperator*) override { return true; }
  bool SetOperatorParam(int32_t, std::span<const float>) override { return true; }

 private:
  std::string FName;
  std::vector<std::string>& FJournal;
};

// Start is applied before any renderer exists, always at position (5, 6) with flag 0. R, Pos and
// Flag form the second call, and Resizes tells whether that call must reach the renderers.
struct TBoundsCase {
  const char* Name;
  TRect Start;
  TRect R;
  TPoint Pos;
  uint8_t Flag;
  bool Resizes;
};

}  // namespace drawdevice_test
}  // namespace

TEST(DrawDevice, SetBoundsResizesEveryRendererInOrderOnlyOnAChange) {
  using namespace drawdevice_test;
  // Two empty rectangles count as equal even when their numbers differ: {10, 10, 10, 40} has width
  // 0 and {0, 30, 50, 20} has height -10, so going from one to the other resizes nothing.
  const TBoundsCase Cases[] = {
      {"same rectangle, position and flag", {0, 0, 100, 50}, {0, 0, 100, 50}, {5, 6}, 0, false},
      {"two different empty rectangles", {10, 10, 10, 40}, {0, 30, 50, 20}, {5, 6}, 0, false},
      {"flag alone", {0, 0, 100, 50}, {0, 0, 100, 50}, {5, 6}, 1, true},
      {"position alone", {0, 0, 100, 50}, {0, 0, 100, 50}, {5, 7}, 0, true},
      {"size", {0, 0, 100, 50}, {0, 0, 100, 51}, {5, 6}, 0, true},
      {"empty to not empty", {10, 10, 10, 40}, {0, 0, 1, 1}, {5, 6}, 0, true},
  };
  for (const TBoundsCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Journal;
    TRef<TDrawDevice> Device(new TDrawDevice(7));
    // This comes before the renderers are made, so the starting bounds leave no entry in the
    // journal and the check below sees the second call alone.
    Device->SetBounds(C.Start, {5, 6}, 0);
    TRef<TRecordingRenderer> A(new TRecordingRenderer(Device.Get(), "a", Journal));
    TRef<TRecordingRenderer> B(new TRecordingRenderer(Device.Get(), "b", Journal));
    Device->SetBounds(C.R, C.Pos, C.Flag);
    // The order "a", "b" is the order of construction: each renderer joins the end of the device's
    // list when its base constructor receives the device.
    const std::vector<std::string> Expected = C.Resizes ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{};
    EXPECT_EQ(Journal, Expected);
    EXPECT_EQ(Device->Flag(), C.Resizes ? C.Flag : 0);
    A->Dispose();  // leaves the list: later changes reach b alone
    Journal.clear();
    // Position (0, 0) and flag 9 occur in no case above, so this call is a change whatever state
    // the case left behind.
    Device->SetBounds({0, 0, 3, 3}, {0, 0}, 9);
    EXPECT_EQ(Journal, std::vector<std::string>{"b"});
    EXPECT_EQ(Device->Renderers()->Count(), 1);
  }
}

TEST(DrawDevice, ScreenRectIsTheBoundsSizeAtTheScreenPosition) {
  TRef<TDrawDevice> Device(new TDrawDevice(0));
  // The size is 110 - 10 = 100 by 70 - 20 = 50, so the screen rectangle runs from (300, 400) to
  // (400, 450). The bounds' own origin (10, 20) plays no part in it.
  Device->SetBounds({10, 20, 110, 70}, {300, 400}, 0);
  const TRect R = Device->GetScreenRect();
  EXPECT_EQ(R.Left, 300);
  EXPECT_EQ(R.Top, 400);
  EXPECT_EQ(R.Right, 400);
  EXPECT_EQ(R.Bottom, 450);
  // A device with handle 0 and no renderer still counts as available.
  EXPECT_TRUE(Device->IsAvailable());
  EXPECT_EQ(Device->Handle(), 0u);
}

TEST(DrawDevice, ADeviceDisposedFirstDetachesItsRenderersAndReleasesOwnedObjects) {
  using namespace drawdevice_test;
  std::vector<std::string> Journal;
  // A raw pointer, because the test ends the device's life itself with Free while the renderer
  // still exists. Neither Device nor Owned may be dereferenced after that call.
  auto* Device = new TDrawDevice(42);
  auto* Owned = new TDrawDevice(1);  // any object; the device releases it
  Device->OwnedObjects()->Add(Owned);
  TRef<TRecordingRenderer> R(new TRecordingRenderer(Device, "r", Journal));
  EXPECT_EQ(R->Device(), Device);
  // Counted after the renderer was made and while it stays alive, so it is in both numbers. The
  // difference is then 2 devices plus 2 x 2 lists, which is 6.
  const int Before = LiveObjectCount();
  Device->Free();
  // The test's own reference keeps the renderer alive, so its device pointer can still be read. It
  // must be null by now, or disposing the renderer would reach into the freed device.
  EXPECT_EQ(R->Device(), nullptr);
  // The device and the one it owned, each with its two lists.
  EXPECT_EQ(LiveObjectCount(), Before - 6);
  R = nullptr;  // disposing the renderer now touches no freed device (ASan watches)
  // Neither the detaching nor the disposal may go through Resize.
  EXPECT_TRUE(Journal.empty());
}

TEST(Engine3D, NoEngineAndNo3DBeforeAModuleStarts) {
  // The checks below read state of the whole process, so a test that leaves an engine creator
  // installed would make this one fail.
  InitializeDevice3D();
  EXPECT_FALSE(Is3DAvailable());
  EXPECT_EQ(Create3DEngine, nullptr);
}
