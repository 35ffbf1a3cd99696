#include "imaging/loaders/SysPng.h"

#include <libdeflate.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <tuple>
#include <utility>
#include <typeinfo>

#include "foundation/BufferStream.h"
#include "foundation/Unaligned.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/DecodeLimits.h"
#include "imaging/loaders/FastInflater.h"
#include "imaging/loaders/PngUnfilter.h"

namespace {

// Compressed input is read from the stream in blocks of this size.
constexpr int32_t InputBlock = 65535;
// Deflate cannot expand its input more than about 1032 times: the most image data that a
// given number of compressed bytes can hold.
constexpr int64_t MaxInflateRatio = 1032;
// Image data is inflated in requests of about this many bytes (whole rows).
constexpr int64_t BatchBytes = 1 << 18;

std::vector<TChunkClass>& ChunkClasses() {
  static std::vector<TChunkClass> Classes;
  return Classes;
}

template <class T>
std::unique_ptr<TChunk> MakeChunk(TPNGObject* Owner) {
  return std::make_unique<T>(Owner);
}

// A new buffer of Size zero bytes.
TPngBuffer ZeroedBuffer(int64_t Size) {
  TPngBuffer B;
  B.resize(static_cast<std::size_t>(Size));
  return B;
}

// Samples per pixel of a colour type; 0 for an unknown type.
int32_t SamplesOf(uint8_t ColorType) {
  switch (ColorType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    case 6: return 4;
    default: return 0;
  }
}

// The bit depths the PNG standard allows for each colour type.
bool LegalDepth(uint8_t ColorType, uint8_t Depth) {
  switch (ColorType) {
    case 0: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
    case 3: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    case 2: case 4: case 6: return Depth == 8 || Depth == 16;
    default: return false;
  }
}

// Bytes of one filtered row of Width pixels (without the filter byte).
int64_t FilteredRowBytes(int64_t Width, const TChunkIHDR& H) {
  return (Width * SamplesOf(H.ColorType) * H.BitDepth + 7) / 8;
}

// A text chunk's data split at its first zero byte: the keyword before it and the text after
// it (empty without a zero).
std::pair<std::string, std::string> SplitAtZero(const uint8_t* Data, uint32_t Size) {
  const std::string_view All(reinterpret_cast<const char*>(Data), Size);
  const std::size_t Zero = All.find('\0');
  if (Zero == std::string_view::npos) return {std::string(All), {}};
  return {std::string(All.substr(0, Zero)), std::string(All.substr(Zero + 1))};
}

// ---- Storing decoded rows into the image buffer.

// Writes the red, green and blue samples of Count pixels (N samples of Size bytes each, the
// high byte kept) as blue, green, red at D, DStep bytes apart, through Gamma
// unless Identity.
template <int N, int Size>
void StoreBGR(const uint8_t* Src, int32_t Count, uint8_t* D, int32_t DStep, bool Identity,
              const uint8_t* Gamma) {
  constexpr int32_t Step = N * Size;
  if (Identity) {
    for (int32_t I = 0; I < Count; ++I, D += DStep) {
      const uint8_t* P = Src + I * Step;
      D[0] = P[2 * Size];
      D[1] = P[Size];
      D[2] = P[0];
    }
  } else {
    for (int32_t I = 0; I < Count; ++I, D += DStep) {
      const uint8_t* P = Src + I * Step;
      D[0] = Gamma[P[2 * Size]];
      D[1] = Gamma[P[Size]];
      D[2] = Gamma[P[0]];
    }
  }
}

// Writes the samples of one decoded row (Count pixels, the first at column X0, each next DX
// columns on) into row Y of the header's buffer.
class TRowStore {
 public:
  TRowStore(TChunkIHDR& H, const uint8_t* Gamma) : FH(H), FGamma(Gamma) {
    FIdentity = true;
    for (int32_t I = 0; I < 256; ++I) FIdentity = FIdentity && Gamma[I] == I;
  }

  void Store(const uint8_t* Src, int32_t Count, int32_t Y, int32_t X0, int32_t DX) const {
    uint8_t* Dst = FH.ImageData.data() + static_cast<int64_t>(FH.Height - 1 - Y) * FH.BytesPerRow;
    uint8_t* Alpha = FH.ImageAlpha.empty() ? nullptr : FH.ImageAlpha.data() + static_cast<int64_t>(Y) * FH.Width;
    const bool Wide = FH.BitDepth == 16;
    switch (FH.ColorType) {
      case 0:
      case 3:
        if (FH.BitDepth < 8) StorePacked(Src, Count, Dst, Alpha, X0, DX);
        else StoreGrey(Src, Count, Dst, Alpha, X0, DX, Wide);
        break;
      case 4: StoreGreyAlpha(Src, Count, Dst, Alpha, X0, DX, Wide); break;
      case 2: StoreColor<3>(Src, Count, Dst, Alpha, X0, DX, Wide); break;
      case 6: StoreColor<4>(Src, Count, Dst, Alpha, X0, DX, Wide); break;
      default: break;
    }
  }

 private:
  // 1, 2 or 4 bits per sample, packed from the most significant bits on.
  void StorePacked(const uint8_t* Src, int32_t Count, uint8_t* Dst, uint8_t* Alpha, int32_t X0, int32_t DX) const {
    const int32_t D = FH.BitDepth;
    if (DX == 1 && X0 == 0 && !Alpha) {
      std::memcpy(Dst, Src, static_cast<std::size_t>((static_cast<int64_t>(Count) * D + 7) / 8));
      return;
    }
    const uint32_t Mask = (1u << D) - 1;
    const bool Keyed = Alpha && FH.HasKeyColor;
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t SrcBit = I * D;
      const uint32_t V = (Src[SrcBit >> 3] >> (8 - D - (SrcBit & 7))) & Mask;
      const int32_t X = X0 + I * DX;
      const int32_t DstBit = X * D;
      Dst[DstBit >> 3] = static_cast<uint8_t>(Dst[DstBit >> 3] | (V << (8 - D - (DstBit & 7))));
      if (Keyed) Alpha[X] = V == FH.KeyColor[0] ? 0 : 255;
    }
  }

  // One 8- or 16-bit sample per pixel (grey or palette index); 16 bits keep the high byte.
  void StoreGrey(const uint8_t* Src, int32_t Count, uint8_t* Dst, uint8_t* Alpha, int32_t X0, int32_t DX,
                 bool Wide) const {
    const int32_t Step = Wide ? 2 : 1;
    if (DX == 1 && !Wide) std::memcpy(Dst + X0, Src, static_cast<std::size_t>(Count));
    else
      for (int32_t I = 0; I < Count; ++I) Dst[X0 + I * DX] = Src[I * Step];
    if (Alpha && FH.HasKeyColor) {
      for (int32_t I = 0; I < Count; ++I) {
        const uint32_t V = Wide ? PeekWordBE(Src, I * 2u) : Src[I];
        Alpha[X0 + I * DX] = V == FH.KeyColor[0] ? 0 : 255;
      }
    }
  }

  void StoreGreyAlpha(const uint8_t* Src, int32_t Count, uint8_t* Dst, uint8_t* Alpha, int32_t X0, int32_t DX,
                      bool Wide) const {
    const int32_t Step = Wide ? 4 : 2;
    const int32_t AlphaAt = Wide ? 2 : 1;
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t X = X0 + I * DX;
      Dst[X] = Src[I * Step];
      Alpha[X] = Src[I * Step + AlphaAt];
    }
  }

  // RGB (N = 3) or RGB with alpha (N = 4): blue, green, red through the gamma table.
  template <int N>
  void StoreColor(const uint8_t* Src, int32_t Count, uint8_t* Dst, uint8_t* Alpha, int32_t X0, int32_t DX,
                  bool Wide) const {
    if (Wide) StoreColorSamples<N, 2>(Src, Count, Dst, Alpha, X0, DX);
    else StoreColorSamples<N, 1>(Src, Count, Dst, Alpha, X0, DX);
  }

  // Sample K of a pixel whose samples have Size bytes (the first one the high byte).
  template <int Size>
  static uint32_t SampleAt(const uint8_t* Pixel, int32_t K) {
    if constexpr (Size == 2) return PeekWordBE(Pixel, static_cast<uint32_t>(K) * 2);
    else return Pixel[K];
  }

  // Samples of Size bytes, the high byte kept. RGB with a key colour takes alpha from it.
  template <int N, int Size>
  void StoreColorSamples(const uint8_t* Src, int32_t Count, uint8_t* Dst, uint8_t* Alpha, int32_t X0,
                         int32_t DX) const {
    constexpr int32_t Step = N * Size;
    uint8_t* D = Dst + X0 * 3;
    const int32_t DStep = DX * 3;
    StoreBGR<N, Size>(Src, Count, D, DStep, FIdentity, FGamma);
    if constexpr (N == 4) {
      for (int32_t I = 0; I < Count; ++I) Alpha[X0 + I * DX] = Src[I * Step + 3 * Size];
    } else if (Alpha && FH.HasKeyColor) {
      for (int32_t I = 0; I < Count; ++I) {
        const uint8_t* P = Src + I * Step;
        const bool Key = SampleAt<Size>(P, 0) == FH.KeyColor[0] && SampleAt<Size>(P, 1) == FH.KeyColor[1] &&
                         SampleAt<Size>(P, 2) == FH.KeyColor[2];
        Alpha[X0 + I * DX] = Key ? 0 : 255;
      }
    }
  }

  TChunkIHDR& FH;
  const uint8_t* FGamma;
  bool FIdentity;
};

#if defined(__x86_64__)
#define VYK_PNG_SSSE3 1
// Whether the processor has SSSE3 (byte shuffles), asked once.
bool PngHasSsse3() {
  static const bool Has = __builtin_cpu_supports("ssse3");
  return Has;
}

// Swaps the first and third byte of 8-bit RGB pixels, five pixels a shuffle, as far as whole
// 16-byte loads and stores stay inside the Count pixels; the pixels done.
__attribute__((target("ssse3"))) int32_t PngSwapRgbSsse3(const uint8_t* Src, int32_t Count, uint8_t* Dst) {
  const __m128i Order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t I = 0;
  for (; I + 6 <= Count; I += 5) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + I * 3), _mm_shuffle_epi8(V, Order));
  }
  return I;
}
#endif

// Writes the samples of one decoded row straight into a bitmap's row, as PngToBitmap would
// convert them from the image buffer: grey levels scaled to 0..255, colours through the gamma
// table, alpha from the image or from the key colour. Palette indices are stored as the image
// buffer holds them, at the start of the row.
class TTargetStore {
 public:
  TTargetStore(const TChunkIHDR& H, const uint8_t* Gamma, const TPngTargetRows& Rows)
      : FH(H), FGamma(Gamma), FRows(Rows) {
    FIdentity = true;
    for (int32_t I = 0; I < 256; ++I) FIdentity = FIdentity && Gamma[I] == I;
    const int32_t Depth = std::min<int32_t>(H.BitDepth, 8);
    for (int32_t I = 0; I < 256; ++I)
      FLevels[I] = static_cast<uint8_t>(Depth < 8 ? I * 255 / ((1 << Depth) - 1) : I);
  }

  void Store(const uint8_t* Src, int32_t Count, int32_t Y, int32_t X0, int32_t DX) const {
    uint8_t* Dst = FRows.Top + Y * FRows.Pitch;
    const bool Wide = FH.BitDepth == 16;
    const bool Keyed = FH.HasKeyColor && FRows.BytesPerPixel == 4;
    switch (FH.ColorType) {
      case 0:
        if (FRows.BytesPerPixel == 4) StoreGrey<4>(Src, Count, Dst, X0, DX, Keyed);
        else StoreGrey<3>(Src, Count, Dst, X0, DX, false);
        break;
      case 4:
        if (Wide) StoreGreyAlpha<2>(Src, Count, Dst, X0, DX);
        else StoreGreyAlpha<1>(Src, Count, Dst, X0, DX);
        break;
      case 2:
        if (FRows.BytesPerPixel == 4) StoreColor<3, 4>(Src, Count, Dst, X0, DX, Wide, Keyed);
        else StoreColor<3, 3>(Src, Count, Dst, X0, DX, Wide, false);
        break;
      case 6: StoreColor<4, 4>(Src, Count, Dst, X0, DX, Wide, false); break;
      case 3: StoreIndices(Src, Count, Dst, X0, DX); break;
      default: break;
    }
  }

 private:
  // Indices of 1, 2 or 4 bits packed from the most significant bits on, or bytes.
  void StoreIndices(const uint8_t* Src, int32_t Count, uint8_t* Dst, int32_t X0, int32_t DX) const {
    const int32_t D = FH.BitDepth;
    if (DX == 1 && X0 == 0) {
      std::memcpy(Dst, Src, static_cast<std::size_t>((static_cast<int64_t>(Count) * D + 7) / 8));
      return;
    }
    if (D == 8) {
      for (int32_t I = 0; I < Count; ++I) Dst[X0 + I * DX] = Src[I];
      return;
    }
    const uint32_t Mask = (1u << D) - 1;
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t SrcBit = I * D;
      const uint32_t V = (Src[SrcBit >> 3] >> (8 - D - (SrcBit & 7))) & Mask;
      const int32_t DstBit = (X0 + I * DX) * D;
      Dst[DstBit >> 3] = static_cast<uint8_t>(Dst[DstBit >> 3] | (V << (8 - D - (DstBit & 7))));
    }
  }

  // Sample I of a grey row at the image's depth.
  uint32_t GreySample(const uint8_t* Src, int32_t I) const {
    const int32_t D = FH.BitDepth;
    if (D == 16) return PeekWordBE(Src, static_cast<uint32_t>(I) * 2);
    if (D == 8) return Src[I];
    const int32_t Bit = I * D;
    return (Src[Bit >> 3] >> (8 - D - (Bit & 7))) & ((1u << D) - 1);
  }

  template <int Out>
  void StoreGrey(const uint8_t* Src, int32_t Count, uint8_t* Dst, int32_t X0, int32_t DX, bool Keyed) const {
    const bool Wide = FH.BitDepth == 16;
    uint8_t* D = Dst + X0 * Out;
    if (Out == 3 && FH.BitDepth == 8) {
      for (int32_t I = 0; I < Count; ++I, D += DX * 3) D[0] = D[1] = D[2] = Src[I];
      return;
    }
    for (int32_t I = 0; I < Count; ++I, D += DX * Out) {
      const uint32_t V = GreySample(Src, I);
      const uint8_t L = FLevels[Wide ? V >> 8 : V];
      D[0] = L;
      D[1] = L;
      D[2] = L;
      if constexpr (Out == 4) D[3] = Keyed && V == FH.KeyColor[0] ? 0 : 255;
    }
  }

  template <int Size>
  void StoreGreyAlpha(const uint8_t* Src, int32_t Count, uint8_t* Dst, int32_t X0, int32_t DX) const {
    uint8_t* D = Dst + X0 * 4;
    for (int32_t I = 0; I < Count; ++I, D += DX * 4) {
      const uint8_t* P = Src + I * 2 * Size;
      D[0] = D[1] = D[2] = P[0];
      D[3] = P[Size];
    }
  }

  // RGB (N = 3) or RGBA (N = 4) samples of 1 or 2 bytes into Out bytes a pixel.
  template <int N, int Out>
  void StoreColor(const uint8_t* Src, int32_t Count, uint8_t* Dst, int32_t X0, int32_t DX, bool Wide,
                  bool Keyed) const {
    if (Wide) StoreColorSamples<N, Out, 2>(Src, Count, Dst + X0 * Out, DX * Out, Keyed);
    else if (N == 4 && FIdentity && DX == 1) StoreRgbaRun(Src, Count, Dst + X0 * 4);
    else if (N == 3 && Out == 3 && FIdentity && DX == 1) StoreRgbRun(Src, Count, Dst + X0 * 3);
    else StoreColorSamples<N, Out, 1>(Src, Count, Dst + X0 * Out, DX * Out, Keyed);
  }

  // The common case of 8-bit RGB without gamma: red and blue swapped in each pixel.
  static void StoreRgbRun(const uint8_t* Src, int32_t Count, uint8_t* Dst) {
    int32_t I = 0;
#if VYK_PNG_SSSE3
    if (PngHasSsse3()) I = PngSwapRgbSsse3(Src, Count, Dst);
#endif
    for (; I < Count; ++I) {
      Dst[I * 3] = Src[I * 3 + 2];
      Dst[I * 3 + 1] = Src[I * 3 + 1];
      Dst[I * 3 + 2] = Src[I * 3];
    }
  }

  // The common case of 8-bit RGBA without gamma: red and blue swapped in each 32-bit pixel.
  static void StoreRgbaRun(const uint8_t* Src, int32_t Count, uint8_t* Dst) {
    for (int32_t I = 0; I < Count; ++I) {
      uint32_t V;
      std::memcpy(&V, Src + I * 4, 4);
      V = (V & 0xFF00FF00u) | ((V & 0xFFu) << 16) | ((V >> 16) & 0xFFu);
      std::memcpy(Dst + I * 4, &V, 4);
    }
  }

  template <int N, int Out, int Size>
  void StoreColorSamples(const uint8_t* Src, int32_t Count, uint8_t* D, int32_t DStep, bool Keyed) const {
    constexpr int32_t Step = N * Size;
    uint8_t* const First = D;
    StoreBGR<N, Size>(Src, Count, D, DStep, FIdentity, FGamma);
    if constexpr (N == 3 && Out == 3) return;
    D = First;
    for (int32_t I = 0; I < Count; ++I, D += DStep) {
      const uint8_t* P = Src + I * Step;
      if constexpr (N == 4) {
        D[3] = P[3 * Size];
      } else if constexpr (Out == 4) {
        bool Key = Keyed;
        for (int32_t K = 0; K < 3 && Key; ++K)
          Key = (Size == 2 ? PeekWordBE(P, static_cast<uint32_t>(K) * 2) : P[K]) == FH.KeyColor[K];
        D[3] = Key ? 0 : 255;
      }
    }
  }

  const TChunkIHDR& FH;
  const uint8_t* FGamma;
  TPngTargetRows FRows;
  bool FIdentity;
  uint8_t FLevels[256];
};

// ---- The inflater over the image data, following the run of IDAT chunks.

// Thrown by a reader using the fast inflater at the first sign of trouble (damaged data, a
// header zlib might take, data or chunks ending early, a read failing): the image data is
// then read again from its start with zlib, which gives zlib's result exactly.
struct TPngFastInflateGaveUp {};

std::atomic<bool> PngFastInflateOn{true};

class TImageDataReader {
 public:
  // Fast: inflates with TFastInflater, which is trusted only with sound data (see
  // TPngFastInflateGaveUp); else with zlib.
  TImageDataReader(TStream* Stream, uint32_t Size, bool Fast)
      : FStream(Stream), FIn(new uint8_t[InputBlock]) {
    FPos = Stream->GetPosition();
    FEndPos = FPos + Size;
    if (Fast) {
      FFast = std::make_unique<TFastInflater>();
      return;
    }
    const int R = inflateInit(&FZ);
    if (R != Z_OK) throw EPNGZLIBError(R);
    FReady = true;
    // The Adler-32 of the image data is neither computed nor checked, as the chunks' CRCs
    // are not: damage shows in the data itself.
    inflateValidate(&FZ, 0);
  }
  ~TImageDataReader() {
    if (FReady) inflateEnd(&FZ);
  }

  // Inflates up to Count bytes into Out; the bytes produced. Fewer when the compressed data
  // or the stream ends.
  int32_t Request(uint8_t* Out, int32_t Count) {
    if (FFast) return FastRequest(Out, Count);
    FZ.next_out = Out;
    FZ.avail_out = static_cast<uInt>(Count);
    while (FZ.avail_out > 0 && !FEnded) {
      if (FZ.avail_in == 0) {
        const int32_t Got = ReadInput();
        if (Got <= 0) break;
        FZ.next_in = FIn.get();
        FZ.avail_in = static_cast<uInt>(Got);
      }
      const int R = inflate(&FZ, Z_NO_FLUSH);
      if (R == Z_STREAM_END) FEnded = true;
      else if (R < 0 || R == Z_NEED_DICT) throw EPNGZLIBError(R);
    }
    return Count - static_cast<int32_t>(FZ.avail_out);
  }

  // With the fast inflater, after the last row: zlib, filling the last row, reads on through
  // whatever the data holds before its next output byte (the end of a block, the next block's
  // header) and fails there if it is damaged. The fast inflater reads on as far, within the
  // chunk in hand (zlib reads no further), and gives up on damage.
  void CheckEnd() {
    if (!FFast || FEnded) return;
    uint8_t Scratch[64];
    for (;;) {
      uint32_t Produced = 0;
      const TFastInflater::TStatus S = FFast->Inflate(Scratch, sizeof Scratch, Produced);
      if (S == TFastInflater::TStatus::Damaged) throw TPngFastInflateGaveUp();
      if (S != TFastInflater::TStatus::NeedsInput || Produced > 0 || FPos >= FEndPos) return;
      const int32_t Want = static_cast<int32_t>(std::min<int64_t>(InputBlock, FEndPos - FPos));
      int32_t Got = 0;
      try {
        Got = FStream->Read(FIn.get(), InputBlock - 1, 0, Want);
      } catch (...) {
        throw TPngFastInflateGaveUp();
      }
      if (Got <= 0) return;
      FPos += Got;
      FFast->SetInput(FIn.get(), static_cast<uint32_t>(Got));
    }
  }

  // Ends the inflater and reads the CRC of the current chunk, from its end.
  void Finish() {
    if (FReady) inflateEnd(&FZ);
    FReady = false;
    if (FPos < FEndPos) FStream->SetPosition(FEndPos);
    FStream->ReadUInt32BE();
  }

 private:
  int32_t FastRequest(uint8_t* Out, int32_t Count) {
    uint32_t Done = 0;
    while (Done < static_cast<uint32_t>(Count) && !FEnded) {
      uint32_t Produced = 0;
      const TFastInflater::TStatus S = FFast->Inflate(Out + Done, static_cast<uint32_t>(Count) - Done, Produced);
      Done += Produced;
      if (S == TFastInflater::TStatus::Damaged) throw TPngFastInflateGaveUp();
      if (S == TFastInflater::TStatus::Done) FEnded = true;
      if (S != TFastInflater::TStatus::NeedsInput) continue;
      // Zlib, out of input here, would stop short or fail: it reads the data instead.
      int32_t Got = 0;
      try {
        Got = ReadInput();
      } catch (...) {
        throw TPngFastInflateGaveUp();
      }
      if (Got <= 0) throw TPngFastInflateGaveUp();
      FFast->SetInput(FIn.get(), static_cast<uint32_t>(Got));
    }
    return static_cast<int32_t>(Done);
  }

  // Reads the next block of compressed data into FIn, following the run of IDAT chunks; the
  // bytes read (0 when the stream ends).
  int32_t ReadInput() {
    while (FPos >= FEndPos) NextChunk();  // empty chunks hold nothing
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(InputBlock, FEndPos - FPos));
    const int32_t Got = Want > 0 ? FStream->Read(FIn.get(), InputBlock - 1, 0, Want) : 0;
    if (Got > 0) FPos += Got;
    return Got;
  }

  // The current chunk is used up: the next one must continue the image data.
  void NextChunk() {
    FStream->SetPosition(FEndPos);
    FStream->ReadUInt32BE();  // CRC, not checked
    const uint32_t Length = FStream->ReadUInt32BE();
    char Name[4];
    if (FStream->ReadBuf(Name, 3, 4) != 4 || std::memcmp(Name, "IDAT", 4) != 0) throw EPNGMissingMultipleIDAT();
    FPos = FStream->GetPosition();
    FEndPos = FPos + Length;
  }

  TStream* FStream;
  std::unique_ptr<uint8_t[]> FIn;
  std::unique_ptr<TFastInflater> FFast;
  z_stream FZ{};
  bool FReady = false;
  bool FEnded = false;
  int64_t FPos = 0;
  int64_t FEndPos = 0;
};

// ---- The image data held whole: the run of IDAT chunks joined and inflated in one call.

// The compressed data of the run of IDAT chunks whose first chunk's data (FirstSize bytes)
// starts at the stream's position: read in place from an in-memory stream when the run is one
// chunk, else copied into one block.
class TJoinedImageData {
 public:
  // False when the run is not whole in the stream (a chunk, or its CRC, passes its end) or
  // holds more than MaxBytes; the stream's position is then undefined.
  bool Read(TStream* Stream, uint32_t FirstSize, int64_t MaxBytes) {
    const int64_t StreamSize = Stream->GetSize();
    const int64_t Start = Stream->GetPosition();
    std::vector<std::pair<int64_t, uint32_t>> Chunks{{Start, FirstSize}};
    int64_t Total = FirstSize;
    int64_t Pos = Start + int64_t{FirstSize} + 4;
    if (StreamSize < 0 || Pos > StreamSize) return false;
    while (Pos + 8 <= StreamSize) {
      uint8_t Head[8];
      Stream->SetPosition(Pos);
      if (Stream->Read(Head, 7, 0, 8) != 8 || std::memcmp(Head + 4, "IDAT", 4) != 0) break;
      const uint32_t Length = PeekUInt32BE(Head, 0);
      if (Pos + 8 + int64_t{Length} + 4 > StreamSize) return false;
      Chunks.emplace_back(Pos + 8, Length);
      Total += Length;
      Pos += 8 + int64_t{Length} + 4;
    }
    if (Total > MaxBytes) return false;
    FEnd = Pos;
    FSize = Total;
    if (Chunks.size() == 1) {
      if (auto* M = dynamic_cast<TBufferStream<std::vector<uint8_t>>*>(Stream)) {
        FData = M->Memory() + Start;
        return true;
      }
      if (auto* M = dynamic_cast<TBufferStream<std::string>*>(Stream)) {
        FData = M->Memory() + Start;
        return true;
      }
    }
    FCopy.reset(new uint8_t[static_cast<std::size_t>(std::max<int64_t>(Total, 1))]);
    int64_t Done = 0;
    for (const auto& [At, Length] : Chunks) {
      Stream->SetPosition(At);
      for (int64_t Left = Length; Left > 0;) {
        const auto Want = static_cast<int32_t>(std::min<int64_t>(Left, 1 << 30));
        const int32_t Got = Stream->Read(FCopy.get() + Done, Want - 1, 0, Want);
        if (Got <= 0) return false;
        Done += Got;
        Left -= Got;
      }
    }
    FData = FCopy.get();
    return true;
  }

  const uint8_t* Data() const { return FData; }
  int64_t Size() const { return FSize; }
  // The stream position after the run's last CRC.
  int64_t End() const { return FEnd; }

 private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FEnd = 0;
  std::unique_ptr<uint8_t[]> FCopy;
};

// Inflates the zlib stream of Source into exactly OutSize bytes at Out with libdeflate (the
// Adler-32 not checked, as the streaming path does not check it). False unless the stream
// fills Out exactly: anything else (damage, data cut short or running on, a window other
// than 32 KiB, which zlib would hold the data to) is left to the streaming path.
bool InflateWhole(const uint8_t* Source, int64_t SourceSize, uint8_t* Out, int64_t OutSize) {
  if (SourceSize < 2) return false;
  const uint32_t Cmf = Source[0], Flg = Source[1];
  if (Cmf != 0x78 || (Cmf * 256 + Flg) % 31 != 0 || (Flg & 0x20) != 0) return false;
  struct TFree {
    void operator()(libdeflate_decompressor* D) const noexcept { libdeflate_free_decompressor(D); }
  };
  const std::unique_ptr<libdeflate_decompressor, TFree> D(libdeflate_alloc_decompressor());
  if (!D) return false;
  std::size_t Actual = 0;
  const libdeflate_result R = libdeflate_deflate_decompress(D.get(), Source + 2, static_cast<std::size_t>(SourceSize - 2),
                                                            Out, static_cast<std::size_t>(OutSize), &Actual);
  return R == LIBDEFLATE_SUCCESS && Actual == static_cast<std::size_t>(OutSize);
}

// Whether the chunks from Pos on, up to IEND, hold no PLTE or tRNS chunk: the colours of a
// palette image known when its data begins are then its final ones. False when the stream
// ends before IEND. Moves the stream.
bool PngColoursFinalFrom(TStream* Stream, int64_t Pos) {
  const int64_t Size = Stream->GetSize();
  while (Pos + 8 <= Size) {
    uint8_t Head[8];
    Stream->SetPosition(Pos);
    if (Stream->Read(Head, 7, 0, 8) != 8) return false;
    if (std::memcmp(Head + 4, "IEND", 4) == 0) return true;
    if (std::memcmp(Head + 4, "PLTE", 4) == 0 || std::memcmp(Head + 4, "tRNS", 4) == 0) return false;
    Pos += 12 + int64_t{PeekUInt32BE(Head, 0)};
  }
  return false;
}

// Adam7: first column, first row, column step and row step of each pass.
struct TPass {
  int32_t X0, Y0, DX, DY;
};
constexpr TPass Adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

}  // namespace

// ---- Chunks

void TChunk::ResizeData(uint32_t Size) {
  FData.assign(static_cast<std::size_t>(Size) + 1, 0);
  FDataSize = Size;
}

bool TChunk::ReadData(TStream* Stream, uint32_t Size) {
  const int64_t StreamSize = Stream->GetSize();
  const int64_t Remaining = StreamSize >= 0 ? std::max<int64_t>(StreamSize - Stream->GetPosition(), 0) : -1;
  // What the stream can still give, so a declared length cannot make us allocate more.
  const int64_t Expected = Remaining >= 0 ? std::min<int64_t>(Size, Remaining) : std::min<int64_t>(Size, 1 << 20);
  FData.assign(static_cast<std::size_t>(Expected) + 1, 0);
  int64_t Done = 0;
  while (Done < Size) {
    if (Done == static_cast<int64_t>(FData.size()) - 1) {
      if (Remaining >= 0) break;
      FData.resize(static_cast<std::size_t>(std::min<int64_t>(Size, Done * 2)) + 1, 0);
    }
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(FData.size()) - 1 - Done, 1 << 30));
    const int32_t Got = Stream->Read(FData.data() + Done, Want - 1, 0, Want);
    if (Got <= 0) break;
    Done += Got;
  }
  FData.resize(static_cast<std::size_t>(Done) + 1);
  FData[static_cast<std::size_t>(Done)] = 0;
  FDataSize = static_cast<uint32_t>(Done);
  return Done == Size;
}

bool TChunk::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  FName = Name;
  ReadData(Stream, Size);
  Stream->ReadUInt32BE();  // CRC, not checked
  return true;
}

bool TChunkIHDR::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() < 13) throw EPngInvalidIHDR();
  const uint8_t* D = Data();
  Width = PeekUInt32BE(D, 0);
  Height = PeekUInt32BE(D, 4);
  BitDepth = D[8];
  ColorType = D[9];
  CompressionMethod = D[10];
  FilterMethod = D[11];
  InterlaceMethod = D[12];
  if (Width > 65535 || Height > 65535) throw EPNGSizeExceeds();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  // A combination the standard does not define cannot be decoded safely.
  if (!LegalDepth(ColorType, BitDepth)) throw EPngInvalidIHDR();
  if (int64_t{Width} * Height > MaxDecodePixels) throw EPNGSizeExceeds();
  // The filtered image data cannot be larger than what the rest of the stream inflates to.
  const int64_t StreamSize = Stream->GetSize();
  if (StreamSize >= 0) {
    const int64_t Compressed = std::max<int64_t>(StreamSize - Stream->GetPosition(), 0);
    const int64_t Raw = int64_t{Height} * (FilteredRowBytes(Width, *this) + 1);
    if (Raw > (Compressed + 1) * MaxInflateRatio) throw EPngUnexpectedEnd();
  }

  BitsPerPixel = ColorType == 2 || ColorType == 6 ? 24 : std::min<int32_t>(BitDepth, 8);
  UsesPalette = BitsPerPixel != 24;
  BytesPerRow = static_cast<int32_t>(((int64_t{BitsPerPixel} * Width + 31) & ~int64_t{31}) / 8);
  HasKeyColor = false;
  ImageData = TPngBuffer();
  ImageAlpha = TPngBuffer();
  if (!Owner()->HasPixelTarget()) AllocateBuffers();
  std::fill(std::begin(Palette), std::end(Palette), TPngPaletteEntry{});
  return true;
}

void TChunkIHDR::AllocateBuffers() {
  ImageData = ZeroedBuffer(int64_t{BytesPerRow} * Height);
  ImageAlpha = ColorType == 4 || ColorType == 6 || HasKeyColor ? ZeroedBuffer(int64_t{Width} * Height) : TPngBuffer();
}

bool TChunkPLTE::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() % 3 != 0 || DataSize() > 768) throw EPNGInvalidPalette();
  Count = static_cast<int32_t>(DataSize() / 3);
  TChunkIHDR* H = Owner()->Header();
  const uint8_t* Gamma = Owner()->GammaTable;
  for (int32_t J = 0; J < Count; ++J) {
    const uint8_t* P = Data() + J * 3;
    H->Palette[J] = {Gamma[P[2]], Gamma[P[1]], Gamma[P[0]], 0};
  }
  return true;
}

bool TChunktRNS::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() > 256) throw EPNGInvalidPalette();
  std::fill(std::begin(PaletteValues), std::end(PaletteValues), 255);
  std::memcpy(PaletteValues, Data(), DataSize());
  TChunkIHDR* H = Owner()->Header();
  if (H->ColorType == 0 || H->ColorType == 2) {
    BitTransparency = true;
    // The key colour counts only before the image data, whose decoding applies it.
    const uint32_t Needed = H->ColorType == 0 ? 2 : 6;
    if (DataSize() >= Needed && !Owner()->FSeenImageData) {
      for (uint32_t I = 0; I < Needed / 2; ++I) H->KeyColor[I] = PeekWordBE(Data(), I * 2);
      H->HasKeyColor = true;
      // With a pixel target the buffers are made when the image data begins, if at all.
      if (!Owner()->HasPixelTarget()) H->ImageAlpha = ZeroedBuffer(int64_t{H->Width} * H->Height);
    }
  } else {
    // Only fully transparent and fully opaque entries: one-colour transparency.
    BitTransparency = true;
    for (uint32_t I = 0; I < DataSize(); ++I) BitTransparency = BitTransparency && (Data()[I] == 0 || Data()[I] == 255);
  }
  return true;
}

bool TChunkgAMA::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() == 4) {
    Gamma = PeekUInt32BE(Data(), 0);
  } else {
    ResizeData(4);
    Gamma = 1;
  }
  if (Gamma != 0) {
    const double Exponent = 1.0 / (Gamma / 100000.0 * 2.2);
    for (int32_t I = 0; I < 256; ++I)
      Owner()->GammaTable[I] = I == 0 ? 0 : static_cast<uint8_t>(std::lround(std::pow(I / 255.0, Exponent) * 255));
  }
  return true;
}

bool TChunktIME::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() == 7) {
    const uint8_t* D = Data();
    Year = PeekWordBE(D, 0);
    Month = D[2];
    Day = D[3];
    Hour = D[4];
    Minute = D[5];
    Second = D[6];
  }
  return true;
}

bool TChunktEXt::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() > 2) std::tie(Keyword, Text) = SplitAtZero(Data(), DataSize());
  return true;
}

bool TChunkzTXt::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  TChunk::LoadFromStream(Stream, Name, Size);
  if (DataSize() > 3) Keyword = SplitAtZero(Data(), DataSize()).first;
  return true;
}

bool TChunkIDAT::LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) {
  SetName(Name);
  TPNGObject& Png = *Owner();
  TChunkIHDR& H = *Png.Header();
  const int32_t W = static_cast<int32_t>(H.Width), Ht = static_cast<int32_t>(H.Height);
  const int64_t FullRow = FilteredRowBytes(W, H) + 1;  // with its filter byte
  const int64_t RawBytes = int64_t{Ht} * FullRow;
  // Whole data at hand and rows no longer than the bitmap's: the data can be inflated into
  // the bitmap's block (see DecodeWhole), which then needs at most one byte a row more.
  const int32_t LeastPixelBytes = H.ColorType == 4 || H.ColorType == 6 || H.HasKeyColor ? 4 : 3;
  const bool Whole = H.InterlaceMethod == 0 && Stream->GetSize() >= 0 && FullRow - 1 <= int64_t{W} * LeastPixelBytes;
  TPngTargetRows& Target = Png.FTargetRows;
  Target = {};
  if (Whole) Target.WantBlockBytes = RawBytes;
  Png.FIntoTarget = Png.FTarget && (H.ColorType != 3 || Png.FindChunk<TChunkPLTE>()) && Png.FTarget(Png, Target);
  if (!Png.FIntoTarget && Png.FTarget) H.AllocateBuffers();
  const int32_t Samples = SamplesOf(H.ColorType);
  const TPngUnfilter Unfilter = PngUnfilterFor(std::max(1, Samples * H.BitDepth / 8));
  const TRowStore BufferStore(H, Png.GammaTable);
  const TTargetStore TargetStore(H, Png.GammaTable, Target);
  const auto Store = [&](const uint8_t* Src, int32_t Count, int32_t Y, int32_t X0, int32_t DX) {
    if (Png.FIntoTarget) TargetStore.Store(Src, Count, Y, X0, DX);
    else BufferStore.Store(Src, Count, Y, X0, DX);
  };

  // The whole image data inflated in one call into the end of the target's block (Used
  // bytes: the rows or the filtered data, whichever is larger), then each row copied out,
  // unfiltered and stored into its bitmap row. Row Y of the bitmap ends at or before the
  // filtered data of row Y + 1 begins, so a row stored never reaches data still to be read.
  // False, with the rows zero and the stream back at the data, when the data is not whole
  // and sound: the streaming path then reads it. A palette image whose colours are final
  // gets its pixels row by row (ExpandPalette); an index past the palette sends it back to
  // the streaming path, which stores indices.
  const auto DecodeWhole = [&]() -> bool {
    const int64_t Used = std::max(int64_t{Ht} * Target.Pitch, RawBytes);
    if (Target.Pitch <= 0 || Target.BlockBytes < Used) return false;
    const int64_t DataStart = Stream->GetPosition();
    TJoinedImageData Joined;
    // Only data that is small beside the image goes this way (flat graphics, screenshots):
    // inflating it is where the one call gains most, and a copy of it adds little to the
    // peak memory. Photographs compress to half their size or so: inflated whole, their rows
    // leave the cache before they are unfiltered, and fresh memory for a copy of the data
    // costs more than the faster inflate saves. They stream.
    if (!Joined.Read(Stream, Size, RawBytes / 10)) {
      Stream->SetPosition(DataStart);
      return false;
    }
    if (!InflateWhole(Joined.Data(), Joined.Size(), Target.Top + (Used - RawBytes), RawBytes)) {
      std::memset(Target.Top, 0, static_cast<std::size_t>(Used));
      Stream->SetPosition(DataStart);
      return false;
    }
    const uint8_t* Data = Target.Top + (Used - RawBytes);
    const int32_t Len = static_cast<int32_t>(FullRow - 1);
    // Bytes each bitmap row gets: whole pixels; the rest up to the pitch is cleared of the
    // data inflated there. A palette row gets its indices only and is left as it is past
    // them: the expansion into colours writes every byte of it.
    const int64_t Written = H.ColorType == 3 ? Target.Pitch : int64_t{W} * Target.BytesPerPixel;
    const bool Expand = H.ColorType == 3 && Target.ExpandPalette && PngColoursFinalFrom(Stream, Joined.End());
    std::vector<uint8_t> Two(static_cast<std::size_t>(FullRow) * 2);
    uint8_t* Cur = Two.data();
    uint8_t* Prev = Two.data() + FullRow;
    for (int32_t Y = 0; Y < Ht; ++Y) {
      std::memcpy(Cur, Data + Y * FullRow, static_cast<std::size_t>(FullRow));
      Unfilter(Cur[0], Cur + 1, Prev + 1, Len);
      if (!Expand) {
        Store(Cur + 1, W, Y, 0, 1);
      } else if (!Target.ExpandPalette(Cur + 1, Target.Top + Y * Target.Pitch)) {
        std::memset(Target.Top, 0, static_cast<std::size_t>(Used));
        Stream->SetPosition(DataStart);
        return false;
      }
      if (Written < Target.Pitch)
        std::memset(Target.Top + Y * Target.Pitch + Written, 0, static_cast<std::size_t>(Target.Pitch - Written));
      std::swap(Cur, Prev);
    }
    Png.FPaletteExpanded = Expand;
    Stream->SetPosition(Joined.End());
    return true;
  };
  if (Png.FIntoTarget && Whole && W > 0 && Ht > 0 && DecodeWhole()) return true;

  // Rows are inflated several at a time: fewer calls, and less of zlib's copying into its
  // window, than one call a row.
  const int64_t BatchRows = std::max<int64_t>(1, BatchBytes / FullRow);
  std::vector<uint8_t> Batch(static_cast<std::size_t>(BatchRows * FullRow));
  std::vector<uint8_t> PrevRow(static_cast<std::size_t>(FullRow));

  // Streams the image data from the stream's position through a reader (Fast: see
  // TImageDataReader) into the rows.
  const auto StreamRows = [&](bool Fast) {
    TImageDataReader Reader(Stream, Size, Fast);

    // Decodes Rows rows of PassWidth pixels; row R goes to image row Y0 + R * DY, its pixels
    // from column X0 every DX columns. Stops at the first row the data does not reach; a row
    // it reaches in part is decoded with the rest zero.
    auto DecodeRows = [&](int32_t PassWidth, int32_t Rows, int32_t X0, int32_t Y0, int32_t DX, int32_t DY) {
      const int32_t Len = static_cast<int32_t>(FilteredRowBytes(PassWidth, H));
      const uint8_t* Prev = PrevRow.data();
      std::memset(PrevRow.data(), 0, static_cast<std::size_t>(Len) + 1);
      for (int32_t R = 0; R < Rows;) {
        const int32_t Count = static_cast<int32_t>(std::min<int64_t>(BatchRows, Rows - R));
        const int32_t Want = Count * (Len + 1);
        const int32_t Got = Reader.Request(Batch.data(), Want);
        if (Got < Want) std::memset(Batch.data() + Got, 0, static_cast<std::size_t>(Want - Got));
        const int32_t Reached = (Got + Len) / (Len + 1);
        for (int32_t I = 0; I < Reached; ++I, ++R) {
          uint8_t* Cur = Batch.data() + static_cast<std::ptrdiff_t>(I) * (Len + 1);
          Unfilter(Cur[0], Cur + 1, Prev + 1, Len);
          Store(Cur + 1, PassWidth, Y0 + R * DY, X0, DX);
          Prev = Cur;
        }
        if (Got < Want) return;
        std::memcpy(PrevRow.data(), Prev, static_cast<std::size_t>(Len) + 1);
        Prev = PrevRow.data();
      }
    };

    if (W > 0 && Ht > 0) {
      if (H.InterlaceMethod == 0) {
        DecodeRows(W, Ht, 0, 0, 1, 1);
      } else {
        for (const TPass& P : Adam7) {
          const int32_t PassWidth = W > P.X0 ? (W - P.X0 + P.DX - 1) / P.DX : 0;
          const int32_t Rows = Ht > P.Y0 ? (Ht - P.Y0 + P.DY - 1) / P.DY : 0;
          if (PassWidth == 0 || Rows == 0) continue;
          DecodeRows(PassWidth, Rows, P.X0, P.Y0, P.DX, P.DY);
        }
      }
      Reader.CheckEnd();
    }
    Reader.Finish();
  };

  // The fast inflater reads sound data; at the first sign of trouble the rows go back to zero
  // and zlib reads the data again from its start, for zlib's result in every case.
  if (W > 0 && Ht > 0 && PngFastInflateOn.load(std::memory_order_relaxed)) {
    const int64_t DataStart = Stream->GetPosition();
    try {
      StreamRows(true);
      return true;
    } catch (const TPngFastInflateGaveUp&) {
      if (Png.FIntoTarget) {
        const auto RowBytes = static_cast<std::size_t>(int64_t{W} * std::max(1, Target.BytesPerPixel));
        for (int32_t Y = 0; Y < Ht; ++Y) std::memset(Target.Top + Y * Target.Pitch, 0, RowBytes);
      } else {
        std::fill(H.ImageData.begin(), H.ImageData.end(), uint8_t{0});
        std::fill(H.ImageAlpha.begin(), H.ImageAlpha.end(), uint8_t{0});
      }
      Stream->SetPosition(DataStart);
    }
  }
  StreamRows(false);
  return true;
}

void SetPngFastInflate(bool On) { PngFastInflateOn.store(On, std::memory_order_relaxed); }

// ---- The chunk registry

void RegisterChunkClass(const TChunkClass& Class) { ChunkClasses().push_back(Class); }

std::unique_ptr<TChunk> CreateChunkForName(TPNGObject* Owner, const std::string& Name) {
  std::unique_ptr<TChunk> Chunk;
  for (const TChunkClass& C : ChunkClasses()) {
    if (std::strlen(C.Name) == 4 && Name == C.Name) {
      Chunk = C.Create(Owner);
      break;
    }
  }
  if (!Chunk) Chunk = std::make_unique<TChunk>(Owner);
  Chunk->SetName(Name);
  return Chunk;
}

void InitializeSysPng() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    const TChunkClass Classes[] = {
        {"IEND", MakeChunk<TChunkIEND>}, {"IHDR", MakeChunk<TChunkIHDR>}, {"IDAT", MakeChunk<TChunkIDAT>},
        {"PLTE", MakeChunk<TChunkPLTE>}, {"gAMA", MakeChunk<TChunkgAMA>}, {"tRNS", MakeChunk<TChunktRNS>},
        {"tIME", MakeChunk<TChunktIME>}, {"tEXt", MakeChunk<TChunktEXt>}, {"zTXt", MakeChunk<TChunkzTXt>},
    };
    for (const TChunkClass& C : Classes) RegisterChunkClass(C);
  });
}

// ---- TPNGObject

void TPNGObject::LoadFromStream(TStream* Stream) {
  FChunks.clear();
  FSeenImageData = false;
  FIntoTarget = false;
  FPaletteExpanded = false;
  for (int32_t I = 0; I < 256; ++I) GammaTable[I] = static_cast<uint8_t>(I);

  uint8_t Signature[8];
  if (Stream->Read(Signature, 7, 0, 8) != 8 || std::memcmp(Signature, PngSignature, 8) != 0)
    throw EPNGInvalidFileHeader();
  for (bool First = true;; First = false) {
    uint8_t LengthBytes[4];
    if (Stream->Read(LengthBytes, 3, 0, 4) != 4) throw EPngUnexpectedEnd();
    const uint32_t Length = PeekUInt32BE(LengthBytes, 0);
    char NameBytes[4];
    Stream->ReadBuf(NameBytes, 3, 4);
    const std::string Name(NameBytes, 4);
    if (First && Name != "IHDR") throw EPNGIHDRNotFirst();
    if (Name == "cHRM" || (Name == "IDAT" && FSeenImageData)) {
      Stream->SetPosition(Stream->GetPosition() + int64_t{Length} + 4);
      continue;
    }
    if (Name == "IDAT") FSeenImageData = true;
    FChunks.push_back(CreateChunkForName(this, Name));
    TChunk* Chunk = FChunks.back().get();
    if (typeid(*Chunk) == typeid(TChunk) && (Name[0] & 0x20) == 0) throw EPNGUnknownCriticalChunk();
    if (!Chunk->LoadFromStream(Stream, Name, Length)) break;
    if (Name == "IEND") break;
  }
  if (!FSeenImageData) throw EPNGNoImageData();
}

void TPNGObject::MoveIndicesToBuffer() {
  if (!FIntoTarget || !HasHeader() || Header()->ColorType != 3) return;
  TChunkIHDR& H = *Header();
  H.AllocateBuffers();
  const auto RowBytes = static_cast<std::size_t>((int64_t{H.Width} * H.BitDepth + 7) / 8);
  for (int32_t Y = 0; Y < Height(); ++Y) std::memcpy(RowData(Y), FTargetRows.Top + Y * FTargetRows.Pitch, RowBytes);
  FIntoTarget = false;
}

bool TPNGObject::HasHeader() const {
  return !FChunks.empty() && dynamic_cast<TChunkIHDR*>(FChunks.front().get()) != nullptr;
}

TChunkIHDR* TPNGObject::Header() const {
  if (!HasHeader()) throw EPNGHeaderNotPresent();
  return static_cast<TChunkIHDR*>(FChunks.front().get());
}

int32_t TPNGObject::Width() const { return HasHeader() ? static_cast<int32_t>(Header()->Width) : 0; }
int32_t TPNGObject::Height() const { return HasHeader() ? static_cast<int32_t>(Header()->Height) : 0; }

uint8_t* TPNGObject::RowData(int32_t Row) const {
  TChunkIHDR* H = Header();
  return H->ImageData.data() + static_cast<int64_t>(H->Height - 1 - Row) * H->BytesPerRow;
}

uint8_t* TPNGObject::AlphaRow(int32_t Row) const {
  TChunkIHDR* H = Header();
  if (H->ImageAlpha.empty()) return nullptr;
  return H->ImageAlpha.data() + static_cast<int64_t>(Row) * H->Width;
}

int32_t TPNGObject::TransparencyKind() const {
  TChunkIHDR* H = Header();
  switch (H->ColorType) {
    case 0:
    case 2: return FindChunk<TChunktRNS>() ? 1 : 0;
    case 3: {
      const TChunktRNS* T = FindChunk<TChunktRNS>();
      if (!T) return 0;
      return T->BitTransparency ? 1 : 2;
    }
    case 4:
    case 6: return 2;
    default: return 0;
  }
}

TChunk* TPNGObject::Chunk(int32_t Index) const {
  if (Index < 0 || Index >= ChunkCount()) return nullptr;
  return FChunks[static_cast<std::size_t>(Index)].get();
}

bool InflateBuffer(const uint8_t* Source, int64_t SourceSize, std::vector<uint8_t>& Output, std::string& ErrorText,
                   int64_t MaxOutput) {
  Output.clear();
  ErrorText.clear();
  z_stream Z{};
  int R = inflateInit(&Z);
  if (R != Z_OK) {
    ErrorText = Z.msg ? Z.msg : zError(R);
    return false;
  }
  int64_t InputLeft = SourceSize;
  const uint8_t* Next = Source;
  for (;;) {
    if (Z.avail_in == 0 && InputLeft > 0) {
      const uInt Take = static_cast<uInt>(std::min<int64_t>(InputLeft, 1 << 30));
      Z.next_in = const_cast<Bytef*>(Next);
      Z.avail_in = Take;
      Next += Take;
      InputLeft -= Take;
    }
    const int64_t Produced = static_cast<int64_t>(Output.size());
    if (Produced >= MaxOutput) {
      ErrorText = "output too large";
      break;
    }
    const int64_t Step = std::min<int64_t>(std::max<int64_t>(256, Produced), MaxOutput - Produced);
    Output.resize(static_cast<std::size_t>(Produced + Step));
    Z.next_out = Output.data() + Produced;
    Z.avail_out = static_cast<uInt>(Step);
    R = inflate(&Z, Z_NO_FLUSH);
    Output.resize(static_cast<std::size_t>(Produced + Step - Z.avail_out));
    if (R == Z_STREAM_END) {
      inflateEnd(&Z);
      return true;
    }
    if (R != Z_OK) {
      ErrorText = Z.msg ? Z.msg : zError(R);
      break;
    }
  }
  inflateEnd(&Z);
  Output.clear();
  return false;
}

#undef VYK_PNG_SSSE3
