/*
 * Builds the whole image in memory, a text header followed by raw pixel bytes, so a caller can
 * send the same string to standard output or a file.
 */
#include "common/PamWriter.h"

#include <cstdio>
#include <vector>

#include "imaging/Bitmap.h"

std::string BitmapToPam(const TBitmap& Bitmap) {
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  std::string Pam = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<TFColorA> Row(static_cast<std::size_t>(W));
  for (int32_t Y = 0; Y < H; ++Y) {
    Bitmap.GetPixels32(Row, 0, 0, Y, W);
    for (const TFColorA& P : Row) {
      const char Rgba[4] = {static_cast<char>(P.R), static_cast<char>(P.G), static_cast<char>(P.B),
                            static_cast<char>(P.A)};
      // The explicit length keeps zero bytes, such as a black pixel's channels, which would end a
      // C string.
      Pam.append(Rgba, 4);
    }
  }
  return Pam;
}

bool WritePamToStdout(const std::string& Pam) {
  // fwrite may only fill stdio's buffer, so a write error can first surface in the flush.
  return std::fwrite(Pam.data(), 1, Pam.size(), stdout) == Pam.size() && std::fflush(stdout) == 0;
}
