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
//   mediadump frame FILE N
//     Frame N of FILE's frame source (FILE opened as a stream the source owns, no hardware
//     decoding, threads allowed) as a PAM file (P7, TUPLTYPE RGB_ALPHA, 8 bits, straight alpha,
//     rows top to bottom), taken into a bitmap of the source's size: "A8R8G8B8" for ".gif"
//     names, "R8G8B8" (alpha 255) for others. The frame is not rotated.
//
//   mediadump planes FILE N
//     Frame N into a memory YUV image of the source's size as raw bytes: three planes Y
//     (Width x Height), U and V ((Width div 2) x (Height div 2) each), rows without padding; or,
//     for GIF sources and RGB frame formats, the BGRA plane (Width x Height x 4 bytes).
//
//   mediadump info FILE
//     The source's video parameters as Name=Value lines, then PixelFormat= (the first frame's)
//     and Hardware= (0 or 1).
//
// Exit status 0 on success; 1 with the reason on standard error when the media cannot be
// opened or converted; 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/PamWriter.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "media/FFmpegVideoSource.h"
#include "media/FrameSource.h"
#include "media/MemoryYUVImage.h"
#include "media/VideoFrameConvert.h"
#include "foundation/TextConv.h"
#include "media/AudioPlayer.h"
#include "media/AudioSourceFactory.h"
#include "media/CompositeAudioSource.h"
#include "media/CompositeParams.h"
#include "media/Media.h"

namespace {
namespace mediadump_tool {

constexpr const char* Usage =
    "usage: mediadump audio FILE [START_MS] | mediadump composite TEXTFILE [START_MS] | mediadump frame FILE N | "
    "mediadump planes FILE N | mediadump info FILE";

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

// N as a frame index; -1 when it is not one.
int32_t ParseIndex(const std::string& Text) {
  const double N = ParseMs(Text);
  return N < 0 ? -1 : static_cast<int32_t>(N);
}

bool IsGifFileName(const std::string& File) {
  if (File.size() < 4) return false;
  std::string Ext = File.substr(File.size() - 4);
  for (char& C : Ext) C = static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C);
  return Ext == ".gif";
}

// File's frame source, the file opened as a stream the source owns; null when none results.
TRef<TFrameSource> OpenSource(const std::string& File) {
  const std::u16string Name = FromUtf8(File);
  TRef<TFileStream> Stream = OpenFileRead(Name);
  if (!Stream) return nullptr;
  return CreateFrameSource(Stream.Detach(), true, Name, false, true);
}

bool WriteBytes(const void* Data, size_t Size) { return std::fwrite(Data, 1, Size, stdout) == Size; }

int DumpFrame(const std::string& File, int32_t N) {
  TRef<TFrameSource> Source = OpenSource(File);
  if (!Source) return Fail(1, "no frame source for " + File);
  const TVideoParams& P = Source->Params;
  if (P.Width < 1 || P.Height < 1) return Fail(1, File + " has no frame size");
  auto Bitmap = MakeRef<TDirectBitmap>(P.Width, P.Height, IsGifFileName(File) ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
  if (!Source->SeekFrame(N) || !Source->GetFrameBitmap(Bitmap.Get()))
    return Fail(1, "frame " + std::to_string(N) + " of " + File + " cannot be delivered");
  // The PAM writer reads 32-bit pixels: a 24-bit frame goes through an opaque copy.
  if (Bitmap->PixelFormat() != PixelFormatA8R8G8B8) {
    auto Wide = MakeRef<TDirectBitmap>(P.Width, P.Height, PixelFormatA8R8G8B8);
    Wide->AssignFrom(*Bitmap);
    Bitmap = Wide;
  }
  if (!WritePamToStdout(BitmapToPam(*Bitmap))) return Fail(1, "cannot write to standard output");
  return 0;
}

int DumpPlanes(const std::string& File, int32_t N) {
  TRef<TFrameSource> Source = OpenSource(File);
  if (!Source) return Fail(1, "no frame source for " + File);
  const TVideoParams& P = Source->Params;
  if (P.Width < 1 || P.Height < 1) return Fail(1, File + " has no frame size");
  if (!Source->SeekFrame(N)) return Fail(1, "frame " + std::to_string(N) + " of " + File + " cannot be delivered");
  auto Image = MakeRef<TMemoryYUVImage>(P.Width, P.Height);
  // As GetFrame routes the frame: GIFs and RGB formats to the BGRA plane.
  auto* Video = dynamic_cast<TVideoSource2*>(Source.Get());
  Image->RGBAMode = !Video || (Video->Video && IsRGBFrameFormat(Video->Video->PixelFormat));
  if (!Source->GetFrame(Image.Get()))
    return Fail(1, "frame " + std::to_string(N) + " of " + File + " cannot be delivered");
  auto WritePlane = [](TDirectBitmap& B, int32_t W, int32_t H, int32_t BytesPerPixel) {
    for (int32_t Y = 0; Y < H; ++Y)
      if (!WriteBytes(B.RowAddress(Y), static_cast<size_t>(W) * static_cast<size_t>(BytesPerPixel))) return false;
    return true;
  };
  bool Ok;
  if (Image->RGBAMode)
    Ok = WritePlane(Image->Plane(4), P.Width, P.Height, 4);
  else
    Ok = WritePlane(Image->Plane(0), P.Width, P.Height, 1) && WritePlane(Image->Plane(1), P.Width / 2, P.Height / 2, 1) &&
         WritePlane(Image->Plane(2), P.Width / 2, P.Height / 2, 1);
  if (!Ok || std::fflush(stdout) != 0) return Fail(1, "cannot write to standard output");
  return 0;
}

int DumpInfo(const std::string& File) {
  TRef<TFrameSource> Source = OpenSource(File);
  if (!Source) return Fail(1, "no frame source for " + File);
  const TVideoParams& P = Source->Params;
  char Rate[64];
  std::snprintf(Rate, sizeof Rate, "%.6g", P.FrameRate);
  std::string Out = "Width=" + std::to_string(P.Width) + "\nHeight=" + std::to_string(P.Height) +
                    "\nAspectKind=" + std::to_string(P.AspectKind) + "\nInterlaced=" + std::to_string(P.Interlaced) +
                    "\nTopFieldFirst=" + std::to_string(P.TopFieldFirst) + "\nFrameRate=" + Rate +
                    "\nFrameRateNum=" + std::to_string(P.FrameRateNum) + "\nFrameRateDen=" + std::to_string(P.FrameRateDen) +
                    "\nHasAlpha=" + std::to_string(P.HasAlpha) + "\nDurationMs=" + std::to_string(P.DurationMs) +
                    "\nFrameCount=" + std::to_string(P.FrameCount) + "\nCodecName=" + ToUtf8(P.CodecName) +
                    "\nRotation=" + std::to_string(P.Rotation) + "\nPixelFormat=" + ToUtf8(Source->GetPixelFormatName()) +
                    "\nHardware=" + std::to_string(Source->IsHardware()) + "\n";
  if (!WriteBytes(Out.data(), Out.size()) || std::fflush(stdout) != 0) return Fail(1, "cannot write to standard output");
  return 0;
}

}  // namespace mediadump_tool
}  // namespace

int main(int argc, char** argv) {
  using namespace mediadump_tool;
  if (argc < 2) return Fail(2, Usage);
  const std::string Command = argv[1];
  if (Command == "frame" || Command == "planes" || Command == "info") {
    if (argc != (Command == "info" ? 3 : 4)) return Fail(2, Usage);
    const int32_t N = Command == "info" ? 0 : ParseIndex(argv[3]);
    if (N < 0) return Fail(2, std::string("N must be a frame index: ") + argv[3]);
    try {
      // The program's log to standard error: a source that is refused says why.
      InitializeLog();
      SetLog(new TStdLog);
      InitializeFileStreams();
      InitializeImaging();
      InitializeMedia();
      if (Command == "frame") return DumpFrame(argv[2], N);
      if (Command == "planes") return DumpPlanes(argv[2], N);
      return DumpInfo(argv[2]);
    } catch (const std::exception& E) {
      return Fail(1, std::string(argv[2]) + ": " + E.what());
    }
  }
  if ((Command != "audio" && Command != "composite") || argc < 3 || argc > 4) return Fail(2, Usage);
  const double StartMs = argc == 4 ? ParseMs(argv[3]) : 0;
  if (StartMs < 0) return Fail(2, std::string("START_MS must be a number of milliseconds: ") + argv[3]);
  try {
    // The program's log to standard error: a refused file says why.
    InitializeLog();
    SetLog(new TStdLog);
    InitializeFileStreams();
    InitializeMedia();
    return Command == "audio" ? DumpAudio(argv[2], StartMs) : DumpComposite(argv[2], StartMs);
  } catch (const std::exception& E) {
    return Fail(1, std::string(argv[2]) + ": " + E.what());
  }
}
