// mediadump: media as the player's own code reads it, written to standard output as binary
// data. It starts the media subsystem as the player does and never opens an audio device.
//
//   mediadump audio FILE [START_MS]
//     The file's audio from START_MS (default 0) converted to 44100 Hz, 16-bit signed stereo,
//     as raw interleaved little-endian PCM.
//
//   mediadump composite TEXTFILE [START_MS]
//     The first line of TEXTFILE (UTF-8, without its line end) as a composite description,
//     mixed from START_MS (default 0) at 44100 Hz as "audio" writes it, to the description's
//     end. Items open as the audio player opens them (relative names against the current
//     folder; an item may itself be a description).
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
#include "media/AudioPlayer.h"
#include "media/AudioSourceFactory.h"
#include "media/CompositeAudioSource.h"
#include "media/CompositeParams.h"
#include "media/Media.h"

namespace {
namespace mediadump_tool {

constexpr const char* Usage = "usage: mediadump audio FILE [START_MS] | mediadump composite TEXTFILE [START_MS]";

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

// Source's bytes from its position to its Size on standard output.
int WriteSource(TAudioSource& Source) {
  constexpr int32_t BlockBytes = 4096 * 4;
  std::vector<uint8_t> Buf(BlockBytes);
  for (;;) {
    const int64_t Left = Source.Size() - Source.Position();
    if (Left <= 0) break;
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, BlockBytes));
    const int32_t Got = Source.Read(Buf.data(), BlockBytes - 1, Want);
    if (Got <= 0) break;
    if (std::fwrite(Buf.data(), 1, static_cast<size_t>(Got), stdout) != static_cast<size_t>(Got))
      return Fail(1, "cannot write to standard output");
  }
  if (std::fflush(stdout) != 0) return Fail(1, "cannot write to standard output");
  return 0;
}

int DumpComposite(const std::string& File, double StartMs) {
  std::string Bytes;
  if (FILE* F = std::fopen(File.c_str(), "rb")) {
    char Buf[65536];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0 && Bytes.size() <= MaxCompositeTextLength * 3)
      Bytes.append(Buf, N);
    std::fclose(F);
  } else {
    return Fail(1, "cannot open " + File);
  }
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) Bytes.erase(0, 3);
  Bytes = Bytes.substr(0, Bytes.find_first_of("\r\n"));
  auto Player = MakeRef<TAudioPlayer>(44100);
  TRef<TAudioSource> Source = CreateCompositeSource(
      FromUtf8(Bytes), StartMs, 44100,
      [Player](const std::u16string& Name, double Ms) { return Player->OpenSource(Name, Ms); });
  if (!Source) return Fail(1, File + " holds no loadable composite description (or START_MS is past its end)");
  return WriteSource(*Source);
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
  return WriteSource(*Source);
}

}  // namespace mediadump_tool
}  // namespace

int main(int argc, char** argv) {
  using namespace mediadump_tool;
  if (argc < 2) return Fail(2, Usage);
  const std::string Command = argv[1];
  if ((Command != "audio" && Command != "composite") || argc < 3 || argc > 4) return Fail(2, Usage);
  const double StartMs = argc == 4 ? ParseMs(argv[3]) : 0;
  if (StartMs < 0) return Fail(2, std::string("START_MS must be a number of milliseconds: ") + argv[3]);
  try {
    InitializeFileStreams();
    InitializeMedia();
    return Command == "audio" ? DumpAudio(argv[2], StartMs) : DumpComposite(argv[2], StartMs);
  } catch (const std::exception& E) {
    return Fail(1, std::string(argv[2]) + ": " + E.what());
  }
}
