/*
 * Builds icon images, ICO files and icon group containers as byte strings, deriving each size and
 * offset from the data it describes.
 */
#include "IconFixtures.h"

#include "ImageFixtures.h"

std::string IconDib(int32_t W, int32_t H, uint32_t Color) {
  TBmpSpec Spec = BmpSpec(W, 2 * H, 32);
  std::string Pixel = LE32(Color);
  for (int32_t I = 0; I < W * H; ++I) Spec.Rows += Pixel;
  // The mask takes one bit a pixel in rows padded to 4 bytes: 24 x 24 needs (24 + 31) / 32 * 4 = 4
  // bytes a row, 96 in all.
  Spec.Rows += std::string(static_cast<size_t>((W + 31) / 32 * 4 * H), '\0');
  return MakeDibHeader(Spec) + Spec.Rows;
}

std::string IconPng(int32_t W, int32_t H) { return SimplePng(RandomPngImage(W, H, 8, 6, 0, 7)); }

std::string IcoFile(const std::vector<TIcoImage>& Images, uint16_t Type) {
  std::string Dir = LE16(0) + LE16(Type) + LE16(static_cast<uint32_t>(Images.size()));
  std::string Data;
  // Images start behind the 6-byte header and 16 bytes an entry: at 22 for one image, at 38 for
  // two.
  uint32_t Offset = static_cast<uint32_t>(6 + 16 * Images.size());
  for (const TIcoImage& I : Images) {
    Dir += std::string{static_cast<char>(I.Width), static_cast<char>(I.Height), 0, 0};
    Dir += LE16(I.Planes) + LE16(I.BitCount) + LE32(static_cast<uint32_t>(I.Data.size())) + LE32(Offset + static_cast<uint32_t>(Data.size()));
    Data += I.Data;
  }
  return Dir + Data;
}

std::string IconGroupContainer(const std::string& Name, const std::vector<int32_t>& Sides) {
  std::vector<TXqIconEntry> Entries;
  std::vector<TXqResRecord> Records;
  for (size_t I = 0; I < Sides.size(); ++I) {
    const std::string Dib = IconDib(Sides[I], Sides[I]);
    const auto Id = static_cast<uint16_t>(I + 1);
    Entries.push_back({Sides[I], Sides[I], 32, static_cast<uint32_t>(Dib.size()), Id});
    Records.push_back({"icon", "_" + std::to_string(Id), Dib});
  }
  // Goes in last, though to the front, because the entries need the sizes and Ids gathered in the
  // loop.
  Records.insert(Records.begin(), {"icogrp", Name, IconGroupPayload(Entries)});
  return XqResContainer(Records);
}
