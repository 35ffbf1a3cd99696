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
