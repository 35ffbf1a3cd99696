/*
 * Guards the file opener shared by the threads that open channels: calling and replacing it take
 * the same lock.
 */
#include "media/MusicPlayer.h"

#include <utility>

void TMusicPlayer::SetOnOpenStream(TOpenStreamEvent Opener) {
  TOpenStreamEvent Old;
  {
    std::lock_guard<std::recursive_mutex> G(FOpenLock);
    Old = std::exchange(FOnOpenStream, std::move(Opener));
  }
  // What the old opener holds goes outside the lock.
}

bool TMusicPlayer::HasOnOpenStream() {
  std::lock_guard<std::recursive_mutex> G(FOpenLock);
  return static_cast<bool>(FOnOpenStream);
}

bool TMusicPlayer::CallOnOpenStream(const std::u16string& FileName, TRef<TStream>& Stream) {
  // Held through the opener's whole run, which makes SetOnOpenStream wait for it.
  std::lock_guard<std::recursive_mutex> G(FOpenLock);
  if (!FOnOpenStream) return false;
  Stream = FOnOpenStream(FileName);
  return true;
}
