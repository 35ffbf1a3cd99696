#include "foundation/ZLib.h"

#include <algorithm>
#include <memory>

#include "foundation/TextConv.h"

namespace {

// zlib's texts, by 2 - result code (Z_NEED_DICT = 2 first, Z_VERSION_ERROR = -6 last).
constexpr const char16_t* ZErrorTexts[] = {
    u"need dictionary", u"stream end",          u"",           u"file error", u"stream error",
    u"data error",      u"insufficient memory", u"buffer error", u"incompatible version", u"",
};

constexpr int32_t SkipChunk = 8192;

[[noreturn]] void InvalidOperation() { throw EZDecompressionError(u"Invalid ZStream operation!"); }

}  // namespace

std::u16string ZErrorText(int32_t Code) {
  const int64_t I = 2 - static_cast<int64_t>(Code);
  if (I < 0 || I >= static_cast<int64_t>(std::size(ZErrorTexts))) return {};
  return ZErrorTexts[I];
}

int32_t ZCheck(int32_t Code) {
  if (Code < 0) throw EZDecompressionError(ZErrorText(Code));
  return Code;
}

const char* GetZLibVersion() { return "1.2.11"; }

TCustomZStream::TCustomZStream(TStream* Source) : FSource(Source) {
  FSourcePos = FStartPos = Source->GetPosition();
}

void TCustomZStream::Progress() {
  if (OnProgress) OnProgress(*this);
}

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TZDecompressionStream(Source, MAX_WBITS) {}

TZDecompressionStream::TZDecompressionStream(TStream* Source, int WindowBits) : TCustomZStream(Source) {
  InitStream(WindowBits);
}

void TZDecompressionStream::InitStream(int WindowBits) {
  FZStream.next_in = FInBuffer;
  FZStream.avail_in = 0;
  ZCheck(inflateInit2(&FZStream, WindowBits));
  FInflaterReady = true;
}

void TZDecompressionStream::Dispose() {
  if (FInflaterReady) inflateEnd(&FZStream);
  FInflaterReady = false;
  TCustomZStream::Dispose();
}

int64_t TZDecompressionStream::GetPosition() { return static_cast<int64_t>(FZStream.total_out); }

int32_t TZDecompressionStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  // The output stays inside the caller's buffer.
  Count = CountInBuffer(Count, High, Offset);
  if (Count <= 0) return 0;
  FZStream.next_out = static_cast<Bytef*>(Buffer) + Offset;
  FZStream.avail_out = static_cast<uInt>(Count);
  // Another user of Source may have moved it.
  if (FSource->GetPosition() != FSourcePos) FSource->SetPosition(FSourcePos);
  while (FZStream.avail_out > 0 && FLastResult != Z_STREAM_END) {
    if (FZStream.avail_in == 0) {
      const int32_t N = FSource->ReadBuf(FInBuffer, InBufferSize - 1, InBufferSize);
      if (N > 0) {
        FZStream.next_in = FInBuffer;
        FZStream.avail_in = static_cast<uInt>(N);
        FSourcePos = FSource->GetPosition();
        Progress();
      } else {
        // The source is used up, but the inflater may still hold output that found no room
        // in the last read (bytes it already took); it gives them until it needs input.
        const uInt Room = FZStream.avail_out;
        const int Result = inflate(&FZStream, Z_NO_FLUSH);
        if (Result == Z_BUF_ERROR || FZStream.avail_out == Room) break;
        FLastResult = Result;
        if (FLastResult == Z_NEED_DICT) throw EZDecompressionError(ZErrorText(Z_NEED_DICT));
        ZCheck(FLastResult);
        continue;
      }
    }
    FLastResult = inflate(&FZStream, Z_NO_FLUSH);
    // Data that asks for a preset dictionary can never go on: an error, not an endless wait.
    if (FLastResult == Z_NEED_DICT) throw EZDecompressionError(ZErrorText(Z_NEED_DICT));
    ZCheck(FLastResult);
  }
  if (FLastResult == Z_STREAM_END && FZStream.avail_in > 0) {
    FSourcePos = FSource->GetPosition();
    FZStream.avail_in = 0;
  }
  return Count - static_cast<int32_t>(FZStream.avail_out);
}

int32_t TZDecompressionStream::Write(const void*, int32_t, int32_t, int32_t) { InvalidOperation(); }

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // The inflater's own count, whatever a descendant reports as its position.
  const int64_t Current = TZDecompressionStream::GetPosition();
  uint8_t Scratch[SkipChunk];
  if (Offset == 0 && Origin == soBeginning) {
    ZCheck(inflateReset(&FZStream));
    FZStream.next_in = FInBuffer;
    FZStream.avail_in = 0;
    FLastResult = Z_OK;
    // The next read moves Source back to where the compressed data starts.
    FSourcePos = FStartPos;
  } else if ((Origin == soCurrent && Offset >= 0) || (Origin == soBeginning && Offset > Current)) {
    int64_t Left = Origin == soCurrent ? Offset : Offset - Current;
    while (Left > 0) {
      const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, SkipChunk));
      if (ReadBuf(Scratch, SkipChunk - 1, N) != N) throw EStreamReadError();
      Left -= N;
    }
  } else if (Origin == soEnd && Offset == 0) {
    while (ReadBuf(Scratch, SkipChunk - 1, SkipChunk) > 0) {
    }
  } else {
    InvalidOperation();
  }
  return TZDecompressionStream::GetPosition();
}

TInflateStream::TInflateStream(TStream* Source, int64_t TotalSize)
    : TZDecompressionStream(Source, -MAX_WBITS), FTotalSize(TotalSize) {}

void TInflateStream::SetPosition(int64_t P) {
  if (P == FLastPos) return;
  Seek(P, soBeginning);
  FLastPos = P;
}

void TInflateStream::SetSize(int64_t) { InvalidOperation(); }

// The input and output functions zlib calls back. No exception may pass through zlib: a
// failure is kept and raised again once zlib has returned.
unsigned TInflator::PullInput(void* Self, z_const unsigned char** Buf) {
  auto* I = static_cast<TInflator*>(Self);
  try {
    const int32_t N = I->FSource->ReadBuf(I->FInBuffer, 32767, 32768);
    *Buf = I->FInBuffer;
    if (I->OnProgress) I->OnProgress(*I);
    return N > 0 ? static_cast<unsigned>(N) : 0;
  } catch (...) {
    I->FFailure = std::current_exception();
    return 0;
  }
}

int TInflator::PushOutput(void* Self, unsigned char* Buf, unsigned Len) {
  auto* I = static_cast<TInflator*>(Self);
  try {
    const int32_t N = I->FDest->WriteBuf(Buf, static_cast<int32_t>(Len) - 1, static_cast<int32_t>(Len));
    if (I->OnProgress) I->OnProgress(*I);
    return N < static_cast<int32_t>(Len) ? 1 : 0;
  } catch (...) {
    I->FFailure = std::current_exception();
    return 1;
  }
}

void TInflator::Inflate(TStream* Source, TStream* Dest) {
  FSource = Source;
  FDest = Dest;
  FFailure = nullptr;
  // The input buffer and the 32 KiB window in one block, for this call only.
  auto Buffers = std::make_unique<uint8_t[]>(2 * 32768);
  FInBuffer = Buffers.get();
  z_stream Z{};
  ZCheck(inflateBackInit(&Z, MAX_WBITS, Buffers.get() + 32768));
  const int R = inflateBack(&Z, PullInput, this, PushOutput, this);
  inflateBackEnd(&Z);
  FInBuffer = nullptr;
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
  if (R != Z_OK && R != Z_STREAM_END) ZCheck(R);
}
