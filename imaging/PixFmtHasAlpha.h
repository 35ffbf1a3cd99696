#pragma once
// Whether an FFmpeg pixel format carries alpha, for choosing between 32-bit and 24-bit
// bitmaps when decoded media frames are copied out. Identifiers are those of the FFmpeg the
// program binds at run time (libavutil 57). Until the media subsystem has bound FFmpeg, a
// table built from the installed headers' named formats answers; once it has, it installs a
// hook that asks FFmpeg's own pixel-format descriptors (their alpha flag).
#include <cstdint>

// True for the formats with an alpha channel; no side effect, any Id allowed.
bool PixFmtHasAlpha(int32_t Id);

// The built-in answer: the formats whose descriptor carries the alpha flag in libavutil 57.
bool PixFmtHasAlphaTable(int32_t Id);

// Installed by the media subsystem after it bound FFmpeg (nil: the table answers).
using TPixFmtHasAlphaFunc = bool (*)(int32_t Id);
extern TPixFmtHasAlphaFunc PixFmtHasAlphaHook;
