/*
 * Keeps the process's one current sound device behind a lock and gives devices and buffers their
 * default behaviour.
 */
#include "media/WaveOut.h"

#include <mutex>

namespace {
namespace waveout_impl {

std::mutex CurrentLock;
TWaveOut* Current = nullptr;

}  // namespace waveout_impl
}  // namespace

TAudioFormat TWaveOut::GetFormat() { return StdAudioFormat(44100); }

TWaveOutBuf::TWaveOutBuf(TWaveOut* Owner, const TAudioFormat& Format, int32_t BufferBytes)
    : FOwner(ShareRef(Owner)), FFormat(Format), FBufferBytes(BufferBytes), FBlockAlign(BlockAlignOf(Format)) {}

void TWaveOutBuf::Dispose() {
  OnFill = nullptr;
  FOwner = nullptr;
  TRefObject::Dispose();
}

// With both positions equal, a channel waiting for the fade to be heard goes on at once.
int64_t TWaveOutBuf::FadeOut(int32_t, int64_t& From) {
  From = GetPlayPosition();
  return From;
}

TRef<TWaveOut> GetWaveOut() {
  // The reference is taken under the lock, so a concurrent SetWaveOut cannot release the device in
  // between.
  std::lock_guard<std::mutex> G(waveout_impl::CurrentLock);
  return ShareRef(waveout_impl::Current);
}

void SetWaveOut(TWaveOut* WaveOut) {
  TWaveOut* Old;
  {
    std::lock_guard<std::mutex> G(waveout_impl::CurrentLock);
    Old = waveout_impl::Current;
    if (Old == WaveOut) {
      // Installing the current device again changes nothing; the extra reference goes.
      if (WaveOut) WaveOut->Free();
      return;
    }
    waveout_impl::Current = WaveOut;
  }
  // Released outside the lock, so a device's teardown never runs while CurrentLock is held.
  if (Old) Old->Free();
}
