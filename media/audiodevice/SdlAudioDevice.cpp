#include "media/audiodevice/SdlAudioDevice.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "foundation/TextConv.h"
#include "media/audiodevice/AlsaErrorsHeld.h"

namespace {
namespace sdlaudiodevice_impl {

class TSdlAudioDevice : public TAudioDevice {
 public:
  TSdlAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User) : FMix(Mix), FUser(User) {
    FSpec = Spec;
  }

  // Opens the device; false with SDL's reason in Error.
  bool Open(std::u16string& Error) {
    SDL_AudioSpec Want{};
    Want.freq = FSpec.SampleRate;
    Want.format = AUDIO_S16SYS;
    Want.channels = static_cast<Uint8>(FSpec.Channels);
    Want.samples = static_cast<Uint16>(FSpec.PeriodFrames);
    Want.callback = &TSdlAudioDevice::Callback;
    Want.userdata = this;
    SDL_AudioSpec Have{};
    // No changes allowed: SDL converts between this format and the hardware's.
    FId = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if (FId == 0) {
      Error = FromUtf8(SDL_GetError());
      return false;
    }
    FSpec.PeriodFrames = Have.samples;
    // The driver, and the default output as the driver names it (SDL opened that one).
    FName = FromUtf8(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
    char* Device = nullptr;
    SDL_AudioSpec DeviceSpec{};
    if (SDL_GetDefaultAudioInfo(&Device, &DeviceSpec, 0) == 0 && Device) {
      FName += u", " + FromUtf8(Device);
      SDL_free(Device);
    }
    return true;
  }

  void Dispose() override {
    Close();
    TAudioDevice::Dispose();
  }

  void Pause(bool Paused) override {
    if (FId) SDL_PauseAudioDevice(FId, Paused ? 1 : 0);
  }
  TAudioDeviceStatus Status() override {
    if (!FId) return TAudioDeviceStatus::Stopped;
    switch (SDL_GetAudioDeviceStatus(FId)) {
      case SDL_AUDIO_PLAYING:
        return TAudioDeviceStatus::Playing;
      case SDL_AUDIO_PAUSED:
        return TAudioDeviceStatus::Paused;
      default:
        return TAudioDeviceStatus::Stopped;
    }
  }
  void Close() override {
    if (!FId) return;
    // Waits for the callback to return; it is not called again.
    SDL_CloseAudioDevice(FId);
    FId = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool RealTime() const override { return true; }
  // SDL tells no latency for a callback device: the period just mixed waits behind the one
  // the hardware started when it asked for it.
  int32_t HeldFrames() const override { return 2 * FSpec.PeriodFrames; }
  std::u16string Name() const override { return FName; }

 private:
  static void SDLCALL Callback(void* User, Uint8* Stream, int Len) {
    auto* Self = static_cast<TSdlAudioDevice*>(User);
    const int32_t Frames = Len / static_cast<int32_t>(sizeof(int16_t) * Self->FSpec.Channels);
    Self->FMix(Self->FUser, reinterpret_cast<int16_t*>(Stream), Frames);
  }

  TAudioMixProc FMix;
  void* FUser;
  SDL_AudioDeviceID FId = 0;
  std::u16string FName;
};

}  // namespace sdlaudiodevice_impl
}  // namespace

TAudioDevice* OpenSdlAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User, std::u16string& Error) {
  // Signals are the program's business (as the window backend sets), also when audio starts
  // without it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL asks PulseAudio (and PipeWire's PulseAudio service) to queue one period for its stream
  // and refills it only once that has nearly run out: on a busy machine a refill that comes a
  // little late leaves the server without sound. The client library's own setting of the
  // stream's latency keeps LatencyMs queued, refilled a period at a time (a user's own setting
  // of it stays).
  if (Spec.LatencyMs > 0) setenv("PULSE_LATENCY_MSEC", std::to_string(Spec.LatencyMs).c_str(), 0);
  // Sound servers list the stream under the program's name.
  if (!Spec.AppName.empty()) SDL_SetHint(SDL_HINT_APP_NAME, ToUtf8(Spec.AppName).c_str());
  // Drivers are tried in turn (sound servers, then the cards): the ones that find nothing
  // write nothing to standard error.
  const TAlsaErrorsHeld Quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Error = FromUtf8(SDL_GetError());
    return nullptr;
  }
  auto* Device = new sdlaudiodevice_impl::TSdlAudioDevice(Spec, Mix, User);
  if (!Device->Open(Error)) {
    Device->Free();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return Device;
}
