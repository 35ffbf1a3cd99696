#pragma once
// TClipbrd: the clipboard as the program sees it: text and pictures in and out, and event 1
// ("the content changed", no data) for the handlers subscribed to it. A change is noticed by
// comparing the clipboard's sequence number with the one last seen: 100 ms after the program's
// own writes (a timer), and at once when the system reports a change (a clipboard notifier).
// GUI thread only. The platform's clipboard (Clipboard.h) supplies the data operations.
#include <cstdint>
#include <string>

#include "appframe/Events.h"
#include "appframe/TimerLink.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"

// The event of a change of the clipboard's content.
constexpr int32_t ClipboardChangedEvent = 1;

class TClipbrd : public TEvents {
 public:
  // 16 buckets, the clipboard its own owner; the 100 ms check timer stopped. A descendant
  // sets LastSequence to its current sequence number - 1 once it can answer it.
  TClipbrd();
  // Stops the timer.
  void Dispose() override;

  // Puts Text on the clipboard and asks for a check of the sequence number.
  void SetText(const std::u16string& Text);
  // Nothing (false) for a nil image or one whose bitmap has a side below 1; otherwise puts
  // the picture on the clipboard and asks for a check. True when LastSequence changed meanwhile.
  bool SetBitmap(TImage* Image);
  // The check timer runs until the next tick.
  void RequestCheck();
  // Fires event 1 (true) when the sequence number is not the one last seen, which it becomes.
  bool CheckChanged();
  // The timer's method: a pending check runs, then the timer stops.
  void TimerTick(TTimerEvent* Sender);

  // The clipboard's text, '' when there is none or the clipboard cannot be had.
  virtual void GetText(std::u16string& Text) = 0;
  virtual uint32_t GetSequenceNumber() = 0;
  // True when the clipboard holds a text that begins with Text (compared by code unit, or
  // after case folding with IgnoreCase).
  virtual bool IsText(const std::u16string& Text, bool IgnoreCase) = 0;
  // A picture made from the clipboard's content, nil when it holds none.
  virtual TRef<TImage> GetBitmap() = 0;

  TTimerLink Timer;
  bool CheckPending = false;
  uint32_t LastSequence = 0;

 protected:
  // The data operations behind SetText and SetBitmap.
  virtual void WriteText(const std::u16string& Text) = 0;
  virtual void WriteBitmap(TImage* Image) = 0;
};
