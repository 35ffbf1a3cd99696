#include "device3d/Engine3D.h"

namespace {
namespace engine3d_impl {
bool No3D() { return false; }
}  // namespace engine3d_impl
}  // namespace

TIs3DAvailableProc Is3DAvailable = &engine3d_impl::No3D;
TCreate3DEngineProc Create3DEngine = nullptr;

void InitializeDevice3D() {
  Is3DAvailable = &engine3d_impl::No3D;
  Create3DEngine = nullptr;
}

const char* TextureKindFormatName(uint8_t Kind) {
  switch (Kind) {
    case tkAlpha8: return "A8";
    case tkB5G6R5: return "B5G6R5";
    case tkTarget64: return "A16R16G16B16";
    default: return "A8R8G8B8";
  }
}
