#pragma once
// Start-up of the media subsystem.

// Installs the subsystem's services (the audio source and conversion chains grow here as
// decoders arrive). Safe to call twice: the second call changes nothing. Call before
// OpenAudioOutput.
void InitializeMedia();
