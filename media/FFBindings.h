#pragma once
// The FFmpeg functions the program calls: one pointer each, named after the function and typed
// from the installed headers. FFmpeg is not linked; TFFLoader (media/FFLoader.h) fills these
// pointers from the libraries it loads, and every FFmpeg call of the program goes through them
// (so a test can replace one to drive a failure path). Empty until the library is bound.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ff {

// libavutil
inline decltype(&::avutil_version) avutil_version = nullptr;
inline decltype(&::av_malloc) av_malloc = nullptr;
inline decltype(&::av_max_alloc) av_max_alloc = nullptr;
inline decltype(&::av_free) av_free = nullptr;
inline decltype(&::av_strerror) av_strerror = nullptr;
inline decltype(&::av_dict_get) av_dict_get = nullptr;
inline decltype(&::av_dict_set) av_dict_set = nullptr;
inline decltype(&::av_dict_free) av_dict_free = nullptr;
inline decltype(&::av_rescale_q) av_rescale_q = nullptr;
inline decltype(&::av_rescale) av_rescale = nullptr;
// libavutil: FFmpeg's own messages, routed into the program's log
inline decltype(&::av_log_set_callback) av_log_set_callback = nullptr;
inline decltype(&::av_log_format_line2) av_log_format_line2 = nullptr;
inline decltype(&::av_pix_fmt_desc_get) av_pix_fmt_desc_get = nullptr;
inline decltype(&::av_image_get_buffer_size) av_image_get_buffer_size = nullptr;
inline decltype(&::av_image_fill_arrays) av_image_fill_arrays = nullptr;
// libavutil: frames (both decoders), buffers, samples and channel layouts (the audio decoder)
inline decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
inline decltype(&::av_frame_free) av_frame_free = nullptr;
inline decltype(&::av_frame_unref) av_frame_unref = nullptr;
inline decltype(&::av_frame_move_ref) av_frame_move_ref = nullptr;
inline decltype(&::av_realloc) av_realloc = nullptr;
inline decltype(&::av_fast_malloc) av_fast_malloc = nullptr;
inline decltype(&::av_freep) av_freep = nullptr;
inline decltype(&::av_get_bytes_per_sample) av_get_bytes_per_sample = nullptr;
inline decltype(&::av_samples_get_buffer_size) av_samples_get_buffer_size = nullptr;
inline decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
inline decltype(&::av_channel_layout_from_mask) av_channel_layout_from_mask = nullptr;
inline decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
inline decltype(&::av_channel_layout_compare) av_channel_layout_compare = nullptr;
inline decltype(&::av_channel_layout_check) av_channel_layout_check = nullptr;
inline decltype(&::av_channel_layout_uninit) av_channel_layout_uninit = nullptr;
// libavutil: video decoding
inline decltype(&::av_reduce) av_reduce = nullptr;
inline decltype(&::av_display_rotation_get) av_display_rotation_get = nullptr;

// libswscale
inline decltype(&::swscale_version) swscale_version = nullptr;
inline decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
inline decltype(&::sws_scale) sws_scale = nullptr;
inline decltype(&::sws_freeContext) sws_freeContext = nullptr;

// libswresample
inline decltype(&::swresample_version) swresample_version = nullptr;
inline decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
inline decltype(&::swr_init) swr_init = nullptr;
inline decltype(&::swr_free) swr_free = nullptr;
inline decltype(&::swr_convert) swr_convert = nullptr;

// libavcodec
inline decltype(&::avcodec_version) avcodec_version = nullptr;
inline decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
inline decltype(&::av_packet_free) av_packet_free = nullptr;
inline decltype(&::av_packet_unref) av_packet_unref = nullptr;
inline decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
inline decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
inline decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
// libavcodec: a decoder's own codec context (the audio and video decoders')
inline decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
inline decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
inline decltype(&::avcodec_open2) avcodec_open2 = nullptr;
inline decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
inline decltype(&::avcodec_free_context) avcodec_free_context = nullptr;

// libavformat
inline decltype(&::avformat_version) avformat_version = nullptr;
inline decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
inline decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
inline decltype(&::avio_context_free) avio_context_free = nullptr;
inline decltype(&::avio_feof) avio_feof = nullptr;
inline decltype(&::avformat_open_input) avformat_open_input = nullptr;
inline decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
inline decltype(&::avformat_close_input) avformat_close_input = nullptr;
inline decltype(&::av_read_frame) av_read_frame = nullptr;
inline decltype(&::av_seek_frame) av_seek_frame = nullptr;
// libavformat: video decoding
inline decltype(&::av_stream_get_side_data) av_stream_get_side_data = nullptr;
inline decltype(&::avformat_index_get_entry_from_timestamp) avformat_index_get_entry_from_timestamp = nullptr;

}  // namespace ff
