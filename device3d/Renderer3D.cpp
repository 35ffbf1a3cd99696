/*
 * Enters a renderer in its draw device's list and takes it out again unless the device detached it
 * first.
 */
#include "device3d/Renderer3D.h"

#include "device3d/DrawDevice.h"

T3DRenderer::T3DRenderer(TDrawDevice* Device) : FDevice(Device) {
  if (FDevice && FDevice->Renderers()) FDevice->Renderers()->Add(this);
}

void T3DRenderer::Dispose() {
  if (FDevice) {
    if (FDevice->Renderers()) FDevice->Renderers()->Remove(this);
    FDevice = nullptr;
  }
  TRefObject::Dispose();
}
