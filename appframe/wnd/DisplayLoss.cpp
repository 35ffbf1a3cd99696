/*
 * Ends the process once the display is gone: the installed handler runs first, and if it returns,
 * the loss is logged and _exit skips static destructors.
 */
#include "appframe/wnd/DisplayLoss.h"

#include <unistd.h>

#include <atomic>

#include "foundation/Log.h"

namespace {
std::atomic<TDisplayLostHandler> InstalledDisplayLostHandler{nullptr};
}  // namespace

void SetDisplayLostHandler(TDisplayLostHandler Handler) { InstalledDisplayLostHandler.store(Handler); }

void DisplayLost(const std::u16string& Why) {
  if (const TDisplayLostHandler Handler = InstalledDisplayLostHandler.load()) Handler(Why);
  try {
    // A log that throws must not keep the process from ending.
    GetLog()->Log(u"The display was lost (" + Why + u"): the program ends");
  } catch (...) {
  }
  _exit(1);
}
