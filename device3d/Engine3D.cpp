/*
 * Holds the hooks a 3D module replaces; until then they answer that none is available, and
 * InitializeDevice3D puts those defaults back.
 */
#include "device3d/Engine3D.h"

namespace {
namespace engine3d_impl {
bool No3D() { return false; }
std::u16string NoModule() { return u"no 3D module"; }
}  // namespace engine3d_impl
}  // namespace

TIs3DAvailableProc Is3DAvailable = &engine3d_impl::No3D;
TWhy3DUnavailableProc Why3DUnavailable = &engine3d_impl::NoModule;
TCreate3DEngineProc Create3DEngine = nullptr;

void InitializeDevice3D() {
  Is3DAvailable = &engine3d_impl::No3D;
  Why3DUnavailable = &engine3d_impl::NoModule;
  Create3DEngine = nullptr;
}
