#include "imaging/loaders/FastInflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>

struct TFastInflater::TState {
  inflate_state Isal;
  int32_t HeaderGot = 0;  // header bytes read (2 when complete)
  uint8_t Header[2] = {};
  int32_t TrailerLeft = -1;  // check-value bytes still to skip once the data is inflated
  bool Damaged = false;
};

TFastInflater::TFastInflater() : F(new TState) {
  isal_inflate_init(&F->Isal);
  // Raw deflate: the header and the check value are read here, the check value not computed.
  F->Isal.crc_flag = ISAL_DEFLATE;
}

TFastInflater::~TFastInflater() = default;

void TFastInflater::SetInput(const uint8_t* Data, uint32_t Size) {
  F->Isal.next_in = const_cast<uint8_t*>(Data);
  F->Isal.avail_in = Size;
}

uint32_t TFastInflater::InputLeft() const { return F->Isal.avail_in; }

TFastInflater::TStatus TFastInflater::Inflate(uint8_t* Out, uint32_t Count, uint32_t& Produced) {
  Produced = 0;
  inflate_state& S = F->Isal;
  if (F->Damaged) return TStatus::Damaged;
  while (F->HeaderGot < 2) {
    if (S.avail_in == 0) return TStatus::NeedsInput;
    F->Header[F->HeaderGot++] = *S.next_in++;
    --S.avail_in;
    if (F->HeaderGot < 2) continue;
    const uint32_t Cmf = F->Header[0], Flg = F->Header[1];
    // Method 8 with a window of at most 32 KiB, the check bits right, no preset dictionary:
    // any other header zlib answers in its own way.
    if ((Cmf & 0x0F) != 8 || (Cmf >> 4) > 7 || (Cmf * 256 + Flg) % 31 != 0 || (Flg & 0x20) != 0) {
      F->Damaged = true;
      return TStatus::Damaged;
    }
  }
  if (F->TrailerLeft < 0) {
    S.next_out = Out;
    S.avail_out = Count;
    const int R = isal_inflate(&S);
    Produced = Count - S.avail_out;
    if (R < 0 || R == ISAL_NEED_DICT) {
      F->Damaged = true;
      return TStatus::Damaged;
    }
    // Unless its output is full, the inflater returns only once it needs input.
    if (S.block_state != ISAL_BLOCK_FINISH) return S.avail_out == 0 ? TStatus::OutputFull : TStatus::NeedsInput;
    // The whole bytes past the data's last bit that the inflater already took from the input
    // are the first bytes of the check value.
    F->TrailerLeft = 4 - std::min(4, S.read_in_length / 8);
  }
  const uint32_t Skip = std::min<uint32_t>(static_cast<uint32_t>(F->TrailerLeft), S.avail_in);
  S.next_in += Skip;
  S.avail_in -= Skip;
  F->TrailerLeft -= static_cast<int32_t>(Skip);
  return F->TrailerLeft == 0 ? TStatus::Done : TStatus::NeedsInput;
}
