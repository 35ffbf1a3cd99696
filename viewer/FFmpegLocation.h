#pragma once
// Finding the FFmpeg libraries once per process, at the first show. Here the libraries are the
// system's, loaded by soname (the loader's folder stays empty), so the search is one attempt
// labelled "System". Libraries a packed show carries are never loaded.
#include <string>
#include <string_view>

class TVykShowLocator;

// Runs the search unless an earlier one succeeded; a failed search runs again at the next
// show. Show (may be nil) is the show being opened: its "ffmpegdlls64" section is ignored
// with one log line.
void FindFFmpegLibraries(TVykShowLocator* Show);
// Folder (empty: the system's libraries; else an existing folder) becomes the loader's folder
// and FFmpeg is started; on success "FFMpeg Inited from : <Label>" goes to the debugger output
// and the search is done. Whether FFmpeg started.
bool TryFFmpegFolder(const std::u16string& Folder, std::u16string_view Label);
// The folder of the libraries the executable carries: none here, so always empty.
std::u16string UnpackLibAVLite();
// Whether a search succeeded, and the label of the place it found the libraries.
bool FFmpegLibrariesFound();
const std::u16string& FFmpegFoundLabel();

// The start of FFmpeg the search calls (InitFFmpeg); tests put their own in.
extern bool (*StartFFmpegHook)();
// Forgets an earlier search (tests).
void ResetFFmpegSearch();
