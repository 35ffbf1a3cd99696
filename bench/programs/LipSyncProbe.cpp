// bench_lipsync_probe SECONDS SOURCE X Y [LEVEL]: watches, for SECONDS, the pixel at (X, Y) of
// the X display's root window and the sound of the PulseAudio source SOURCE (a null sink's
// monitor), and prints on standard output, one a line as they come:
//   flash T   the pixel turned bright (its three channels summing above 3 x 128)
//   dark T    it turned dark again (below 3 x 64)
//   beep T    the sound rose above LEVEL (a sample's magnitude; default 1500) after at least
//             200 ms below a quarter of it
// T is the time in milliseconds on the system's monotonic clock, for both. A flash is dated
// halfway between sending the request that saw it and its answer (the server took the picture
// somewhere in between); a beep by its sample, counted back from the source's latency when the
// block holding it was read (the time the sink played it). Exit 0 when both were watched to the
// end; 1 when the display or the source cannot be opened or read (the other side stops too); 2
// on a usage error. The pixel and the
// sound are read on threads of their own, each as fast as it comes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
namespace lipsync_probe {

constexpr int Rate = 44100, Channels = 2;
// Frames read at a time: 20 ms, as a recorder asks. (Smaller blocks make the null sink run at a
// lower latency than the player's stream asks for, which changes when the player's sound is
// heard.)
constexpr int Block = Rate / 50;
// The quiet a beep must follow.
constexpr double QuietMs = 200;

double NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<double>(T.tv_sec) * 1000.0 + static_cast<double>(T.tv_nsec) / 1e6;
}

// Set when either side cannot go on: the other ends too.
std::atomic<bool> Stop{false};

std::mutex OutLock;
void Say(const char* What, double T) {
  std::lock_guard<std::mutex> G(OutLock);
  std::printf("%s %.2f\n", What, T);
  std::fflush(stdout);
}

// The sound: true when the source was read to the end.
bool WatchSound(const char* Source, double End, int Level) {
  const pa_sample_spec Spec{PA_SAMPLE_S16LE, Rate, Channels};
  // Blocks as fragments: the server hands each one over as soon as the sink played it.
  const pa_buffer_attr Attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                            static_cast<uint32_t>(-1), static_cast<uint32_t>(Block * Channels * 2)};
  int Error = 0;
  pa_simple* S =
      pa_simple_new(nullptr, "bench_lipsync_probe", PA_STREAM_RECORD, Source, "probe", &Spec, nullptr, &Attr, &Error);
  if (!S) {
    std::fprintf(stderr, "bench_lipsync_probe: the source %s: %s\n", Source, pa_strerror(Error));
    return false;
  }
  int16_t Samples[Block * Channels];
  bool On = false;
  double QuietFrom = -1;
  bool Ok = true;
  while (NowMs() < End && !Stop) {
    if (pa_simple_read(S, Samples, sizeof Samples, &Error) < 0) {
      std::fprintf(stderr, "bench_lipsync_probe: reading: %s\n", pa_strerror(Error));
      Ok = false;
      break;
    }
    const pa_usec_t Latency = pa_simple_get_latency(S, &Error);
    // The frame after the block read was played Latency ago.
    const double After = NowMs() - static_cast<double>(Latency) / 1000.0;
    for (int F = 0; F < Block; ++F) {
      const double T = After - static_cast<double>(Block - F) * 1000.0 / Rate;
      int Peak = 0;
      for (int C = 0; C < Channels; ++C) Peak = std::max(Peak, std::abs(static_cast<int>(Samples[F * Channels + C])));
      if (Peak > Level) {
        if (!On) Say("beep", T);
        On = true;
        QuietFrom = -1;
      } else if (On && Peak < Level / 4) {
        if (QuietFrom < 0) QuietFrom = T;
        if (T - QuietFrom >= QuietMs) On = false;
      }
    }
  }
  pa_simple_free(S);
  return Ok;
}

// The pixel: true when the display was watched to the end.
bool WatchPixel(int X, int Y, double End) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("bench_lipsync_probe: cannot open the display\n", stderr);
    return false;
  }
  const Window Root = DefaultRootWindow(D);
  bool Lit = false;
  while (NowMs() < End && !Stop) {
    const double Asked = NowMs();
    XImage* I = XGetImage(D, Root, X, Y, 1, 1, AllPlanes, ZPixmap);
    const double Answered = NowMs();
    if (!I) {
      std::fputs("bench_lipsync_probe: the display gave no picture\n", stderr);
      XCloseDisplay(D);
      return false;
    }
    const unsigned long P = XGetPixel(I, 0, 0);
    XDestroyImage(I);
    const unsigned long Sum = ((P >> 16) & 255) + ((P >> 8) & 255) + (P & 255);
    if (!Lit && Sum > 3 * 128) {
      Lit = true;
      Say("flash", (Asked + Answered) / 2);
    } else if (Lit && Sum < 3 * 64) {
      Lit = false;
      Say("dark", (Asked + Answered) / 2);
    }
    const timespec Pause{0, 500000};
    nanosleep(&Pause, nullptr);
  }
  XCloseDisplay(D);
  return true;
}

}  // namespace lipsync_probe
}  // namespace

int main(int argc, char** argv) {
  using namespace lipsync_probe;
  if (argc != 5 && argc != 6) {
    std::fputs("usage: bench_lipsync_probe SECONDS SOURCE X Y [LEVEL]\n", stderr);
    return 2;
  }
  const double Seconds = std::atof(argv[1]);
  const int X = std::atoi(argv[3]), Y = std::atoi(argv[4]);
  const int Level = argc == 6 ? std::atoi(argv[5]) : 1500;
  if (!(Seconds > 0) || X < 0 || Y < 0 || Level <= 0) {
    std::fputs("usage: bench_lipsync_probe SECONDS SOURCE X Y [LEVEL]\n", stderr);
    return 2;
  }
  const double End = NowMs() + Seconds * 1000.0;
  std::atomic<bool> SoundOk{false};
  std::thread Sound([&] {
    SoundOk = WatchSound(argv[2], End, Level);
    if (!SoundOk) Stop = true;
  });
  const bool PixelOk = WatchPixel(X, Y, End);
  if (!PixelOk) Stop = true;
  Sound.join();
  return PixelOk && SoundOk ? 0 : 1;
}
