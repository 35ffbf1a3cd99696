// imgdump FILE [LEVEL]: loads FILE through the image-loader registry (every loader the
// imaging start-up registers takes part) and writes mip level LEVEL (default 0) to standard
// output as a PAM file: P7, TUPLTYPE RGB_ALPHA, 8 bits, straight alpha, rows top to bottom.
// On failure it prints the error to standard error and exits 1. The program's log goes to
// standard error, so a loader that declines the file says why. TIFF and WebP files go through
// FFmpeg, as in the player.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/PamWriter.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/Imaging.h"
#include "media/FFmpegStart.h"
#include "media/FFmpegStillLoader.h"
#include "media/Media.h"

namespace {

// Levels past this are 1 x 1 for any image a bitmap can hold.
constexpr int MaxLevel = 31;

int Fail(const std::string& Text) {
  std::fprintf(stderr, "imgdump: %s\n", Text.c_str());
  return 1;
}

// LEVEL as a number from 0 to MaxLevel; -1 when it is not one.
int ParseLevel(const std::string& Text) {
  if (Text.empty() || Text.size() > 2) return -1;
  int Level = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return -1;
    Level = Level * 10 + (C - '0');
  }
  return Level <= MaxLevel ? Level : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Fail("usage: imgdump FILE [LEVEL]");
  const std::string File = argv[1];
  const int Level = argc == 3 ? ParseLevel(argv[2]) : 0;
  if (Level < 0) return Fail("LEVEL must be a number from 0 to " + std::to_string(MaxLevel) + ": " + argv[2]);
  try {
    InitializeLog();
    SetLog(new TStdLog);
    InitializeFileStreams();
    InitializeImaging();
    // The media start-up as the player runs it: TIFF and WebP through FFmpeg when it loads.
    InitializeMedia();
    if (InitFFmpeg()) RegisterFFmpegImageLoader(FFmpegStillExtensions);
    const std::u16string Name = FromUtf8(File);
    TRef<TStream> Stream = ReadFile(Name);
    if (!Stream) return Fail("cannot open " + File);
    TRef<TImage> Image = LoadImage(Stream.Detach(), Name, true);
    if (!Image) return Fail("no image loader can read " + File);
    const std::string Pam = BitmapToPam(*Image->Store()->GetLevelBitmap(Level, PixelFormatA8R8G8B8, nullptr));
    if (!WritePamToStdout(Pam))
      return Fail("cannot write the image to standard output");
  } catch (const std::exception& E) {
    return Fail(File + ": " + E.what());
  }
  return 0;
}
