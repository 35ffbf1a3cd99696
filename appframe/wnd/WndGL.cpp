// What a backend without a GL context of its own answers.
#include "appframe/wnd/WndAPI.h"

bool TWndAPI::GLCreateContext() { return false; }
std::u16string TWndAPI::GLContextFailure() { return u"the window backend has no GL context"; }
bool TWndAPI::IsGLWindow(TWindowHandle) { return false; }
bool TWndAPI::GLMakeCurrent(TWindowHandle) { return false; }
bool TWndAPI::GLDrawableSize(TWindowHandle, int32_t&, int32_t&) { return false; }
bool TWndAPI::GLSwapWindow(TWindowHandle) { return false; }
