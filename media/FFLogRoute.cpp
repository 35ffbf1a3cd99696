#include "media/FFLogRoute.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "media/FFBindings.h"

namespace {
namespace fflogroute_impl {

std::mutex CountLock;
// Lines logged per FFmpeg object. Objects are freed and their addresses used again, so the
// table is emptied when it grows large: a source then starts a new allowance.
std::unordered_map<const void*, int32_t> Counts;
constexpr size_t MaxTrackedSources = 256;

void Callback(void* Source, int Level, const char* Format, va_list Args) {
  if (Level > AV_LOG_WARNING || !Format) return;
  try {
    char Buf[1024];
    int Prefix = 1;
    va_list Copy;
    va_copy(Copy, Args);
    ff::av_log_format_line2(Source, Level, Format, Copy, Buf, sizeof Buf, &Prefix);
    va_end(Copy);
    const std::u16string Line = FFLogLineFor(Source, Level, Buf);
    if (!Line.empty()) GetLog()->Log(Line);
  } catch (...) {
    // A log that fails must not unwind through FFmpeg's C frames.
  }
}

}  // namespace fflogroute_impl
}  // namespace

std::u16string FFLogLineFor(const void* Source, int Level, const std::string& Message) {
  using namespace fflogroute_impl;
  if (Level > AV_LOG_WARNING) return {};
  std::string Text = Message;
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  if (Text.empty()) return {};
  int32_t N;
  {
    std::lock_guard<std::mutex> G(CountLock);
    if (Counts.size() >= MaxTrackedSources && !Counts.count(Source)) Counts.clear();
    N = ++Counts[Source];
  }
  if (N > FFLogLinesPerSource + 1) return {};
  const std::u16string Kind = Level <= AV_LOG_ERROR ? u"ffmpeg error: " : u"ffmpeg warning: ";
  if (N == FFLogLinesPerSource + 1) return Kind + u"further messages of this file are left out";
  return Kind + FromUtf8(Text);
}

void RouteFFmpegLog() {
  if (ff::av_log_set_callback && ff::av_log_format_line2) ff::av_log_set_callback(fflogroute_impl::Callback);
}
