#pragma once
// A JPEG decoded by libjpeg alone, the reference the JPEG loader is checked and timed against:
// the file from memory at scale 1/Denom, colour output as blue, green, red bytes, greyscale
// output quantised to 236 levels and given as its palette colours. libjpeg's own error
// handling ends the process on a fatal error: use it only on files that decode.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

struct TPlainJpeg {
  int32_t Width = 0;
  int32_t Height = 0;
  // Top row first, 3 bytes (B, G, R) per pixel, rows without padding.
  std::unique_ptr<uint8_t[]> Pixels;
};

inline TPlainJpeg PlainJpegDecode(const std::string& File, int Denom) {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Error;
  Info.err = jpeg_std_error(&Error);
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(File.data()), static_cast<unsigned long>(File.size()));
  jpeg_read_header(&Info, TRUE);
  Info.scale_num = 1;
  Info.scale_denom = static_cast<unsigned>(Denom);
  const bool Grey = Info.jpeg_color_space == JCS_GRAYSCALE;
  if (Grey) {
    Info.quantize_colors = TRUE;
    Info.desired_number_of_colors = 236;
  } else {
    Info.out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(&Info);
  TPlainJpeg Out;
  Out.Width = static_cast<int32_t>(Info.output_width);
  Out.Height = static_cast<int32_t>(Info.output_height);
  const std::size_t Stride = static_cast<std::size_t>(Out.Width) * 3;
  Out.Pixels.reset(new uint8_t[Stride * static_cast<std::size_t>(Out.Height)]);
  std::vector<JSAMPROW> Rows(Info.output_height);
  std::vector<uint8_t> GreyRows;
  if (Grey) GreyRows.resize(static_cast<std::size_t>(Out.Width) * static_cast<std::size_t>(Out.Height));
  for (JDIMENSION Y = 0; Y < Info.output_height; ++Y)
    Rows[Y] = Grey ? GreyRows.data() + static_cast<std::size_t>(Y) * Out.Width : Out.Pixels.get() + Y * Stride;
  while (Info.output_scanline < Info.output_height)
    jpeg_read_scanlines(&Info, Rows.data() + Info.output_scanline, Info.output_height - Info.output_scanline);
  if (Grey) {
    for (std::size_t I = 0; I < GreyRows.size(); ++I)
      for (int C = 0; C < 3; ++C) Out.Pixels[I * 3 + C] = Info.colormap[0][GreyRows[I]];
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return Out;
}
