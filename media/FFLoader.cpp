#include "media/FFLoader.h"

#include <mutex>
#include <vector>

#include "foundation/Log.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"
#include "media/FFBindings.h"

// Floating point: Linux x86-64 starts every thread with all six floating-point exceptions
// masked, which is the state FFmpeg's code and the expression evaluator expect. Nothing is set
// here, and feenableexcept must never be called.

namespace {
namespace ffloader_impl {

// One bound name: the pointer variable it fills.
struct TBinding {
  const char* Name;
  void** Slot;
};

#define VYK_FF_BIND(Name) TBinding{#Name, reinterpret_cast<void**>(&ff::Name)}

const TBinding AvUtilBindings[] = {
    VYK_FF_BIND(avutil_version),      VYK_FF_BIND(av_malloc),           VYK_FF_BIND(av_free),
    VYK_FF_BIND(av_strerror),         VYK_FF_BIND(av_dict_get),         VYK_FF_BIND(av_rescale_q),
    VYK_FF_BIND(av_pix_fmt_desc_get), VYK_FF_BIND(av_image_get_buffer_size), VYK_FF_BIND(av_image_fill_arrays),
    VYK_FF_BIND(av_rescale), VYK_FF_BIND(av_log_set_callback), VYK_FF_BIND(av_log_format_line2),
    VYK_FF_BIND(av_dict_set), VYK_FF_BIND(av_dict_free), VYK_FF_BIND(av_max_alloc),
    // the audio decoder's
    VYK_FF_BIND(av_frame_alloc), VYK_FF_BIND(av_frame_free), VYK_FF_BIND(av_frame_unref),
    VYK_FF_BIND(av_frame_move_ref), VYK_FF_BIND(av_realloc), VYK_FF_BIND(av_fast_malloc),
    VYK_FF_BIND(av_freep), VYK_FF_BIND(av_get_bytes_per_sample), VYK_FF_BIND(av_samples_get_buffer_size),
    VYK_FF_BIND(av_channel_layout_default), VYK_FF_BIND(av_channel_layout_from_mask),
    VYK_FF_BIND(av_channel_layout_copy), VYK_FF_BIND(av_channel_layout_compare),
    VYK_FF_BIND(av_channel_layout_check), VYK_FF_BIND(av_channel_layout_uninit),
    // video decoding
    VYK_FF_BIND(av_reduce), VYK_FF_BIND(av_display_rotation_get),
};
const TBinding SwScaleBindings[] = {
    VYK_FF_BIND(swscale_version), VYK_FF_BIND(sws_getCachedContext), VYK_FF_BIND(sws_scale),
    VYK_FF_BIND(sws_freeContext),
};
const TBinding SwResampleBindings[] = {
    VYK_FF_BIND(swresample_version), VYK_FF_BIND(swr_alloc_set_opts2), VYK_FF_BIND(swr_init),
    VYK_FF_BIND(swr_free),           VYK_FF_BIND(swr_convert),
};
const TBinding AvCodecBindings[] = {
    VYK_FF_BIND(avcodec_version),     VYK_FF_BIND(av_packet_alloc),       VYK_FF_BIND(av_packet_free),
    VYK_FF_BIND(av_packet_unref),     VYK_FF_BIND(avcodec_send_packet),   VYK_FF_BIND(avcodec_flush_buffers),
    VYK_FF_BIND(avcodec_find_decoder),
    // a decoder's own codec context (audio and video)
    VYK_FF_BIND(avcodec_alloc_context3), VYK_FF_BIND(avcodec_parameters_to_context), VYK_FF_BIND(avcodec_open2),
    VYK_FF_BIND(avcodec_receive_frame), VYK_FF_BIND(avcodec_free_context),
};
const TBinding AvFormatBindings[] = {
    VYK_FF_BIND(avformat_version),          VYK_FF_BIND(avformat_alloc_context), VYK_FF_BIND(avio_alloc_context),
    VYK_FF_BIND(avio_context_free),         VYK_FF_BIND(avio_feof),              VYK_FF_BIND(avformat_open_input),
    VYK_FF_BIND(avformat_find_stream_info), VYK_FF_BIND(avformat_close_input),   VYK_FF_BIND(av_read_frame),
    VYK_FF_BIND(av_seek_frame),
    // video decoding
    VYK_FF_BIND(av_stream_get_side_data), VYK_FF_BIND(avformat_index_get_entry_from_timestamp),
};

#undef VYK_FF_BIND

void Unbind(const TBinding* Table, size_t Count) {
  for (size_t I = 0; I < Count; ++I) *Table[I].Slot = nullptr;
}

// Binds every name of Table from Lib; a missing one is logged, the table unbound and false.
template <size_t N>
bool BindTable(const TLib& Lib, const TBinding (&Table)[N]) {
  for (const TBinding& B : Table) {
    void* P = Lib.GetProc(B.Name);
    if (!P) {
      GetLog()->Log(u"Load function " + FromUtf8(B.Name) + u" error");
      Unbind(Table, N);
      return false;
    }
    *B.Slot = P;
  }
  return true;
}

// The library's own major version (its version function, bound first) against the headers'.
template <size_t N>
bool CheckMajor(const std::u16string& FileName, unsigned (*Version)(), int32_t HeaderMajor,
                const TBinding (&Table)[N]) {
  const int32_t Major = static_cast<int32_t>(Version() >> 16);
  if (Major == HeaderMajor) return true;
  GetLog()->Log(u"ffmpeg: " + FileName + u" has major version " + FromUtf8(std::to_string(Major)) +
                u", the program needs " + FromUtf8(std::to_string(HeaderMajor)));
  Unbind(Table, N);
  return false;
}

bool BindAvUtil(const std::u16string& FileName, const TLib& Lib) {
  return BindTable(Lib, AvUtilBindings) &&
         CheckMajor(FileName, ff::avutil_version, LIBAVUTIL_VERSION_MAJOR, AvUtilBindings);
}
bool BindSwScale(const std::u16string& FileName, const TLib& Lib) {
  return BindTable(Lib, SwScaleBindings) &&
         CheckMajor(FileName, ff::swscale_version, LIBSWSCALE_VERSION_MAJOR, SwScaleBindings);
}
bool BindSwResample(const std::u16string& FileName, const TLib& Lib) {
  return BindTable(Lib, SwResampleBindings) &&
         CheckMajor(FileName, ff::swresample_version, LIBSWRESAMPLE_VERSION_MAJOR, SwResampleBindings);
}
bool BindAvCodec(const std::u16string& FileName, const TLib& Lib) {
  return BindTable(Lib, AvCodecBindings) &&
         CheckMajor(FileName, ff::avcodec_version, LIBAVCODEC_VERSION_MAJOR, AvCodecBindings);
}
bool BindAvFormat(const std::u16string& FileName, const TLib& Lib) {
  return BindTable(Lib, AvFormatBindings) &&
         CheckMajor(FileName, ff::avformat_version, LIBAVFORMAT_VERSION_MAJOR, AvFormatBindings);
}

// Every library ever loaded stays loaded: the bound pointers must stay valid until the
// process ends. Reachable from here, so never counted as leaked.
std::mutex KeptLock;
std::vector<TRef<TLib>>& KeptLibraries() {
  static auto* Kept = new std::vector<TRef<TLib>>;
  return *Kept;
}

// Debian 12's majors of the libraries whose headers are not installed (never loaded).
constexpr int32_t AvFilterMajor = 8;
constexpr int32_t PostProcMajor = 56;
constexpr int32_t AvDeviceMajor = 59;

}  // namespace ffloader_impl
}  // namespace

TFFLoader::TFFLoader() {
  using namespace ffloader_impl;
  auto Set = [this](TLibrary L, const char16_t* Base, int32_t Major, TBindProc Bind) {
    TLibInfo& I = Libraries[static_cast<size_t>(L)];
    I.BaseName = Base;
    I.MajorVersion = Major;
    I.BindProc = Bind;
  };
  Set(TLibrary::avUtil, u"avutil", LIBAVUTIL_VERSION_MAJOR, BindAvUtil);
  Set(TLibrary::swScale, u"swscale", LIBSWSCALE_VERSION_MAJOR, BindSwScale);
  Set(TLibrary::swResample, u"swresample", LIBSWRESAMPLE_VERSION_MAJOR, BindSwResample);
  Set(TLibrary::avCodec, u"avcodec", LIBAVCODEC_VERSION_MAJOR, BindAvCodec);
  Set(TLibrary::avFormat, u"avformat", LIBAVFORMAT_VERSION_MAJOR, BindAvFormat);
  Set(TLibrary::avFilter, u"avfilter", AvFilterMajor, nullptr);
  Libraries[static_cast<size_t>(TLibrary::avFilter)].ExtraName = u"postproc";
  Libraries[static_cast<size_t>(TLibrary::avFilter)].ExtraVersion = PostProcMajor;
  Set(TLibrary::avDevice, u"avdevice", AvDeviceMajor, nullptr);
}

TRef<TLib> TFFLoader::LoadLib(const std::u16string& Path) {
  using namespace ffloader_impl;
  auto L = MakeRef<TLib>(Path, false);
  if (!L->Handle()) return nullptr;
  std::lock_guard<std::mutex> G(KeptLock);
  KeptLibraries().push_back(L);
  return L;
}

bool TFFLoader::Load(TLibraryMask Mask) {
  for (int32_t I = 0; I < LibraryCount; ++I) {
    TLibInfo& Info = Libraries[static_cast<size_t>(I)];
    if (!(Mask & (1u << I)) || Info.Module) continue;
    const std::u16string Name = LibFileName(Info.BaseName, Info.MajorVersion);
    if (Name.empty()) continue;
    auto PathOf = [this](const std::u16string& N) { return Folder.empty() ? N : JoinPath(Folder, N); };
    if (!Info.ExtraName.empty()) LoadLib(PathOf(LibFileName(Info.ExtraName, Info.ExtraVersion)));
    const std::u16string Path = PathOf(Name);
    TRef<TLib> Lib = LoadLib(Path);
    if (!Lib) return false;
    // A library that does not bind is not recorded as loaded, so a later Load tries it again
    // rather than reporting success over unbound functions.
    if (Info.BindProc && !Info.BindProc(Path, *Lib)) return false;
    Info.Module = std::move(Lib);
  }
  return true;
}

std::u16string LibFileName(const std::u16string& BaseName, int32_t Version) {
  if (BaseName.empty()) return {};
  return u"lib" + BaseName + u".so." + FromUtf8(std::to_string(Version));
}

TFFLoader& FFLoader() {
  static TFFLoader* Loader = new TFFLoader;
  return *Loader;
}
