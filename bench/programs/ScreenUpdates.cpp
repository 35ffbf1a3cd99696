// bench_screen_updates WINDOW SECONDS: watches the X window WINDOW (its id, as xdotool prints
// it) for SECONDS through the DAMAGE extension and prints, on standard output, one line
// "update T" for each drawing request that changed it (a frame put as an image, shared memory
// or not, or copied there by a GL buffer swap), T the time in milliseconds on the system's
// monotonic clock at which the probe heard of it. Exit 0 when the window was watched to the
// end; 1 when the display or the extension cannot be had, or the window went; 2 on a usage
// error.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {
namespace screen_updates {

double NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<double>(T.tv_sec) * 1000.0 + static_cast<double>(T.tv_nsec) / 1e6;
}

bool WindowGone = false;

int OnError(Display*, XErrorEvent* E) {
  if (E->error_code == BadWindow || E->error_code == BadDrawable) WindowGone = true;
  return 0;
}

}  // namespace screen_updates
}  // namespace

int main(int argc, char** argv) {
  using namespace screen_updates;
  char* End = nullptr;
  const unsigned long Window = argc == 3 ? std::strtoul(argv[1], &End, 0) : 0;
  const double Seconds = argc == 3 ? std::atof(argv[2]) : 0;
  if (argc != 3 || !End || *End || Window == 0 || Seconds <= 0) {
    std::fputs("usage: bench_screen_updates WINDOW SECONDS\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("bench_screen_updates: no display\n", stderr);
    return 1;
  }
  int EventBase = 0, ErrorBase = 0;
  if (!XDamageQueryExtension(D, &EventBase, &ErrorBase)) {
    std::fputs("bench_screen_updates: the display has no DAMAGE extension\n", stderr);
    return 1;
  }
  XSetErrorHandler(OnError);
  // Every request's own rectangles, without asking the server to forget them: a request whose
  // damage comes as several rectangles sends them with "more" set on all but the last.
  XDamageCreate(D, Window, XDamageReportRawRectangles);
  XSync(D, False);
  const double Stop = NowMs() + Seconds * 1000.0;
  pollfd Fd{ConnectionNumber(D), POLLIN, 0};
  while (!WindowGone) {
    while (XPending(D) > 0) {
      XEvent E;
      XNextEvent(D, &E);
      if (E.type != EventBase + XDamageNotify) continue;
      const auto& N = reinterpret_cast<const XDamageNotifyEvent&>(E);
      if (!N.more) std::printf("update %.2f\n", NowMs());
    }
    std::fflush(stdout);
    const double Left = Stop - NowMs();
    if (Left <= 0) return 0;
    poll(&Fd, 1, static_cast<int>(Left) + 1);
  }
  std::fputs("bench_screen_updates: the window went\n", stderr);
  return 1;
}
