// The text clipboard of the queued backends: the native clipboard's text, and a change counter
// that the program's own sets and the system's change reports raise. The system reports the
// program's own sets too, and may report one change more than once: a report counts only when
// the text differs from the text last set or seen.
#include "appframe/wnd/QueuedWndAPI.h"

bool TQueuedWndAPI::NativeGetClipboardText(std::u16string& Text) {
  Text.clear();
  return false;
}

bool TQueuedWndAPI::NativeSetClipboardText(const std::u16string&) { return false; }

bool TQueuedWndAPI::GetClipboardText(std::u16string& Text) {
  if (NativeGetClipboardText(Text)) return true;
  Text.clear();
  return false;
}

bool TQueuedWndAPI::HasClipboardText() {
  std::u16string Text;
  return NativeGetClipboardText(Text);
}

bool TQueuedWndAPI::SetClipboardText(const std::u16string& Text) {
  if (!NativeSetClipboardText(Text)) return false;
  std::lock_guard<std::mutex> G(FClipLock);
  FClipHas = true;
  FClipText = Text;
  ++FClipSequence;
  return true;
}

uint32_t TQueuedWndAPI::ClipboardSequenceNumber() {
  std::lock_guard<std::mutex> G(FClipLock);
  return FClipSequence;
}

void TQueuedWndAPI::NoteClipboardText() {
  std::u16string Text;
  const bool Has = NativeGetClipboardText(Text);
  std::lock_guard<std::mutex> G(FClipLock);
  if (Has == FClipHas && Text == FClipText) return;
  FClipHas = Has;
  FClipText = std::move(Text);
  ++FClipSequence;
}
