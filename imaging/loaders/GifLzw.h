#pragma once
// The variable-length LZW of GIF image data: codes of 3 to 12 bits, least significant bit
// first, a 4096-entry table, clear and end codes. Each string is copied from where it was
// last written in the output (a table entry is a position and a length), so decoding never
// walks prefix chains and never writes outside its buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class TGifLzwResult {
  Complete,  // every index was produced
  EndCode,   // the end code came before the last index
  NoBits,    // the data ended before the last index
  BadCode,   // a code that is not in the table yet
};

class TGifLzwDecoder {
 public:
  // The most indices Size bytes of code data can give: a code of w bits gives at most 2^w
  // indices, so at most 4096 per 12 bits (2731 per byte), with room for one code's string.
  static std::size_t MaxIndicesFor(std::size_t Size) { return Size * 2731 + 4096; }
  // The next Decode produces Count indices (Count checked by the caller). The buffer grows as
  // the codes arrive, so data that ends early never pays for the indices it lacks.
  void Prepare(std::size_t Count);
  // Decodes the Count indices of the last Prepare from Data (the image's sub-blocks joined)
  // with minimum code size MinCodeSize; 12 and above fail the assertion "ClearCode too large".
  TGifLzwResult Decode(const uint8_t* Data, std::size_t Size, int MinCodeSize);
  // The indices, in the order of the data (all Count of them after Complete).
  const uint8_t* Indices() const { return FBuffer.data() + RootArea; }
  std::size_t Count() const { return FCount; }
  // Gives the memory back.
  void Release();

 private:
  // The buffer starts with the strings of the single-index codes: code c at position c.
  static constexpr std::size_t RootArea = 4096;
  std::vector<uint8_t> FBuffer;
  std::size_t FCount = 0;
  uint32_t FOffset[4096];
  uint16_t FLength[4096];
};
