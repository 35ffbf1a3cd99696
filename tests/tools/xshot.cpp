// xshot WINDOW_ID X Y WIDTH HEIGHT [X Y WIDTH HEIGHT ...]: parts of a window's contents, for
// the scenarios that look at a few places of a large window (ImageMagick's import reads all
// of it, some 25 MB for a window over several monitors, whatever it keeps). Writes a binary
// PPM (P6, maxval 255) the size of the window's client area holding the pixels of the given
// rectangles (window coordinates, cut to the window) and black everywhere else. Exit 0 when
// written, 1 when the display cannot be opened, the window is not there or cannot be read (not
// mapped), 2 on a usage error (a value that is not a number, a width or height below 1, more
// than 64 rectangles).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
namespace xshot_impl {

// Coordinates and sizes beyond any X window's (X limits them to 16 bits) are refused.
constexpr long MaxValue = 1L << 16;
constexpr int MaxRects = 64;

struct TRect {
  long X, Y, Width, Height;
};

int NoErrors(Display*, XErrorEvent*) { return 0; }

// The 8-bit value of Pixel's channel under Mask (a TrueColor visual's contiguous mask).
unsigned char Channel(unsigned long Pixel, unsigned long Mask) {
  if (!Mask) return 0;
  int Shift = 0;
  while (!((Mask >> Shift) & 1)) ++Shift;
  const unsigned long Max = Mask >> Shift;
  return static_cast<unsigned char>(((Pixel & Mask) >> Shift) * 255 / Max);
}

bool Number(const char* Text, long Low, long& Value) {
  char* End = nullptr;
  Value = std::strtol(Text, &End, 10);
  return End != Text && !*End && Value >= Low && Value <= MaxValue;
}

// The window id and rectangles of the command line; false on a usage error.
bool ParseArguments(int argc, char** argv, unsigned long& Id, std::vector<TRect>& Rects) {
  if (argc < 6 || (argc - 2) % 4 != 0 || (argc - 2) / 4 > MaxRects) return false;
  char* End = nullptr;
  Id = std::strtoul(argv[1], &End, 0);
  if (End == argv[1] || *End || Id == 0) return false;
  for (int I = 2; I < argc; I += 4) {
    TRect R{};
    if (!Number(argv[I], -MaxValue, R.X) || !Number(argv[I + 1], -MaxValue, R.Y) ||
        !Number(argv[I + 2], 1, R.Width) || !Number(argv[I + 3], 1, R.Height))
      return false;
    Rects.push_back(R);
  }
  return true;
}

// Copies the part R of window W (cut to its Width x Height) into Pixels; false when it cannot
// be read.
bool ReadPart(Display* D, Window W, int Width, int Height, const TRect& R, std::vector<unsigned char>& Pixels) {
  const long Left = std::max(R.X, 0L), Top = std::max(R.Y, 0L);
  const long Right = std::min(R.X + R.Width, static_cast<long>(Width));
  const long Bottom = std::min(R.Y + R.Height, static_cast<long>(Height));
  if (Left >= Right || Top >= Bottom) return true;
  XImage* Image = XGetImage(D, W, static_cast<int>(Left), static_cast<int>(Top), static_cast<unsigned>(Right - Left),
                            static_cast<unsigned>(Bottom - Top), AllPlanes, ZPixmap);
  if (!Image) return false;
  for (long Y = Top; Y < Bottom; ++Y)
    for (long X = Left; X < Right; ++X) {
      const unsigned long P = XGetPixel(Image, static_cast<int>(X - Left), static_cast<int>(Y - Top));
      unsigned char* Out = &Pixels[(static_cast<size_t>(Y) * Width + static_cast<size_t>(X)) * 3];
      Out[0] = Channel(P, Image->red_mask);
      Out[1] = Channel(P, Image->green_mask);
      Out[2] = Channel(P, Image->blue_mask);
    }
  XDestroyImage(Image);
  return true;
}

}  // namespace xshot_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace xshot_impl;
  unsigned long Id = 0;
  std::vector<TRect> Rects;
  if (!ParseArguments(argc, argv, Id, Rects)) {
    std::fputs("usage: xshot WINDOW_ID X Y WIDTH HEIGHT [X Y WIDTH HEIGHT ...] (at most 64 rectangles)\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xshot: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(NoErrors);
  const Window W = static_cast<Window>(Id);
  XWindowAttributes A{};
  if (!XGetWindowAttributes(D, W, &A) || A.width <= 0 || A.height <= 0) {
    std::fputs("xshot: no such window\n", stderr);
    XCloseDisplay(D);
    return 1;
  }
  if (A.map_state != IsViewable) {
    std::fputs("xshot: the window is not viewable\n", stderr);
    XCloseDisplay(D);
    return 1;
  }
  std::vector<unsigned char> Pixels(static_cast<size_t>(A.width) * static_cast<size_t>(A.height) * 3, 0);
  for (const TRect& R : Rects)
    if (!ReadPart(D, W, A.width, A.height, R, Pixels)) {
      std::fputs("xshot: the window cannot be read\n", stderr);
      XCloseDisplay(D);
      return 1;
    }
  XCloseDisplay(D);
  std::printf("P6\n%d %d\n255\n", A.width, A.height);
  if (std::fwrite(Pixels.data(), 1, Pixels.size(), stdout) != Pixels.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
