#pragma once
// FFmpeg's own messages ("moov atom not found", "Packet corrupt") into the program's log
// instead of the terminal: warnings as "ffmpeg warning:" lines, errors as "ffmpeg error:"
// lines, one line each, at most FFLogLinesPerSource from one FFmpeg object (one file's demuxer
// or decoder), then one line saying that the rest are left out. Informational messages are
// dropped.
#include <cstdint>
#include <string>

// Lines logged from one FFmpeg object before the rest are left out.
constexpr int32_t FFLogLinesPerSource = 20;

// Binds the callback (after the libraries are loaded).
void RouteFFmpegLog();
// What the callback logs for one message of Level from Source (null: none); empty when it logs
// nothing. Counts the line against Source's allowance.
std::u16string FFLogLineFor(const void* Source, int Level, const std::string& Message);
