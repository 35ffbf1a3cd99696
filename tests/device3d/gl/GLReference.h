#pragma once
// Reading the numpy references of tests/tools/gl_reference.py: images and textures as
// "W H" followed by ARGB values in hexadecimal, and lines of tokens.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolScript.h"
#include "support/gl/GLTestHarness.h"

// The folder the reference script wrote (made once per build).
inline std::string GLReferenceFolder() { return ToolScriptOutput("gl_reference.py"); }

// An image file of the folder as an "A8R8G8B8" bitmap; nil when it cannot be read.
inline TRef<TDirectBitmap> ReadReferenceImage(const std::string& Name) {
  std::ifstream F(GLReferenceFolder() + "/" + Name);
  int32_t W = 0, H = 0;
  if (!(F >> W >> H) || W < 1 || H < 1) return nullptr;
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint32_t V = 0;
      if (!(F >> std::hex >> V)) return nullptr;
      SetArgbPixel(*B, X, Y, V);
    }
  return B;
}

// The lines of a file of the folder, each split at white space.
inline std::vector<std::vector<std::string>> ReadReferenceLines(const std::string& Name) {
  std::ifstream F(GLReferenceFolder() + "/" + Name);
  std::vector<std::vector<std::string>> Lines;
  std::string Line;
  while (std::getline(F, Line)) {
    std::istringstream S(Line);
    std::vector<std::string> Tokens;
    for (std::string T; S >> T;) Tokens.push_back(T);
    if (!Tokens.empty()) Lines.push_back(Tokens);
  }
  return Lines;
}

inline uint32_t ParseArgb(const std::string& Hex) { return static_cast<uint32_t>(std::stoul(Hex, nullptr, 16)); }

inline TGLVector4 ArgbVector(uint32_t Argb) {
  return GLColorValue(((Argb >> 16) & 0xFF) / 255.0f, ((Argb >> 8) & 0xFF) / 255.0f, (Argb & 0xFF) / 255.0f,
                      (Argb >> 24) / 255.0f);
}
