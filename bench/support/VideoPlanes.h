#pragma once
// The planes of a 4:2:0 video frame for the video benchmarks: a pattern in memory, and the
// writer's part of a frame, copying them into a video image on a thread of its own as the
// decoder's worker does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "media/FrameSource.h"

struct TBenchPlanes {
  int W, H;
  std::vector<uint8_t> Plane[3];  // Y (W x H), U and V (W / 2 x H / 2)

  TBenchPlanes(int Width, int Height) : W(Width), H(Height) {
    for (int P = 0; P < 3; ++P) {
      const int PW = Columns(P), PH = Rows(P);
      Plane[P].resize(static_cast<std::size_t>(PW) * PH);
      for (int Y = 0; Y < PH; ++Y)
        for (int X = 0; X < PW; ++X) Plane[P][static_cast<std::size_t>(Y) * PW + X] = static_cast<uint8_t>(X + Y * 3 + P * 50);
    }
  }
  int Columns(int P) const { return P == 0 ? W : W / 2; }
  int Rows(int P) const { return P == 0 ? H : H / 2; }

  // Locks, fills and unlocks each plane of Image, then announces the frame.
  void WriteInto(TYUVImage& Image) const {
    std::thread Writer([this, &Image] {
      for (uint8_t P = 0; P < 3; ++P) {
        TDirectBitmap* B = Image.LockPlane(P);
        if (!B) continue;
        for (int Y = 0; Y < Rows(P); ++Y)
          std::memcpy(B->RowAddress(Y), &Plane[P][static_cast<std::size_t>(Y) * Columns(P)],
                      static_cast<std::size_t>(Columns(P)));
        Image.UnlockPlane(P, B);
      }
      Image.PlanesFilled();
    });
    Writer.join();
  }
};
