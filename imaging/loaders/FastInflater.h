#pragma once
// A streaming inflater of zlib data, fed in pieces, about twice as fast as zlib (Intel's ISA-L
// underneath). It is meant for sound data: whatever zlib might read in another way it reports
// as damaged, so that the caller can read the stream again with zlib and get zlib's result.
// One difference it cannot see: a block whose Huffman code has lengths missing (an incomplete
// code, which zlib refuses when it reads the block's header) it reads, failing only where the
// data uses a missing code.
#include <cstdint>
#include <memory>

// Inflates one zlib stream: checks its 2-byte header (deflate, a window of 32 KiB or less, no
// preset dictionary; anything else counts as damaged), inflates the deflate data and skips the
// 4-byte Adler-32 after it without computing or checking it.
class TFastInflater {
 public:
  enum class TStatus {
    NeedsInput,  // it can go no further without more input
    OutputFull,  // the output is full: give more room and call again
    Done,       // the stream and its check value are read
    Damaged,    // bad header or data: what was inflated so far is not to be used
  };

  TFastInflater();
  ~TFastInflater();
  TFastInflater(const TFastInflater&) = delete;
  TFastInflater& operator=(const TFastInflater&) = delete;

  // Input for the next calls: Size bytes at Data, kept as they are until InputLeft() is 0.
  void SetInput(const uint8_t* Data, uint32_t Size);
  // Input bytes not taken yet (the inflater may hold taken bytes not inflated yet).
  uint32_t InputLeft() const;
  // Inflates into Out[0 .. Count) until it is full, the input is used up, the stream ends or
  // damage is found; Produced gets the bytes written.
  TStatus Inflate(uint8_t* Out, uint32_t Count, uint32_t& Produced);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};
