#pragma once
// Still images that the imaging subsystem does not decode itself (TIFF, WebP), decoded by FFmpeg:
// the file's first frame, in software, handed to the image-loader registry as a bitmap store.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "imaging/ImageLoaders.h"

// The extensions start-up registers the loader for.
inline const std::vector<std::u16string> FFmpegStillExtensions = {u"tif", u"tiff", u"webp"};

// Whether a still of Width x Height in a file of FileBytes is decoded: the image decoders' size
// rule and FramePixelsAllowedFor (media/FFMpegVideo.h). A refusal is logged with its reason.
bool StillSizeAllowed(int64_t Width, int64_t Height, int64_t FileBytes, const std::u16string& FileName);

// Registers LoadFFmpegStill for Extensions (the registry adds the dots). Call after InitFFmpeg
// and before other threads load images: the registry is read without a lock.
void RegisterFFmpegImageLoader(const std::vector<std::u16string>& Extensions);
// The loader: the first frame as "A8R8G8B8" when its pixel format has alpha, else "R8G8B8". Null,
// with the stream back where it was, when FFmpeg is unavailable or cannot decode the data.
TRef<TBitmapStore> LoadFFmpegStill(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                   const TLevelHookFactory& LevelHookFactory);
