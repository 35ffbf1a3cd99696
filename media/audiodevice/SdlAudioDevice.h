#pragma once
// The SDL2 audio device. This header names no SDL type.
#include <string>

#include "media/audiodevice/AudioDevice.h"

// Starts SDL's audio subsystem and opens the default output device for signed 16-bit frames
// of Spec (SDL converts for the hardware; the callback's period is Spec.PeriodFrames). The
// device starts paused. Nil, with SDL's reason in Error, when no driver or device can be used.
TAudioDevice* OpenSdlAudioDevice(const TAudioDeviceSpec& Spec, TAudioMixProc Mix, void* User, std::u16string& Error);
