#pragma once
// Turns a decoded PNG image buffer into a bitmap: the pixel format a PNG is delivered in and
// the conversion of its rows.
#include <functional>

#include "imaging/SysBitmap.h"
#include "imaging/loaders/SysPng.h"

// "A8R8G8B8" for palette images, grey or RGB with alpha, and grey or RGB images with a
// transparent key colour; "R8G8B8" for other grey and RGB images.
TPixelFormat* PngPixelFormat(const TPNGObject& Png);

// Fills Bitmap (of the image's size and exactly PngPixelFormat's format, else false) from the
// decoded image, top row first. Grey levels below 8 bits are scaled to 0..255, 16-bit
// samples already hold their high byte, and colours come gamma-corrected from the decoder.
// Palette pixels take their entry's colour and their tRNS value as alpha; the highest index
// whose tRNS value is 0 becomes transparent black. False for a palette image without PLTE;
// an index past the palette raises EPngError.
bool PngToBitmap(const TPNGObject& Png, TSysBitmap* Bitmap);

// A palette image decoded into Bitmap (PngPixelFormat's format, its indices at the start of
// each row): the indices become the colours PngToBitmap gives them. False, the rows left as
// they are, for an image without PLTE or with an index past the palette.
bool ExpandPngPaletteRows(const TPNGObject& Png, TSysBitmap& Bitmap);
// For a palette image whose PLTE has been read: the row expander of
// TPngTargetRows::ExpandPalette, with the colours and the check of ExpandPngPaletteRows as
// far as the chunks read so far give them. Nil without PLTE.
std::function<bool(const uint8_t* Indices, uint8_t* Row)> PngPaletteRowExpander(const TPNGObject& Png);
