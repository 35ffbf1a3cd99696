/*
 * Gives the GIF tests their input bytes and the values decoded pixels must have. The files come
 * from a script run on first use, while palette and pattern are computed here by formula and must
 * match what the script writes. CompareToPicture reads pixels through PixelAt and checks the
 * opaque ones against FixtureColor.
 */
#include "GifFixtures.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#include "foundation/StringStream.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace {

const std::string& FixtureFolder() {
  static const std::string Folder = ToolScriptOutput("make_gifs.py");
  return Folder;
}

}  // namespace

std::string GifFixture(const std::string& Name) {
  const std::string Bytes = TTempDir::Read(FixtureFolder() + "/" + Name + ".gif");
  // Fails with the fixture's name instead of handing a loader no bytes.
  if (Bytes.empty()) throw std::runtime_error("no fixture " + Name);
  return Bytes;
}

TRef<TStream> GifStream(const std::string& Name) { return TRef<TStream>(new TStringStream(GifFixture(Name))); }

uint32_t FixtureColor(int32_t Index) {
  const uint32_t I = static_cast<uint32_t>(Index) & 255;
  // Index 200 gives red 200, green 400 & 255 = 144 and blue 55: 0xFFC89037.
  return 0xFF000000u | I << 16 | ((2 * I) & 255) << 8 | (255 - I);
}

uint8_t FixturePattern(int32_t X, int32_t Y) { return static_cast<uint8_t>((X * X * 31 + Y * 17 + X * Y * 7 + 3) & 255); }

uint32_t PixelAt(const TBitmap& Bitmap, int32_t X, int32_t Y) {
  TFColorA P[1];
  Bitmap.GetPixels32(P, 0, X, Y, 1);
  return std::bit_cast<uint32_t>(P[0]);
}

std::string CompareToPicture(const TBitmap& Bitmap, int32_t X0, const std::string& Picture) {
  static const std::string Digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  int32_t X = 0, Y = 0;
  char Where[96];
  for (char C : Picture + "/") {
    if (C == '/') {
      ++Y;
      X = 0;
      continue;
    }
    const uint32_t Got = PixelAt(Bitmap, X0 + X, Y);
    // 'a' is at position 10 in Digits, so it expects FixtureColor(10), 0xFF0A14F5.
    const bool Ok = C == '.' ? (Got >> 24) == 0 : Got == FixtureColor(static_cast<int32_t>(Digits.find(C)));
    if (!Ok) {
      std::snprintf(Where, sizeof Where, "pixel (%d, %d) is %08X, the picture has '%c'", X0 + X, Y, Got, C);
      return Where;
    }
    ++X;
  }
  return {};
}
