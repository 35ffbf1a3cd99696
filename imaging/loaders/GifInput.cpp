/*
 * Serves bytes from a buffer that covers stream positions FStart to FStart + FFill, with FPos as
 * the reading place inside it. While attached, the stream itself stands at the end of that range,
 * which is why Refill can simply read on.
 */
#include "imaging/loaders/GifInput.h"

#include <algorithm>
#include <cstring>

void TGifInput::Attach(TStream* Stream) {
  FStream = Stream;
  const int64_t P = Stream->GetPosition();
  // Reuse needs the same stream and a position within the buffered range, its end included;
  // otherwise buffering starts afresh at P.
  if (Stream == FBuffered && P >= FStart && P <= FStart + FFill) {
    FPos = static_cast<int32_t>(P - FStart);
    Stream->SetPosition(FStart + FFill);
  } else {
    FStart = P;
    FPos = FFill = 0;
  }
  FBuffered = Stream;
}

void TGifInput::Detach() {
  if (FStream) FStream->SetPosition(Position());
  FStream = nullptr;
}

void TGifInput::Forget() {
  FBuffered = nullptr;
  FStart = 0;
  FPos = FFill = 0;
}

bool TGifInput::Refill() {
  if (FBuffer.empty()) FBuffer.resize(BufferSize);
  FStart += FFill;
  FPos = 0;
  FFill = std::max(FStream->Read(FBuffer.data(), BufferSize - 1, 0, BufferSize), 0);
  return FFill > 0;
}

void TGifInput::Seek(int64_t Position) {
  if (Position >= FStart && Position <= FStart + FFill) {
    FPos = static_cast<int32_t>(Position - FStart);
    return;
  }
  // Outside the buffer the bytes are dropped, and the next read refills from Position.
  FStream->SetPosition(Position);
  FStart = Position;
  FPos = FFill = 0;
}

int32_t TGifInput::Read(std::vector<uint8_t>* Dst, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    if (FPos == FFill && !Refill()) break;
    const int32_t N = std::min(Count - Done, FFill - FPos);
    if (Dst) Dst->insert(Dst->end(), FBuffer.begin() + FPos, FBuffer.begin() + FPos + N);
    FPos += N;
    Done += N;
  }
  return Done;
}

bool TGifInput::ReadExact(uint8_t* Dst, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I)
    if (!ReadByte(Dst[I])) return false;
  return true;
}
