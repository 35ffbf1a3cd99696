// mediadump: media as the player's own code reads it, written to standard output as binary
// data. It starts the media subsystem as the player does and never opens an audio device.
//
//   mediadump audio FILE [START_MS]
//     The file's audio from START_MS (default 0) converted to 44100 Hz, 16-bit signed stereo,
//     as raw interleaved little-endian PCM.
//
// Exit status 0 on success; 1 with the reason on standard error when the media cannot be
// opened or converted; 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/Media.h"

namespace {
namespace mediadump_tool {

constexpr const char* Usage = "usage: mediadump audio FILE [START_MS]";

int Fail(int Status, const std::string& Text) {
  std::fprintf(stderr, "mediadump: %s\n", Text.c_str());
  return Status;
}

// START_MS as a number of milliseconds; -1 when it is not one.
double ParseMs(const std::string& Text) {
  if (Text.empty() || Text.size() > 9) return -1;
  double Ms = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return -1;
    Ms = Ms * 10 + (C - '0');
  }
  return Ms;
}

int DumpAudio(const std::string& File, double StartMs) {
  const std::u16string Name = FromUtf8(File);
  TRef<TAudioSource> Source = CreateAudioSourceFromFile(Name, StartMs);
  if (!Source) return Fail(1, "cannot open audio in " + File);
  const TAudioFormat From = Source->Format();
  Source = ConvertAudioSource(std::move(Source), StdAudioFormat(44100));
  if (!Source)
    return Fail(1, "cannot convert " + File + " (" + std::to_string(From.SampleRate) + " Hz, " +
                       std::to_string(From.BitsPerSample) + " bits, " + std::to_string(From.Channels) +
                       " channels) to 44100 Hz 16-bit stereo");
  constexpr int32_t BlockBytes = 4096 * 4;
  std::vector<uint8_t> Buf(BlockBytes);
  for (;;) {
    const int64_t Left = Source->Size() - Source->Position();
    if (Left <= 0) break;
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, BlockBytes));
    const int32_t Got = Source->Read(Buf.data(), BlockBytes - 1, Want);
    if (Got <= 0) break;
    if (std::fwrite(Buf.data(), 1, static_cast<size_t>(Got), stdout) != static_cast<size_t>(Got))
      return Fail(1, "cannot write to standard output");
  }
  if (std::fflush(stdout) != 0) return Fail(1, "cannot write to standard output");
  return 0;
}

}  // namespace mediadump_tool
}  // namespace

int main(int argc, char** argv) {
  using namespace mediadump_tool;
  if (argc < 2) return Fail(2, Usage);
  const std::string Command = argv[1];
  if (Command != "audio" || argc < 3 || argc > 4) return Fail(2, Usage);
  const double StartMs = argc == 4 ? ParseMs(argv[3]) : 0;
  if (StartMs < 0) return Fail(2, std::string("START_MS must be a number of milliseconds: ") + argv[3]);
  try {
    InitializeFileStreams();
    InitializeMedia();
    return DumpAudio(argv[2], StartMs);
  } catch (const std::exception& E) {
    return Fail(1, std::string(argv[2]) + ": " + E.what());
  }
}
