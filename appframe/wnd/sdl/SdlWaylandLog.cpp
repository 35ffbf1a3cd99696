#include "appframe/wnd/sdl/SdlWaylandLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {

void LogWaylandMessage(const char* Format, va_list Args) {
  char Text[1024];
  const int N = std::vsnprintf(Text, sizeof Text, Format, Args);
  if (N < 0) return;
  std::string Line(Text);
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  GetLog()->Log(u"Wayland: " + FromUtf8(Line));
}

}  // namespace

void SdlSendWaylandMessagesToLog() {
  // The library SDL loads for its Wayland driver; kept loaded, so the handler stays set when
  // SDL loads it again or lets go of it.
  static void* const Library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!Library) return;
  using TLogFunc = void (*)(const char*, va_list);
  using TSetHandler = void (*)(TLogFunc);
  if (auto Set = reinterpret_cast<TSetHandler>(dlsym(Library, "wl_log_set_handler_client"))) Set(&LogWaylandMessage);
}
