// The text clipboard of a backend without one: it holds no text and takes none.
#include "appframe/wnd/WndAPI.h"

bool TWndAPI::GetClipboardText(std::u16string& Text) {
  Text.clear();
  return false;
}

bool TWndAPI::SetClipboardText(const std::u16string&) { return false; }

bool TWndAPI::HasClipboardText() { return false; }

uint32_t TWndAPI::ClipboardSequenceNumber() { return 0; }
