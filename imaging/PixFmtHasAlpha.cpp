/*
 * Tells whether a pixel format identifier has alpha, through the installed hook if there is one
 * and otherwise by searching a fixed list. The list holds enum values compiled in from the
 * libavutil header, so the table recognises an Id only as that header numbers it. The hook pointer
 * is the one piece of state that can change, and it decides which of the two answers.
 */
#include "imaging/PixFmtHasAlpha.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavutil/pixfmt.h>
}

// Read afresh on each call, so setting it back to null returns to the table.
TPixFmtHasAlphaFunc PixFmtHasAlphaHook = nullptr;

namespace {

// The formats of libavutil 57 whose descriptors carry AV_PIX_FMT_FLAG_ALPHA, by name: the
// numbers differ between FFmpeg versions, the names do not.
constexpr auto AlphaFormats = std::to_array<AVPixelFormat>({
    AV_PIX_FMT_PAL8,
    AV_PIX_FMT_ARGB,         AV_PIX_FMT_RGBA,         AV_PIX_FMT_ABGR,         AV_PIX_FMT_BGRA,
    AV_PIX_FMT_YUVA420P,     AV_PIX_FMT_YA8,          AV_PIX_FMT_YUVA422P,     AV_PIX_FMT_YUVA444P,
    AV_PIX_FMT_YUVA420P9BE,  AV_PIX_FMT_YUVA420P9LE,  AV_PIX_FMT_YUVA422P9BE,  AV_PIX_FMT_YUVA422P9LE,
    AV_PIX_FMT_YUVA444P9BE,  AV_PIX_FMT_YUVA444P9LE,  AV_PIX_FMT_YUVA420P10BE, AV_PIX_FMT_YUVA420P10LE,
    AV_PIX_FMT_YUVA422P10BE, AV_PIX_FMT_YUVA422P10LE, AV_PIX_FMT_YUVA444P10BE, AV_PIX_FMT_YUVA444P10LE,
    AV_PIX_FMT_YUVA420P16BE, AV_PIX_FMT_YUVA420P16LE, AV_PIX_FMT_YUVA422P16BE, AV_PIX_FMT_YUVA422P16LE,
    AV_PIX_FMT_YUVA444P16BE, AV_PIX_FMT_YUVA444P16LE, AV_PIX_FMT_RGBA64BE,     AV_PIX_FMT_RGBA64LE,
    AV_PIX_FMT_BGRA64BE,     AV_PIX_FMT_BGRA64LE,     AV_PIX_FMT_YA16BE,       AV_PIX_FMT_YA16LE,
    AV_PIX_FMT_GBRAP,        AV_PIX_FMT_GBRAP16BE,    AV_PIX_FMT_GBRAP16LE,    AV_PIX_FMT_AYUV64LE,
    AV_PIX_FMT_AYUV64BE,     AV_PIX_FMT_GBRAP12BE,    AV_PIX_FMT_GBRAP12LE,    AV_PIX_FMT_GBRAP10BE,
    AV_PIX_FMT_GBRAP10LE,    AV_PIX_FMT_GBRAPF32BE,   AV_PIX_FMT_GBRAPF32LE,   AV_PIX_FMT_YUVA422P12BE,
    AV_PIX_FMT_YUVA422P12LE, AV_PIX_FMT_YUVA444P12BE, AV_PIX_FMT_YUVA444P12LE,
});

}  // namespace

bool PixFmtHasAlphaTable(int32_t Id) {
  // A plain search, so an Id that names no format, such as AV_PIX_FMT_NONE (-1), simply gives
  // false.
  return std::any_of(AlphaFormats.begin(), AlphaFormats.end(), [Id](AVPixelFormat F) { return F == Id; });
}

bool PixFmtHasAlpha(int32_t Id) { return PixFmtHasAlphaHook ? PixFmtHasAlphaHook(Id) : PixFmtHasAlphaTable(Id); }
