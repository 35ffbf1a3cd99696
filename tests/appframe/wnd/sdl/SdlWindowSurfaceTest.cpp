// Whole frames written into a window surface: straight into the surface's pixels where they
// are laid out as a frame is, else converted from a frame of their own; a frame of another size
// than the surface fills its top-left part, clipped; a writer that fails leaves nothing.
#include "appframe/wnd/sdl/SdlWindowSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
namespace sdlwindowsurface_test {

// The frame's pixel (X, Y): every channel differs along both axes.
uint32_t FramePixel(int32_t X, int32_t Y) {
  return 0xFF000000u | uint32_t(0x10 + X * 24) << 16 | uint32_t(0x20 + Y * 36) << 8 | uint32_t(0xF0 - X * 8 - Y * 8);
}

struct TWriter {
  bool Fails = false;
  TFramePixels Seen;
  bool Write(const TFramePixels& Into) {
    Seen = Into;
    for (int32_t Y = 0; Y < Into.Height; ++Y)
      for (int32_t X = 0; X < Into.Width; ++X)
        Into.Pixels[static_cast<std::size_t>(Y) * Into.Stride + X] = FramePixel(X, Y);
    return !Fails;
  }
};

// The surface's pixel (X, Y) as 0xRRGGBB at 8 bits a channel.
uint32_t Rgb(SDL_Surface* S, int32_t X, int32_t Y) {
  uint32_t V = 0;
  std::memcpy(&V, static_cast<const uint8_t*>(S->pixels) + Y * S->pitch + X * S->format->BytesPerPixel,
              S->format->BytesPerPixel);
  Uint8 R, G, B;
  SDL_GetRGB(V, S->format, &R, &G, &B);
  return uint32_t(R) << 16 | uint32_t(G) << 8 | B;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  for (int Shift : {0, 8, 16})
    if (std::abs(int((A >> Shift) & 255) - int((B >> Shift) & 255)) > Tolerance) return false;
  return true;
}

}  // namespace sdlwindowsurface_test
}  // namespace

TEST(SdlWindowSurface, AFrameFillsTheSurfacesTopLeftInItsFormat) {
  using namespace sdlwindowsurface_test;
  constexpr int32_t SW = 8, SH = 6;
  struct TCase {
    const char* Name;
    Uint32 Format;
    int32_t FrameW, FrameH;
    bool Direct;
    // How far a channel may be from the frame's (the format's own precision).
    int Tolerance;
  } const Cases[] = {
      {"XRGB8888, the surface's size", SDL_PIXELFORMAT_RGB888, SW, SH, true, 0},
      {"ARGB8888, the surface's size", SDL_PIXELFORMAT_ARGB8888, SW, SH, true, 0},
      {"XRGB8888, wider and lower", SDL_PIXELFORMAT_RGB888, SW + 4, SH - 2, true, 0},
      {"XRGB8888, smaller", SDL_PIXELFORMAT_RGB888, SW - 3, SH - 1, true, 0},
      {"RGB565 (depth 16)", SDL_PIXELFORMAT_RGB565, SW, SH, false, 8},
      {"RGB565, narrower and higher", SDL_PIXELFORMAT_RGB565, SW - 2, SH + 3, false, 8},
      {"BGR24", SDL_PIXELFORMAT_BGR24, SW, SH, false, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SDL_Surface* S = SDL_CreateRGBSurfaceWithFormat(0, SW, SH, 0, C.Format);
    ASSERT_NE(S, nullptr) << SDL_GetError();
    SDL_FillRect(S, nullptr, SDL_MapRGB(S->format, 0, 0, 0));
    TWriter W;
    std::vector<uint32_t> Scratch;
    const SDL_Rect R = SdlWriteFrame(S, C.FrameW, C.FrameH, MakeMethod<&TWriter::Write>(&W), Scratch);
    const int32_t CW = std::min(C.FrameW, SW), CH = std::min(C.FrameH, SH);
    EXPECT_EQ(R.x, 0);
    EXPECT_EQ(R.y, 0);
    EXPECT_EQ(R.w, CW);
    EXPECT_EQ(R.h, CH);
    // Asked for the part of the frame the surface shows only.
    EXPECT_EQ(W.Seen.Width, CW);
    EXPECT_EQ(W.Seen.Height, CH);
    EXPECT_EQ(W.Seen.Pixels == S->pixels, C.Direct);
    if (C.Direct) {
      EXPECT_EQ(W.Seen.Stride, S->pitch / 4);
    }
    for (int32_t Y = 0; Y < SH; ++Y)
      for (int32_t X = 0; X < SW; ++X) {
        const uint32_t Want = X < CW && Y < CH ? FramePixel(X, Y) & 0xFFFFFF : 0;
        EXPECT_TRUE(Near(Rgb(S, X, Y), Want, C.Tolerance)) << X << "," << Y << ": " << std::hex << Rgb(S, X, Y)
                                                           << " for " << Want;
      }
    SDL_FreeSurface(S);
  }
}

TEST(SdlWindowSurface, AFrameThatCannotBeWrittenIsNotShown) {
  using namespace sdlwindowsurface_test;
  std::vector<uint32_t> Scratch;
  for (Uint32 Format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565}) {
    SDL_Surface* S = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 0, Format);
    ASSERT_NE(S, nullptr) << SDL_GetError();
    TWriter Failing{true, {}};
    EXPECT_EQ(SdlWriteFrame(S, 4, 4, MakeMethod<&TWriter::Write>(&Failing), Scratch).w, 0);
    // No writer, no surface, an empty frame: nothing asked, nothing written.
    TWriter Unasked;
    EXPECT_EQ(SdlWriteFrame(S, 4, 4, nullptr, Scratch).w, 0);
    EXPECT_EQ(SdlWriteFrame(nullptr, 4, 4, MakeMethod<&TWriter::Write>(&Unasked), Scratch).w, 0);
    EXPECT_EQ(SdlWriteFrame(S, 0, 4, MakeMethod<&TWriter::Write>(&Unasked), Scratch).w, 0);
    EXPECT_EQ(Unasked.Seen.Pixels, nullptr);
    SDL_FreeSurface(S);
  }
}
