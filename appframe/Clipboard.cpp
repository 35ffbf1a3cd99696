/*
 * Carries out each clipboard operation as a short Open and Close pair around one call to the
 * window backend. Without a backend, reads give empty results and writes do nothing. System change
 * reports arrive through Notifier and end in CheckChanged.
 */
#include "appframe/Clipboard.h"

#include "appframe/PlatformApplication.h"
#include "foundation/CaseFolding.h"

TClipbrd* Clipboard = nullptr;

TClipboard::TClipboard() {
  // One less than the current number makes the first CheckChanged see a difference. At 0 the
  // unsigned subtraction wraps, which still differs.
  LastSequence = GetSequenceNumber() - 1;
  Notifier = MakeRef<TClipbrdNotifier>();
  Notifier->Method = MakeMethod<&TClipboard::NotifierChanged>(this);
}

void TClipboard::Dispose() {
  Notifier = nullptr;
  if (Clipboard == this) Clipboard = nullptr;
  TClipbrd::Dispose();
}

void TClipboard::NotifierChanged(TRefObject*) { CheckChanged(); }

bool TClipboard::Open() {
  // The backend's clipboard needs no lock: opening cannot fail here.
  if (OpenCount == 0) {
    TPlatformApplication* App = PlatformApplication();
    OwnerWindow = App ? App->Handle() : 0;
    Emptied = false;
  }
  ++OpenCount;
  return true;
}

void TClipboard::Close() {
  if (OpenCount == 0) return;
  if (--OpenCount == 0) OwnerWindow = 0;
}

void TClipboard::Clear() {
  if (!Open()) return;
  if (TWndAPI* API = WndAPI()) API->SetClipboardText(u"");
  Close();
}

void TClipboard::EnsureEmptied() {
  // Clear opens at a nested level here, so its Open does not reset Emptied.
  if (OpenCount > 0 && !Emptied) {
    Clear();
    Emptied = true;
  }
}

void TClipboard::GetText(std::u16string& Text) {
  Text.clear();
  if (!Open()) return;
  if (TWndAPI* API = WndAPI()) API->GetClipboardText(Text);
  Close();
}

uint32_t TClipboard::GetSequenceNumber() {
  TWndAPI* API = WndAPI();
  return API ? API->ClipboardSequenceNumber() : 0;
}

bool TClipboard::IsText(const std::u16string& Text, bool IgnoreCase) {
  std::u16string Held;
  if (!Open()) return false;
  TWndAPI* API = WndAPI();
  const bool Has = API && API->GetClipboardText(Held);
  Close();
  // An empty Text matches whenever the clipboard yields a text.
  if (!Has || Held.size() < Text.size()) return false;
  const std::u16string_view Start = std::u16string_view(Held).substr(0, Text.size());
  return IgnoreCase ? SameTextFolded(Start, Text) : Start == Text;
}

TRef<TImage> TClipboard::GetBitmap() { return nullptr; }

void TClipboard::WriteText(const std::u16string& Text) {
  if (!Open()) return;
  if (TWndAPI* API = WndAPI()) API->SetClipboardText(Text);
  Close();
}

void TClipboard::WriteBitmap(TImage*) {}

void InitializeClipboard() {
  FinalizeClipboard();
  Clipboard = MakeRef<TClipboard>().Detach();
}

void FinalizeClipboard() {
  if (TClipbrd* C = Clipboard) {
    // Cleared before the release, so code run by the release no longer finds the dying object.
    Clipboard = nullptr;
    RefRelease(C);
  }
}
