// The headless backend's clipboard: a text in memory that the program and, through the test,
// other programs set.
#include "appframe/wnd/headless/HeadlessWndAPI.h"

void THeadlessWndAPI::SimulateForeignClipboardText(std::optional<std::u16string> Text) {
  std::lock_guard<std::mutex> G(FClipboardLock);
  FClipboard = std::move(Text);
}

bool THeadlessWndAPI::NativeGetClipboardText(std::u16string& Text) {
  std::lock_guard<std::mutex> G(FClipboardLock);
  Text = FClipboard.value_or(std::u16string());
  return FClipboard.has_value();
}

bool THeadlessWndAPI::NativeSetClipboardText(const std::u16string& Text) {
  std::lock_guard<std::mutex> G(FClipboardLock);
  FClipboard = Text;
  return true;
}
