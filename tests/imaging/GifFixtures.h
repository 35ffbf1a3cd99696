#pragma once
// The GIF files of tests/tools/make_gifs.py, written once per test process into a temporary
// folder, and the helpers that check decoded pixels against the pictures the script drew.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "imaging/Bitmap.h"

// The bytes of <Name>.gif.
std::string GifFixture(const std::string& Name);
// A memory stream over them, at position 0.
TRef<TStream> GifStream(const std::string& Name);
// The ARGB colour of entry Index of the script's standard palette (alpha 255).
uint32_t FixtureColor(int32_t Index);
// The script's picture that compresses badly, index of (X, Y).
uint8_t FixturePattern(int32_t X, int32_t Y);
// Pixel (X, Y) of a 32-bit bitmap as ARGB.
uint32_t PixelAt(const TBitmap& Bitmap, int32_t X, int32_t Y);
// Checks a W x H block of Bitmap at (X0, 0) against a picture written as the script writes
// them ("0"-"9", "a"-"z": opaque palette entries; ".": alpha 0, any colour). Empty when they
// agree, else the first difference.
std::string CompareToPicture(const TBitmap& Bitmap, int32_t X0, const std::string& Picture);
