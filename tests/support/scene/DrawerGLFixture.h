#pragma once
// The fixture of the drawer's GL tests: a headless screen with a drawer on it, disposed after
// each test.
#include <cstdint>

#include "foundation/Ref.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "support/scene/SceneGLSupport.h"

namespace scenegl_support {

class TDrawerGLFixture : public TSceneGLFixture {
 protected:
  // Opens a W x H screen and makes the drawer with its shaders; its view (and Full) is the
  // whole screen seen flat.
  void OpenDrawer(int32_t W, int32_t H) {
    Open(W, H);
    Drawer = MakeRef<T3DDrawer>(Screen.Get());
    Full = View2D({0, 0, W, H}, {0, 0});
    Drawer->View = Full;
    Drawer->CreateShaders();
  }
  void TearDown() override {
    if (Drawer) Drawer->Dispose();
    Drawer = nullptr;
    TSceneGLFixture::TearDown();
  }
  TRef<T3DDrawer> Drawer;
  T3DViewInfo Full{};
};

}  // namespace scenegl_support
