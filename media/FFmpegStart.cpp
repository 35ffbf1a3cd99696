/*
 * Loads the FFmpeg libraries once for the whole process and holds the hardware decoding state,
 * which stays off here. InitFFmpeg works under StartLock and publishes success through Loaded, so
 * later calls return without taking the lock. The alpha lookup, the log route and the allocation
 * cap are in place before Loaded turns true, so a caller that sees success also has them. A folder
 * set after a successful load changes nothing.
 */
#include "media/FFmpegStart.h"

#include <mutex>

#include "foundation/Log.h"
#include "foundation/PathMacros.h"
#include "foundation/TextConv.h"
#include "imaging/PixFmtHasAlpha.h"
#include "media/FFBindings.h"
#include "media/FFLogRoute.h"

bool UseHWDecoding = false;
std::atomic<bool> HWDeviceOK{false};
std::atomic<int32_t> HWUsers{0};
AVPixelFormat HWPixelFormat = AV_PIX_FMT_NONE;

namespace {
namespace ffstart_impl {

// Guards Folder, TriedFolder and Tried, and stays held through a whole load, so a second caller
// waits for the result. It is not recursive: code run during the load must not call FFmpegFolder,
// SetFFmpegFolder or InitFFmpeg.
std::mutex StartLock;
std::u16string Folder;
std::u16string TriedFolder;
bool Tried = false;
std::atomic<bool> Loaded{false};

// Answers from FFmpeg's own pixel-format descriptors once they are bound.
bool FFPixFmtHasAlpha(int32_t Id) {
  // FFmpeg gives null for an id it has no descriptor for, such as -1; that counts as no alpha.
  const AVPixFmtDescriptor* D = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Id));
  return D && (D->flags & AV_PIX_FMT_FLAG_ALPHA);
}

}  // namespace ffstart_impl
}  // namespace

std::u16string FFmpegFolder() {
  std::lock_guard<std::mutex> G(ffstart_impl::StartLock);
  return ffstart_impl::Folder;
}

void SetFFmpegFolder(const std::u16string& Folder) {
  std::lock_guard<std::mutex> G(ffstart_impl::StartLock);
  ffstart_impl::Folder = Folder;
}

bool InitFFmpeg() {
  using namespace ffstart_impl;
  // Pairs with the release store below: a thread that reads true here also sees the bound
  // functions and the hook.
  if (Loaded.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> G(StartLock);
  // Another thread may have finished the load while this one waited for the lock.
  if (Loaded.load(std::memory_order_relaxed)) return true;
  // Only the last folder tried is remembered: after failures in A and then B, setting A again does
  // try it again.
  if (Tried && Folder == TriedFolder) return false;
  TriedFolder = Folder;
  Tried = true;
  bool Ok = false;
  try {
    // An empty folder stays empty (normalising would make it the executable's folder): the
    // loader then loads the system's libraries by soname.
    FFLoader().Folder = Folder.empty() ? std::u16string() : NormalizePathTo(Folder);
    Ok = FFLoader().Load(FFmpegLibraries);
  } catch (const std::exception& E) {
    GetLog()->Log(u"ffmpeg: loading the libraries failed: " + FromUtf8(E.what()));
  }
  if (!Ok) {
    GetLog()->Log(u"ffmpeg: the FFmpeg libraries could not be loaded from " +
                  (Folder.empty() ? std::u16string(u"the system's library path") : Folder) +
                  u"; video, TIFF and WebP images and audio other than MP3 and WAV are unavailable");
    return false;
  }
  PixFmtHasAlphaHook = FFPixFmtHasAlpha;
  RouteFFmpegLog();
  // FFmpeg sizes some buffers by what a file declares (a WAV's "LIST" chunk of 1.5 GB): no one
  // allocation may pass MaxFFmpegAllocation.
  ff::av_max_alloc(static_cast<size_t>(MaxFFmpegAllocation));
  Loaded.store(true, std::memory_order_release);
  if (UseHWDecoding) InitHWDecoding();
  return true;
}

void InitHWDecoding() { HWDeviceOK = false; }

void ReleaseHWDecoding() { HWDeviceOK = false; }

AVPixelFormat GetHWFormat(AVCodecContext*, const AVPixelFormat* Formats) {
  // The list ends with AV_PIX_FMT_NONE, so while HWPixelFormat has that value nothing can match
  // and the call ends in the log line.
  for (const AVPixelFormat* P = Formats; P && *P != AV_PIX_FMT_NONE; ++P)
    if (*P == HWPixelFormat) return *P;
  GetLog()->Log(u"ffmpeg: Failed to get HW surface format.");
  return AV_PIX_FMT_NONE;
}

AVPixelFormat HWPixelFormatOf(AVHWDeviceType Type) {
  switch (Type) {
    case AV_HWDEVICE_TYPE_CUDA: return AV_PIX_FMT_CUDA;
    case AV_HWDEVICE_TYPE_DXVA2: return AV_PIX_FMT_DXVA2_VLD;
    case AV_HWDEVICE_TYPE_VIDEOTOOLBOX: return AV_PIX_FMT_VIDEOTOOLBOX;
    case AV_HWDEVICE_TYPE_D3D11VA: return AV_PIX_FMT_D3D11;
    default: return AV_PIX_FMT_NONE;
  }
}
