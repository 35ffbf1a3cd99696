#pragma once
// Texts of FFmpeg's error codes, for the "ffmpeg: " log lines and the demuxer's ErrorText.
#include <cstdint>
#include <string>

// "<Name>: <text>" (just the text for an empty Name). The text comes from a 174-row table of
// socket codes, FFmpeg's error tags and C error numbers (the first matching row wins); a code
// without a row gives "Error number <Code> occurred".
std::u16string FFmpegErrorText(const std::u16string& Name, int32_t Code);
