#pragma once
// Shared pieces of the 3D screen tests: a texture filled from a bitmap that counts its fills,
// and the fixture of a screen bound to a draw device through the recording engine.
#include <gtest/gtest.h>

#include <string>

#include "Recording3D.h"
#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"

namespace screen3d_support {

// Copies Source (when set) into level 0; counts the fills and keeps the format it was given.
class TPatternTexture : public TCustomTexture {
 public:
  explicit TPatternTexture(T3DScreen* S) : TCustomTexture(S) {}
  void FillLevel(TBitmap& Bitmap) override {
    ++Fills;
    FilledFormat = Bitmap.PixelFormat();
    if (Source) static_cast<TSysBitmap&>(Bitmap).AssignFrom(*Source);
  }
  int32_t Fills = 0;
  TPixelFormat* FilledFormat = nullptr;
  TRef<TBitmap> Source;
};

// The text of the assertion that F raises ("" when it raises none).
template <class F>
std::string AssertTextOf(F&& Fn) {
  try {
    Fn();
  } catch (const EAssertionFailed& E) {
    return ToUtf8(E.AssertText());
  }
  return "";
}

// A screen bound to an 800 x 600 draw device through the recording engine.
class TRecScreenFixture : public testing::Test {
 protected:
  void SetUp() override {
    InitializeImaging();
    InitializeDevice3D();
    Release3DEngine();
    ResetBuiltin3DPixelShaders();
    Create3DEngine = &recording3d::NewRecEngine;
    recording3d::TRecEngine::Renderers = 0;
    Device = TRef<TDrawDevice>(new TDrawDevice(0));
    Device->SetBounds({0, 0, 800, 600}, {0, 0}, 0);
    Screen = TRef<T3DScreen>(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
  }
  void TearDown() override {
    Screen = nullptr;
    Device = nullptr;
    Release3DEngine();
    InitializeDevice3D();
  }
  recording3d::TRecRenderer* Rec() const { return static_cast<recording3d::TRecRenderer*>(Screen->Renderer.Get()); }
  TRef<TPatternTexture> NewTexture(int32_t W, int32_t H) {
    TRef<TPatternTexture> T(new TPatternTexture(Screen.Get()));
    T->SetSize({W, H});
    return T;
  }

  TRef<TDrawDevice> Device;
  TRef<T3DScreen> Screen;
};

}  // namespace screen3d_support
