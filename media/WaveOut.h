#pragma once
// The sound device and its looping buffers, as output channels see them. TWaveOut: the device;
// TWaveOutBuf: one looping buffer the device plays. One device is current for the process.
#include <cstdint>
#include <functional>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/AudioFormat.h"

class TWaveOutBuf;

// The sound device.
class TWaveOut : public TRefObject {
 public:
  // The device format: {44100 Hz, 16 bits, signed, 2 channels, mask 3} unless a device says
  // otherwise.
  virtual TAudioFormat GetFormat();
  // A looping buffer of Bytes bytes of Format, or nil when the device refuses it.
  virtual TRef<TWaveOutBuf> CreateBuffer(const TAudioFormat& Format, int32_t Bytes) = 0;
  // True while the device stands paused because no sound plays (no buffer, or only silent
  // ones): the positions of silent buffers then stand still. This device never pauses.
  virtual bool Paused() { return false; }
};

// Asked for exactly Count bytes at Data; returns the number supplied.
using TWaveOutFill = std::function<int32_t(uint8_t* Data, int32_t DataHigh, int32_t Count)>;

// One looping device buffer. Used by one thread at a time (its channel's worker).
class TWaveOutBuf : public TRefObject {
 public:
  TWaveOutBuf(TWaveOut* Owner, const TAudioFormat& Format, int32_t BufferBytes);
  void Dispose() override;

  TWaveOut* Owner() const { return FOwner.Get(); }
  const TAudioFormat& Format() const { return FFormat; }
  int32_t BufferBytes() const { return FBufferBytes; }
  int32_t BlockAlign() const { return FBlockAlign; }
  TWaveOutFill OnFill;
  // The buffer plays nothing but silence (the audio clock's): playing, it keeps no device from
  // pausing. Set before the first Play.
  bool Silent = false;

  // Volume from 0 to 1.
  virtual float GetVolume() = 0;
  virtual void SetVolume(float V) = 0;
  // Writes as much new data (from OnFill) as the buffer has room for; false without OnFill or
  // when nothing could be written.
  virtual bool PushData() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Bytes played since the buffer was made.
  virtual int64_t GetPlayPosition() = 0;
  // Fades the queued sound out over Ms; returns the play position at which the fade has been
  // heard, and gives in From the position of the first faded byte (what the device had played
  // before it). The base does no fade: both are GetPlayPosition.
  virtual int64_t FadeOut(int32_t Ms, int64_t& From);

 protected:
  TRef<TWaveOut> FOwner;
  TAudioFormat FFormat;
  int32_t FBufferBytes = 0;
  int32_t FBlockAlign = 0;
};

// The current device, with a reference for the caller; nil when there is no sound device.
TRef<TWaveOut> GetWaveOut();
// Replaces the current device (taking the caller's reference; nil: no device) and releases
// the previous one.
void SetWaveOut(TWaveOut* WaveOut);
