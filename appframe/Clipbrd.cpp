/*
 * Detects content changes by sequence number and tells subscribers. Writes only start the timer;
 * its tick calls CheckChanged, which fires the event.
 */
#include "appframe/Clipbrd.h"

TClipbrd::TClipbrd() : TEvents(this, 16) {
  Timer.Interval = 100;
  Timer.Method = MakeMethod<&TClipbrd::TimerTick>(this);
}

void TClipbrd::Dispose() {
  TimerLinkRelease(Timer);
  TEvents::Dispose();
}

void TClipbrd::SetText(const std::u16string& Text) {
  WriteText(Text);
  RequestCheck();
}

bool TClipbrd::SetBitmap(TImage* Image) {
  if (!Image) return false;
  TBitmap* Bitmap = Image->GetBitmap();
  if (!Bitmap || Bitmap->Width() < 1 || Bitmap->Height() < 1) return false;
  const uint32_t Before = LastSequence;
  WriteBitmap(Image);
  RequestCheck();
  // RequestCheck does not compare numbers itself, so this is true only if a CheckChanged ran
  // during the write.
  return LastSequence != Before;
}

void TClipbrd::RequestCheck() {
  CheckPending = true;
  TimerLinkSetEnabled(Timer, true);
}

bool TClipbrd::CheckChanged() {
  const uint32_t Sequence = GetSequenceNumber();
  if (Sequence == LastSequence) return false;
  // Stored before firing, so a handler that calls CheckChanged does not report the same change
  // again.
  LastSequence = Sequence;
  Fire(ClipboardChangedEvent, nullptr);
  return true;
}

void TClipbrd::TimerTick(TTimerEvent*) {
  if (CheckPending) {
    CheckPending = false;
    CheckChanged();
  }
  TimerLinkSetEnabled(Timer, false);
}
