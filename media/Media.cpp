#include "media/Media.h"

#include <mutex>

#include "media/AudioPlayer.h"
#include "media/FFMpegAudioSource.h"
#include "media/Mpg123AudioSource.h"
#include "media/FFmpegVideoSource.h"
#include "media/GifVideoSource.h"

namespace {
namespace media_impl {
std::once_flag Installed;
// The process's music player: the audio player at the device's own rate.
TRef<TMusicPlayer> NewAudioPlayer() { return MakeRef<TAudioPlayer>(0); }
}  // namespace media_impl
}  // namespace

void InitializeMedia() {
  std::call_once(media_impl::Installed, [] {
    // The decoders' source and converter hooks come here, in order.
    CreateMusicPlayerHook = media_impl::NewAudioPlayer;
    // Sound files: a request reaches MP3 (libmpg123), then FFmpeg, then the WAV reader;
    // conversions go through swresample.
    InstallFFmpegAudioHooks();
    InitializeMpg123();
    InstallMp3AudioHook();
    // Video: the FFmpeg frame source, then the GIF source in front of it.
    CreateFrameSourceHook = CreateFFmpegFrameSource;
    InstallGifFrameSource();
  });
}
