#pragma once
// Deflate data made with zlib for tests and benchmarks of the readers: zlib-wrapped
// (WindowBits 15) or raw (-15) at level 6.
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

inline std::string DeflateData(std::string_view Data, int WindowBits = 15) {
  z_stream Z{};
  if (deflateInit2(&Z, 6, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string Out(deflateBound(&Z, Data.size()), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = static_cast<uInt>(Data.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  if (deflate(&Z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}
