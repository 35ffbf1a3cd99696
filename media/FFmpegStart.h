#pragma once
// Start of FFmpeg: InitFFmpeg loads the libraries once (from FFmpegFolder, by soname when it is
// empty) and installs what depends on them; hardware decoding state, which stays off here.
#include <atomic>
#include <cstdint>
#include <string>

#include "media/FFLoader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

// The libraries InitFFmpeg loads: avutil, swscale, swresample, avcodec and avformat.
constexpr TLibraryMask FFmpegLibraries = 0x1F;

// Folder of the FFmpeg libraries; empty (the default here) loads the system's by soname.
std::u16string FFmpegFolder();
void SetFFmpegFolder(const std::u16string& Folder);

// The largest single allocation FFmpeg may make once started (a picture of the decoders' most
// pixels at 4 bytes each, and some room).
constexpr int64_t MaxFFmpegAllocation = (int64_t{1} << 30) + (int64_t{16} << 20);

// True when the libraries are loaded and bound. The first call loads them; a failure is
// logged once and not retried until FFmpegFolder changes. Safe from any thread.
bool InitFFmpeg();

// Hardware decoding: no device API of this platform is used, so it stays off (decoding runs
// in software) and HWDeviceOK stays false.
extern bool UseHWDecoding;
extern std::atomic<bool> HWDeviceOK;
extern std::atomic<int32_t> HWUsers;
extern AVPixelFormat HWPixelFormat;
// Reports failure: there is no hardware device here.
void InitHWDecoding();
void ReleaseHWDecoding();
// The codec context's get_format callback: the first offered format equal to HWPixelFormat,
// else logged and AV_PIX_FMT_NONE.
AVPixelFormat GetHWFormat(AVCodecContext* Context, const AVPixelFormat* Formats);
// The surface pixel format of a hardware device type; AV_PIX_FMT_NONE for the others.
AVPixelFormat HWPixelFormatOf(AVHWDeviceType Type);
