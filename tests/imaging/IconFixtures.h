#pragma once
// Icon images and icon files for the icon tests: 32-bit icon DIBs of one colour, PNG icon
// images, ICO files from their entries, and containers holding icon groups.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/gen/XqResWriter.h"

// A W x H icon DIB (info header with twice the height, BGRA rows, an empty AND mask) whose
// every pixel is the ARGB colour Color.
std::string IconDib(int32_t W, int32_t H, uint32_t Color = 0xFF102030);
// A W x H 8-bit RGBA PNG file.
std::string IconPng(int32_t W, int32_t H);

// One image of an ICO file: its directory's width and height bytes (0 for 256) and data.
// A cursor's entry holds its hotspot's x in Planes and y in BitCount.
struct TIcoImage {
  uint8_t Width;
  uint8_t Height;
  std::string Data;
  uint16_t BitCount = 32;
  uint16_t Planes = 1;
};
// An ICO file (Type 1) or cursor (Type 2): the directory, then the images in order.
std::string IcoFile(const std::vector<TIcoImage>& Images, uint16_t Type = 1);

// A container with one icon group "Name" whose entries list the given square sides in order,
// each entry naming an icon resource (Id 1, 2, ...) that holds a DIB of that side.
std::string IconGroupContainer(const std::string& Name, const std::vector<int32_t>& Sides);
