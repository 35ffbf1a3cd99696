/*
 * Turns decoded FFmpeg frames into pixels for display, at unchanged size: either into a bitmap or
 * into the locked planes of a YUV image. Frames whose layout already fits are copied row by row;
 * others pass through a convertor that the caller keeps between frames, so that its scaler context
 * and buffers are reused. The convertor either fills its own buffer (SetSize, then Convert) or
 * writes a bitmap band by band (ConvertInto). Plane writers lock the image, copy, and unlock on
 * success and failure alike. The remaining functions classify formats, colours and aspect ratios.
 */
#include "media/VideoFrameConvert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/PixelFormat.h"

namespace {
namespace videoframeconvert_impl {

bool SameSize(const AVFrame* Frame, int32_t Width, int32_t Height) {
  return Frame->width == Width && Frame->height == Height;
}

// A plane bitmap that holds at least W x H pixels.
bool Holds(const TDirectBitmap* B, int32_t W, int32_t H) { return B && B->Width() >= W && B->Height() >= H; }

// The caller's convertor is replaced only when its target format differs, so a steady stream of
// frames keeps one context. Nothing is scaled: a frame that differs in size from the bitmap is
// refused, as is a bitmap of another pixel format.
bool FrameToBitmap(TDirectBitmap* Bitmap, const AVFrame* Frame, int32_t F, TRef<TFFVideoFormatConvertor>& Convertor,
                   TPixelFormat* Format, AVPixelFormat Target, int32_t BytesPerPixel) {
  if (!Bitmap || !Frame || F == AV_PIX_FMT_NONE || Bitmap->PixelFormat() != Format) return false;
  if (!SameSize(Frame, Bitmap->Width(), Bitmap->Height())) return false;
  if (!Convertor || Convertor->TargetFormat() != Target) Convertor = MakeRef<TFFVideoFormatConvertor>(Target, SWS_BICUBIC);
  return Convertor->ConvertInto(Frame, F, *Bitmap, BytesPerPixel);
}

// Rows ConvertInto gives the scaler at once (a multiple of every chroma subsampling).
constexpr int32_t ConvertBandRows = 32;

// Count 4-byte pixels from S to D, each through Swap (on the little-endian word).
static_assert(std::endian::native == std::endian::little, "the swizzles read pixels as little-endian words");
// Goes through memcpy because the byte pointers need not be aligned for a 32-bit access. Each
// pixel is loaded whole before it is stored.
template <class TSwap>
void SwizzleRow(uint8_t* D, const uint8_t* S, int32_t Count, TSwap Swap) {
  for (int32_t X = 0; X < Count; ++X, S += 4, D += 4) {
    uint32_t V;
    std::memcpy(&V, S, 4);
    V = Swap(V);
    std::memcpy(D, &V, 4);
  }
}

}  // namespace videoframeconvert_impl
}  // namespace

using namespace videoframeconvert_impl;

TFFVideoFormatConvertor::TFFVideoFormatConvertor(AVPixelFormat TargetFormat, int32_t ScaleFlags)
    : FTargetFormat(TargetFormat), FScaleFlags(ScaleFlags) {}

// Each pointer is cleared after its release. The base Dispose comes last, once the FFmpeg memory
// is gone.
void TFFVideoFormatConvertor::Dispose() {
  FreeBuffer();
  if (FBand) ff::av_free(FBand);
  FBand = nullptr;
  FBandSize = 0;
  if (FContext) ff::sws_freeContext(FContext);
  FContext = nullptr;
  TRefObject::Dispose();
}

// Clearing the target size makes Convert refuse frames until SetSize succeeds again. The -1 equals
// AV_PIX_FMT_NONE, which the converting methods reject, so the next real format always makes
// PrepareContext ask for its context anew.
void TFFVideoFormatConvertor::FreeBuffer() {
  if (FBuffer) ff::av_free(FBuffer);
  FBuffer = nullptr;
  FBufferSize = 0;
  Data = {};
  Linesize = {};
  FTargetWidth = FTargetHeight = 0;
  FLastSourceFormat = -1;
}

// Prepares the buffer Convert writes to. The buffer only grows: a smaller picture reuses the
// larger allocation and just gets new plane pointers. Alignment 1 packs the rows, so YUV420P at 6
// x 4 takes 24 + 6 + 6 = 36 bytes. A size FFmpeg rejects leaves the previous buffer and size
// usable, while a failed allocation or layout drops them.
bool TFFVideoFormatConvertor::SetSize(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0) return false;
  if (Width == FTargetWidth && Height == FTargetHeight && FBuffer) return true;
  const int N = ff::av_image_get_buffer_size(FTargetFormat, Width, Height, 1);
  if (N <= 0) return false;
  if (!FBuffer || FBufferSize < N) {
    // Freed before the new allocation, as the old pixels are not needed; this avoids holding two
    // frames at once.
    if (FBuffer) ff::av_free(FBuffer);
    FBufferSize = 0;
    FBuffer = static_cast<uint8_t*>(ff::av_malloc(static_cast<size_t>(N)));
    if (!FBuffer) {
      FreeBuffer();
      return false;
    }
    FBufferSize = N;
  }
  if (ff::av_image_fill_arrays(Data.data(), Linesize.data(), FBuffer, FTargetFormat, Width, Height, 1) < 0) {
    FreeBuffer();
    return false;
  }
  FTargetWidth = Width;
  FTargetHeight = Height;
  FLastSourceFormat = -1;
  return true;
}

// Asks the scaler for a context only when source format or size changed. sws_getCachedContext
// takes over the old context and frees it if it does not fit, so its result must replace FContext
// even when it is null.
bool TFFVideoFormatConvertor::PrepareContext(int32_t SourceFormat, int32_t Width, int32_t Height) {
  if (SourceFormat != FLastSourceFormat || Width != FLastWidth || Height != FLastHeight) {
    FContext = ff::sws_getCachedContext(FContext, Width, Height, static_cast<AVPixelFormat>(SourceFormat), Width, Height,
                                        FTargetFormat, FScaleFlags, nullptr, nullptr, nullptr);
    FLastSourceFormat = SourceFormat;
    FLastWidth = Width;
    FLastHeight = Height;
  }
  if (!FContext) {
    // Forgetting the format makes the next call try again instead of taking the failed attempt for
    // a cached one.
    FLastSourceFormat = -1;
    return false;
  }
  return true;
}

// Needs an earlier successful SetSize. The result stays in Data and Linesize until the next
// Convert, SetSize or FreeBuffer.
bool TFFVideoFormatConvertor::Convert(const AVFrame* Frame, int32_t SourceFormat) {
  if (!Frame || SourceFormat == AV_PIX_FMT_NONE || !FBuffer) return false;
  // Source and output have one size: a frame of another size would be read past its planes.
  if (!SameSize(Frame, FTargetWidth, FTargetHeight)) return false;
  if (!PrepareContext(SourceFormat, FTargetWidth, FTargetHeight)) return false;
  return ff::sws_scale(FContext, Frame->data, Frame->linesize, 0, FTargetHeight, Data.data(), Linesize.data()) > 0;
}

// Converts without the full-frame buffer, so SetSize is not needed: slices of the frame go through
// the small FBand, and finished rows are copied to the bitmap through RowAddress, whatever its row
// layout. On failure part way the bitmap may already hold some new rows.
bool TFFVideoFormatConvertor::ConvertInto(const AVFrame* Frame, int32_t SourceFormat, TDirectBitmap& Bitmap,
                                          int32_t BytesPerPixel) {
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  if (!Frame || SourceFormat == AV_PIX_FMT_NONE || !SameSize(Frame, W, H) || BytesPerPixel < 1) return false;
  const AVPixFmtDescriptor* D = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(SourceFormat));
  // A chroma shift of at most 4 means groups of 16 rows at most, so a band of 32 rows starts on a
  // whole chroma row.
  if (!D || D->log2_chroma_h > 4 || !PrepareContext(SourceFormat, W, H)) return false;
  // The band holds two bands and some rows: the scaler may give a few rows of one band with the
  // next (its vertical filter lags).
  const size_t RowBytes = static_cast<size_t>(W) * static_cast<size_t>(BytesPerPixel);
  // Rounded up to a multiple of 64 bytes: 1366 pixels of 4 bytes are 5464 bytes and get a stride
  // of 5504.
  const size_t Stride = (RowBytes + 63) / 64 * 64;
  const int32_t BandRows = std::max(ConvertBandRows, 1 << D->log2_chroma_h);
  // With bands of 32 rows this is 80 rows.
  const int32_t HeldRows = 2 * BandRows + 16;
  if (!FBand || FBandSize < Stride * static_cast<size_t>(HeldRows)) {
    if (FBand) ff::av_free(FBand);
    FBandSize = 0;
    FBand = static_cast<uint8_t*>(ff::av_malloc(Stride * static_cast<size_t>(HeldRows)));
    if (!FBand) return false;
    FBandSize = Stride * static_cast<size_t>(HeldRows);
  }
  // Planes 1 and 2 of a subsampled format have fewer rows; a palette is no plane of rows.
  auto RowShift = [D](int P) {
    if (P == 1 && (D->flags & AV_PIX_FMT_FLAG_PAL)) return -1;
    return (P == 1 || P == 2) && !(D->flags & AV_PIX_FMT_FLAG_RGB) ? static_cast<int>(D->log2_chroma_h) : 0;
  };
  int32_t OutY = 0;
  // Slices must reach the scaler in order from the top, since it carries filter rows from one call
  // to the next. A height of 100 gives slices at 0, 32, 64 and 96, the last of 4 rows.
  for (int32_t Y = 0; Y < H; Y += BandRows) {
    const int32_t N = std::min(BandRows, H - Y);
    const uint8_t* Src[4] = {};
    int SrcStride[4] = {};
    for (int P = 0; P < 4; ++P) {
      SrcStride[P] = Frame->linesize[P];
      if (!Frame->data[P]) continue;
      const int Shift = RowShift(P);
      Src[P] = Shift < 0 ? Frame->data[P] : Frame->data[P] + static_cast<ptrdiff_t>(Y >> Shift) * Frame->linesize[P];
    }
    // The scaler writes output row R at Dst + R x stride: Dst stands OutY rows before the band,
    // so the rows of this call land in it. (An address computed as an integer: it lies outside
    // the band and is never used itself.)
    uint8_t* Dst[4] = {reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(FBand) -
                                                  static_cast<uintptr_t>(OutY) * static_cast<uintptr_t>(Stride))};
    int DstStride[4] = {static_cast<int>(Stride)};
    const int Got = ff::sws_scale(FContext, Src, SrcStride, Y, N, Dst, DstStride);
    // Checked before copying, so that a wrong row count never leads to a bitmap row past the end.
    if (Got < 0 || Got > HeldRows || OutY + Got > H) return false;
    // Only RowBytes are copied; the padding of the band's stride stays behind.
    for (int32_t R = 0; R < Got; ++R) std::memcpy(Bitmap.RowAddress(OutY + R), FBand + R * Stride, RowBytes);
    // OutY counts rows received, not rows sent: it may trail Y while the scaler holds rows back.
    OutY += Got;
  }
  // Rows held back must all have come out with the last slice; otherwise the picture is
  // incomplete.
  return OutY == H;
}

// The bitmap format names channels from the high byte down, FFmpeg from the first byte in memory,
// so R8G8B8 pairs with BGR24.
bool FrameToBitmap24(TDirectBitmap* Bitmap, const AVFrame* Frame, int32_t SourceFormat,
                     TRef<TFFVideoFormatConvertor>& Convertor) {
  return FrameToBitmap(Bitmap, Frame, SourceFormat, Convertor, PixelFormatR8G8B8, AV_PIX_FMT_BGR24, 3);
}

bool FrameToBitmap32(TDirectBitmap* Bitmap, const AVFrame* Frame, int32_t SourceFormat,
                     TRef<TFFVideoFormatConvertor>& Convertor) {
  return FrameToBitmap(Bitmap, Frame, SourceFormat, Convertor, PixelFormatA8R8G8B8, AV_PIX_FMT_BGRA, 4);
}

// Locks three planes (Y, U, V), or a single one: plane 4 in RGBA mode, which wins over luma-only,
// else plane 3. On success the caller must call UnlockYUVPlanes; on failure nothing stays counted
// as locked.
bool LockYUVPlanes(TYUVImage* Image, TYUVPlanes& Planes) {
  Planes = TYUVPlanes();
  if (!Image) return false;
  const int32_t W = Image->Width(), H = Image->Height();
  bool Ok = true;
  if (!Image->RGBAMode && !Image->LumaOnlyMode) {
    for (uint8_t K = 0; K < 3 && Ok; ++K) {
      Planes.Plane[K] = Image->LockPlane(K);
      Ok = Planes.Plane[K] != nullptr;
      // Counted before the size check, so that a plane that locks but is too small is still
      // unlocked below.
      if (Ok) Planes.PlaneCount = K + 1;
      // Chroma sizes round down: a 5 x 5 image needs 2 x 2 chroma pixels, which is also what the
      // copies write.
      Ok = Ok && (K == 0 ? Holds(Planes.Plane[K], W, H) : Holds(Planes.Plane[K], W / 2, H / 2));
    }
  } else {
    Planes.LumaOnly = !Image->RGBAMode;
    Planes.Plane[0] = Image->LockPlane(Planes.LumaOnly ? 3 : 4);
    Ok = Planes.Plane[0] != nullptr;
    if (Ok) Planes.PlaneCount = 1;
    Ok = Ok && Holds(Planes.Plane[0], W, H);
  }
  if (!Ok) {
    UnlockYUVPlanes(Image, Planes);
    Planes.PlaneCount = 0;
    return false;
  }
  Planes.Width = W;
  Planes.Height = H;
  return true;
}

// Works out the plane numbers from the image's modes again, so these must not change between lock
// and unlock.
bool UnlockYUVPlanes(TYUVImage* Image, const TYUVPlanes& Planes) {
  bool Ok = true;
  const bool Three = !Image->RGBAMode && !Image->LumaOnlyMode;
  for (int32_t K = 0; K < Planes.PlaneCount; ++K) {
    if (!Planes.Plane[static_cast<size_t>(K)]) continue;
    const uint8_t Number = Three ? static_cast<uint8_t>(K) : (Planes.LumaOnly ? 3 : 4);
    // The unlock stands before Ok in the condition, so one failure does not keep the remaining
    // planes locked.
    Ok = Image->UnlockPlane(Number, Planes.Plane[static_cast<size_t>(K)]) && Ok;
  }
  return Ok;
}

// Maps a luma byte to a grey 5-6-5 pixel after squeezing 0..255 into 16..235. For 255, V is 235,
// giving 29 * 2048 + 58 * 32 + 29 = 61277; for 0, V is 16, giving 4226. Built once, on first use.
const std::array<uint16_t, 256>& LumaTable() {
  static const std::array<uint16_t, 256> Table = [] {
    std::array<uint16_t, 256> T{};
    for (int I = 0; I < 256; ++I) {
      const int V = I * 219 / 255 + 16;
      T[static_cast<size_t>(I)] = static_cast<uint16_t>((V / 8) * 2048 + (V / 4) * 32 + V / 8);
    }
    return T;
  }();
  return Table;
}

void LumaTo565(const TYUVPlanes& Planes, const uint8_t* Luma, int Linesize) {
  const auto& T = LumaTable();
  for (int32_t Y = 0; Y < Planes.Height; ++Y) {
    const uint8_t* S = Luma + static_cast<ptrdiff_t>(Y) * Linesize;
    auto* D = reinterpret_cast<uint16_t*>(Planes.Plane[0]->RowAddress(Y));
    for (int32_t X = 0; X < Planes.Width; ++X) D[X] = T[S[X]];
  }
}

// Copies only the visible width of each row, because source and plane strides may differ. In
// luma-only mode Data[1] and Data[2] are not read.
void CopyYUV420(const TYUVPlanes& Planes, const uint8_t* const* Data, const int* Linesize) {
  if (Planes.LumaOnly) return LumaTo565(Planes, Data[0], Linesize[0]);
  const size_t W = static_cast<size_t>(Planes.Width);
  for (int32_t Y = 0; Y < Planes.Height; ++Y)
    std::memcpy(Planes.Plane[0]->RowAddress(Y), Data[0] + static_cast<ptrdiff_t>(Y) * Linesize[0], W);
  for (int K = 1; K <= 2; ++K)
    for (int32_t Y = 0; Y < Planes.Height / 2; ++Y)
      std::memcpy(Planes.Plane[static_cast<size_t>(K)]->RowAddress(Y), Data[K] + static_cast<ptrdiff_t>(Y) * Linesize[K],
                  W / 2);
}

// NV12 keeps U and V interleaved in one plane, so byte 2X goes to U and 2X + 1 to V.
void CopyNV12(const TYUVPlanes& Planes, const uint8_t* const* Data, const int* Linesize) {
  if (Planes.LumaOnly) return LumaTo565(Planes, Data[0], Linesize[0]);
  const size_t W = static_cast<size_t>(Planes.Width);
  for (int32_t Y = 0; Y < Planes.Height; ++Y)
    std::memcpy(Planes.Plane[0]->RowAddress(Y), Data[0] + static_cast<ptrdiff_t>(Y) * Linesize[0], W);
  for (int32_t Y = 0; Y < Planes.Height / 2; ++Y) {
    const uint8_t* S = Data[1] + static_cast<ptrdiff_t>(Y) * Linesize[1];
    uint8_t* U = Planes.Plane[1]->RowAddress(Y);
    uint8_t* V = Planes.Plane[2]->RowAddress(Y);
    for (size_t X = 0; X < W / 2; ++X) {
      U[X] = S[2 * X];
      V[X] = S[2 * X + 1];
    }
  }
}

bool FrameToYUVPlanes(TYUVImage* Image, const AVFrame* Frame, int32_t F, TRef<TFFVideoFormatConvertor>& Convertor) {
  if (F == AV_PIX_FMT_NONE || !Frame || !Image) return false;
  if (!SameSize(Frame, Image->Width(), Image->Height())) return false;
  TYUVPlanes P;
  if (!LockYUVPlanes(Image, P)) return false;
  bool Ok = true;
  // An image in RGBA mode locks a single plane that is not luma; it is refused here but still
  // unlocked at the end.
  if (!P.LumaOnly && P.PlaneCount != 3) {
    Ok = false;
  } else if (F == AV_PIX_FMT_YUV420P || F == AV_PIX_FMT_YUVJ420P) {
    CopyYUV420(P, Frame->data, Frame->linesize);
  } else if (F == AV_PIX_FMT_NV12) {
    CopyNV12(P, Frame->data, Frame->linesize);
  } else {
    if (!Convertor || Convertor->TargetFormat() != AV_PIX_FMT_YUV420P)
      Convertor = MakeRef<TFFVideoFormatConvertor>(AV_PIX_FMT_YUV420P, SWS_BICUBIC);
    // SetSize goes first, since Convert refuses to run without a buffer of the frame's size.
    Ok = Convertor->SetSize(P.Width, P.Height) && Convertor->Convert(Frame, F);
    if (Ok) CopyYUV420(P, Convertor->Data.data(), Convertor->Linesize.data());
  }
  // The unlock comes first in the condition, so that it runs even when the conversion failed.
  return UnlockYUVPlanes(Image, P) && Ok;
}

bool FrameToRGBPlane(TYUVImage* Image, const AVFrame* Frame, int32_t F, TRef<TFFVideoFormatConvertor>& Convertor) {
  if (!Frame || !Image || F == AV_PIX_FMT_NONE) return false;
  if (!SameSize(Frame, Image->Width(), Image->Height())) return false;
  TYUVPlanes P;
  if (!LockYUVPlanes(Image, P)) return false;
  // The counterpart of the check in FrameToYUVPlanes: only an image in RGBA mode passes.
  bool Ok = P.PlaneCount == 1 && !P.LumaOnly;
  if (Ok) {
    const uint8_t* const* Data = Frame->data;
    const int* Linesize = Frame->linesize;
    // F keeps the source format after a conversion. As it is then neither ARGB nor RGBA, the loop
    // below takes the plain copy, which suits the convertor's BGRA output.
    if (F != AV_PIX_FMT_ARGB && F != AV_PIX_FMT_RGBA && F != AV_PIX_FMT_BGRA) {
      if (!Convertor || Convertor->TargetFormat() != AV_PIX_FMT_BGRA)
        Convertor = MakeRef<TFFVideoFormatConvertor>(AV_PIX_FMT_BGRA, SWS_BICUBIC);
      Ok = Convertor->SetSize(P.Width, P.Height) && Convertor->Convert(Frame, F);
      Data = Convertor->Data.data();
      Linesize = Convertor->Linesize.data();
    }
    for (int32_t Y = 0; Ok && Y < P.Height; ++Y) {
      const uint8_t* S = Data[0] + static_cast<ptrdiff_t>(Y) * Linesize[0];
      uint8_t* D = P.Plane[0]->RowAddress(Y);
      // Bytes 11 22 33 44 (hex) load as 44332211; reversed and stored they become 44 33 22 11.
      if (F == AV_PIX_FMT_ARGB)
        SwizzleRow(D, S, P.Width, [](uint32_t V) { return __builtin_bswap32(V); });  // A R G B -> B G R A
      else if (F == AV_PIX_FMT_RGBA)  // R G B A -> B G R A: swap the first and third bytes
        SwizzleRow(D, S, P.Width, [](uint32_t V) { return (V & 0xFF00FF00u) | ((V >> 16) & 0xFFu) | ((V & 0xFFu) << 16); });
      else
        std::memcpy(D, S, static_cast<size_t>(P.Width) * 4);
    }
  }
  return UnlockYUVPlanes(Image, P) && Ok;
}

// What the listed formats share is an alpha channel, not RGB: some are YUVA, and RGB formats
// without alpha, such as RGB24, give false.
bool IsRGBFrameFormat(int32_t Format) {
  static constexpr AVPixelFormat Formats[] = {
      AV_PIX_FMT_ARGB,          AV_PIX_FMT_RGBA,          AV_PIX_FMT_ABGR,          AV_PIX_FMT_BGRA,
      AV_PIX_FMT_RGBA64BE,      AV_PIX_FMT_RGBA64LE,      AV_PIX_FMT_BGRA64BE,      AV_PIX_FMT_BGRA64LE,
      AV_PIX_FMT_GBRAP,         AV_PIX_FMT_GBRAP16BE,     AV_PIX_FMT_GBRAP16LE,     AV_PIX_FMT_YUVA422P12BE,
      AV_PIX_FMT_YUVA422P12LE,  AV_PIX_FMT_YUVA444P12BE,  AV_PIX_FMT_YUVA444P12LE,
  };
  return std::any_of(std::begin(Formats), std::end(Formats), [Format](AVPixelFormat F) { return F == Format; });
}

// Tells which matrix and range suit planes filled by FrameToYUVPlanes, so its cases must follow
// which formats that function copies and which it converts.
void YUVPlaneColors(int32_t Format, int32_t ColorSpace, int32_t ColorRange, int32_t Height, TYUVMatrix& Matrix,
                    bool& FullRange) {
  Matrix = TYUVMatrix::BT601;
  FullRange = false;
  // Formats without colour differences reach the planes through the scaler's conversion.
  const AVPixFmtDescriptor* D = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Format));
  if (!D || (D->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) || D->nb_components < 3) return;
  switch (ColorSpace) {
    case AVCOL_SPC_BT709:
      Matrix = TYUVMatrix::BT709;
      break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      Matrix = TYUVMatrix::BT601;
      break;
    case AVCOL_SPC_BT2020_NCL:
      Matrix = TYUVMatrix::BT2020;
      break;
    default:
      // An unspecified or unlisted colour space is guessed from the height: 576 rows give BT601,
      // 720 give BT709.
      Matrix = Height > 576 ? TYUVMatrix::BT709 : TYUVMatrix::BT601;
  }
  // The full-range formats: YUVJ420P is copied as it stands, the others are converted to the
  // limited range of YUV420P. Any other format keeps its levels.
  switch (Format) {
    case AV_PIX_FMT_YUVJ420P:
      FullRange = true;
      break;
    case AV_PIX_FMT_YUVJ411P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ444P:
      FullRange = false;
      break;
    default:
      FullRange = ColorRange == AVCOL_RANGE_JPEG;
  }
}

// Returns 1 for 16:9, 2 for 4:3 and 0 for anything else, including an aspect of 0. The tolerance
// lets near ratios in: 1366 / 768 is about 0.0009 off 16:9 and gives 1, while 1360 / 768 is about
// 0.007 off and gives 0.
uint8_t ClassifyAspect(float Aspect) {
  if (Aspect == 0) return 0;
  if (std::fabs(Aspect - 16.0f / 9.0f) < 0.001f) return 1;
  if (std::fabs(Aspect - 4.0f / 3.0f) < 0.001f) return 2;
  return 0;
}
