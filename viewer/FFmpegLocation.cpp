#include "viewer/FFmpegLocation.h"

#include "foundation/FileUtils.h"
#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "media/FFmpegStart.h"
#include "show/ShowLocator.h"

bool (*StartFFmpegHook)() = &InitFFmpeg;

namespace {

// Set by the first search that started FFmpeg.
bool FFmpegSearchDone = false;
std::u16string FFmpegLabel;

// A packed show's project may name libraries under "ffmpegdlls64" to be written out and
// loaded: code from a show is never loaded, so the section is only reported.
void ReportShowLibraries(TVykShowLocator* Show) {
  if (!Show || !Show->Packed() || !Show->Project()) return;
  TEnterGuard Hold(Show->ProjectLock());
  if (Show->Project()->FindSection(u"ffmpegdlls64"))
    GetLog()->Log(u"Show section \"ffmpegdlls64\" ignored: libraries from a show are not loaded");
}

}  // namespace

bool TryFFmpegFolder(const std::u16string& Folder, std::u16string_view Label) {
  if (!Folder.empty() && !DirExists(Folder)) return false;
  SetFFmpegFolder(Folder);
  if (!StartFFmpegHook || !StartFFmpegHook()) return false;
  DebugOut(u"FFMpeg Inited from : " + std::u16string(Label));
  FFmpegSearchDone = true;
  FFmpegLabel = std::u16string(Label);
  return true;
}

std::u16string UnpackLibAVLite() { return {}; }

void FindFFmpegLibraries(TVykShowLocator* Show) {
  if (FFmpegSearchDone) return;
  ReportShowLibraries(Show);
  TryFFmpegFolder(u"", u"System");
}

bool FFmpegLibrariesFound() { return FFmpegSearchDone; }
const std::u16string& FFmpegFoundLabel() { return FFmpegLabel; }

void ResetFFmpegSearch() {
  FFmpegSearchDone = false;
  FFmpegLabel.clear();
}
