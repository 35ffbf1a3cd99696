#pragma once
// TClipboard: the clipboard of this platform, over the window backend's text clipboard
// (appframe/wnd/WndAPI.h). It holds text only: pictures are neither put on it nor read from it.
// Opening nests: the clipboard is taken at the outermost Open and given back at the matching
// Close. Its notifier turns the system's change reports into CheckChanged. The one clipboard of
// the process lives from InitializeClipboard to FinalizeClipboard.
#include "appframe/ClipbrdNotifier.h"
#include "appframe/Clipbrd.h"

class TClipboard : public TClipbrd {
 public:
  // LastSequence = the backend's sequence number - 1; a notifier calling CheckChanged.
  TClipboard();
  // Releases the notifier; Clipboard is cleared when it is this object.
  void Dispose() override;

  // At the outermost level takes the clipboard for the application window; true once open.
  virtual bool Open();
  // Gives the clipboard back when the outermost Open is closed; nothing when not open.
  virtual void Close();
  // Empties the clipboard.
  virtual void Clear();
  // Empties the clipboard once per opening, while it is open.
  void EnsureEmptied();

  void GetText(std::u16string& Text) override;
  uint32_t GetSequenceNumber() override;
  bool IsText(const std::u16string& Text, bool IgnoreCase) override;
  // Nil: the clipboard holds no pictures here.
  TRef<TImage> GetBitmap() override;

  int32_t OpenCount = 0;
  TWindowHandle OwnerWindow = 0;
  bool Emptied = false;
  TRef<TClipbrdNotifier> Notifier;

 protected:
  void WriteText(const std::u16string& Text) override;
  // Nothing: the clipboard holds no pictures here.
  void WriteBitmap(TImage* Image) override;

 private:
  void NotifierChanged(TRefObject* Sender);
};

// The clipboard of the process; nil outside InitializeClipboard .. FinalizeClipboard.
extern TClipbrd* Clipboard;
// Frees an existing clipboard and makes a new TClipboard (the window backend must be installed).
void InitializeClipboard();
void FinalizeClipboard();
