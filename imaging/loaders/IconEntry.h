#pragma once
// What icon groups and icon files share: the directory entry of one icon image, and the
// reader of an icon image, which is either a whole PNG file or a DIB (info header, colours,
// AND mask).
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "imaging/Image.h"

// One directory entry. Width and height bytes of 0 mean 256 (IconSide). Id names the icon
// resource of a group's entry; ImageOffset places an icon file's image.
struct TIconDirEntry {
  uint8_t Width = 0;
  uint8_t Height = 0;
  uint8_t ColorCount = 0;
  uint8_t Reserved = 0;
  uint16_t Planes = 0;    // an icon file's cursor: the hot spot's x
  uint16_t BitCount = 0;  // an icon file's cursor: the hot spot's y
  uint32_t BytesInRes = 0;
  uint16_t Id = 0;
  uint32_t ImageOffset = 0;

  int32_t PixelWidth() const { return Width ? Width : 256; }
  int32_t PixelHeight() const { return Height ? Height : 256; }
};

// The icon image at the stream's position: a PNG file (by its signature) through the
// image-loader registry as ".png", else a DIB through DecodeIconDib; nil when neither reads
// it. A DIB whose colour table is cut short raises the stream's read error.
TRef<TImage> ReadIconImage(TStream* Stream);
