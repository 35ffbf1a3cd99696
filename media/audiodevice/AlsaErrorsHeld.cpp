#include "media/audiodevice/AlsaErrorsHeld.h"

#include <dlfcn.h>

namespace {
namespace alsaerrorsheld_impl {

// snd_lib_error_set_handler and its handler's type, as the library declares them.
using TErrorHandler = void (*)(const char* File, int Line, const char* Function, int Err, const char* Fmt, ...);
using TSetHandler = int (*)(TErrorHandler Handler);

void Quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace alsaerrorsheld_impl
}  // namespace

TAlsaErrorsHeld::TAlsaErrorsHeld() {
  using namespace alsaerrorsheld_impl;
  // The same library SDL loads: the handler is the library's one for the process.
  FLibrary = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!FLibrary) return;
  FSetHandler = dlsym(FLibrary, "snd_lib_error_set_handler");
  if (FSetHandler) reinterpret_cast<TSetHandler>(FSetHandler)(&Quiet);
}

TAlsaErrorsHeld::~TAlsaErrorsHeld() {
  using namespace alsaerrorsheld_impl;
  // Nil puts the library's own handler back.
  if (FSetHandler) reinterpret_cast<TSetHandler>(FSetHandler)(nullptr);
  if (FLibrary) dlclose(FLibrary);
}
