/*
 * Implements bitmaps whose pixels are reached through a table of row pointers, so one set of copy
 * and fill routines serves memory of different origin. The derived classes fill that table from a
 * direct bitmap, from part of another system bitmap or from rows given by the caller, and give up
 * what they own in Dispose. Copies are clipped first, then run row by row, directly or through a
 * pixel converter. Creation goes through CreateBitmapHook, where InitializeSysBitmap puts
 * SysBitmapHandler in front of the handler installed before; until some handler is installed,
 * CreateSysBitmap returns null.
 */
#include "imaging/SysBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Assert.h"
#include "imaging/PixelConverters.h"

namespace {

// Fills are copied from a run of at most this many bytes (at least one pixel).
constexpr int32_t FillRunBytes = 3072;

// The handler that was in CreateBitmapHook before ours; null if there was none, and requests
// passed on then yield null.
TCreateBitmapProc SavedSysBitmapHandler = nullptr;

// Premultiplies Count B, G, R, A pixels whose alpha is below 255.
void PremultiplyRun(uint8_t* P, int32_t Count, int32_t APremultiply) {
  for (int32_t I = 0; I < Count; ++I, P += 4) {
    const uint32_t A = P[3];
    // Opaque pixels must be skipped, not just for speed: the shifting form would turn 255 into 255
    // * 255 >> 8 = 254.
    if (A == 255) continue;
    // 255 selects the exact division, any other value the shift, which can come out one lower:
    // colour 255 with alpha 254 gives 254 by division and 253 by shift.
    for (int C = 0; C < 3; ++C) P[C] = static_cast<uint8_t>(APremultiply == 255 ? P[C] * A / 255 : (P[C] * A) >> 8);
  }
}

// A typed read: GetPixels over the buffer's real extent from element BufferOffset, so a short
// buffer gives a short copy rather than a write past its end.
template <class T>
int32_t TypedGetPixels(const TSysBitmap& Bitmap, std::span<T> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                       int32_t Count) {
  // The element size must equal the pixel size, because offsets are counted in elements but the
  // copy in pixels.
  VYK_ASSERT(Bitmap.GetBytesPerPixel() == static_cast<int32_t>(sizeof(T)), "");
  if (BufferOffset < 0 || static_cast<std::size_t>(BufferOffset) > Buffer.size())
    AssertFail(Bitmap.ClassName() + u".GetPixels - Offset out of Bounds", __FILE__, __LINE__);
  const std::span<T> Rest = Buffer.subspan(static_cast<std::size_t>(BufferOffset));
  // BufferOffset has already been applied in elements, so GetPixels, which counts its offset in
  // bytes, gets 0. The result stays a byte count: three 4-byte pixels return 12.
  return Bitmap.GetPixels(std::span<uint8_t>(reinterpret_cast<uint8_t*>(Rest.data()), Rest.size_bytes()), 0, X, Y,
                          Count);
}

}  // namespace

TSysBitmap::TSysBitmap(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch) {
  SetRows(Size, Format, std::move(ScanLines), Pitch);
}

// Takes over the pointer table but not the memory behind it, which must outlive its use here. The
// checks come first because the row count can only be compared before the table is moved away.
void TSysBitmap::SetRows(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch) {
  VYK_ASSERT(Size.X >= 0, "");
  VYK_ASSERT(Size.Y >= 0 && static_cast<std::size_t>(Size.Y) == ScanLines.size(), "");
  VYK_ASSERT(Format, "");
  FScanLines = std::move(ScanLines);
  FPitch = Pitch;
  SetGeometry(Size.X, Size.Y, Format);
}

// The typed line accessors return null when the pixel size differs from theirs, so test the result
// unless the format is known. Y must be a valid row.
uint16_t* TSysBitmap::Line16(int32_t Y) const {
  return GetBytesPerPixel() == 2 ? reinterpret_cast<uint16_t*>(FScanLines[Y]) : nullptr;
}
TFColor* TSysBitmap::Line24(int32_t Y) const {
  return GetBytesPerPixel() == 3 ? reinterpret_cast<TFColor*>(FScanLines[Y]) : nullptr;
}
TFColorA* TSysBitmap::Line32(int32_t Y) const {
  return GetBytesPerPixel() == 4 ? reinterpret_cast<TFColorA*>(FScanLines[Y]) : nullptr;
}

int32_t TSysBitmap::GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                              int32_t Count) const {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height())
    AssertFail(ClassName() + u".GetPixels (X,Y) out of Bitmap.Size", __FILE__, __LINE__);
  if (BufferOffset < 0 || static_cast<std::size_t>(BufferOffset) > Buffer.size())
    AssertFail(ClassName() + u".GetPixels - Offset out of Bounds", __FILE__, __LINE__);
  const int64_t Bpp = GetBytesPerPixel();
  // Only whole pixels count: a 10-byte buffer with offset 1 has room for two 4-byte pixels. The
  // smallest of this, Count and the pixels left in the row wins, and a Count of zero or less
  // returns 0.
  const int64_t Fit = (static_cast<int64_t>(Buffer.size()) - BufferOffset) / Bpp;
  const int64_t N = std::min<int64_t>({Count, Width() - X, Fit});
  if (N <= 0) return 0;
  std::memmove(Buffer.data() + BufferOffset, FScanLines[Y] + X * Bpp, static_cast<std::size_t>(N * Bpp));
  return static_cast<int32_t>(N * Bpp);
}

int32_t TSysBitmap::GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                               int32_t Count) const {
  return TypedGetPixels(*this, Buffer, BufferOffset, X, Y, Count);
}
int32_t TSysBitmap::GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                int32_t Count) const {
  return TypedGetPixels(*this, Buffer, BufferOffset, X, Y, Count);
}
int32_t TSysBitmap::GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                int32_t Count) const {
  return TypedGetPixels(*this, Buffer, BufferOffset, X, Y, Count);
}
int32_t TSysBitmap::GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                int32_t Count) const {
  return TypedGetPixels(*this, Buffer, BufferOffset, X, Y, Count);
}

// Each row takes one of four ways, depending on whether the source has addressable rows and
// whether the formats match. A block clipped to nothing still reports completion.
void TSysBitmap::CopyFrom(const TRect& DstRect, TBitmap& Src, TPoint SrcPos, int32_t APremultiply) {
  VYK_ASSERT(APremultiply == 0 || APremultiply == 255 || APremultiply == 256, "Invalid APremultiply parameter Value");
  TCopyBlock B;
  if (!ClipCopyBlock(DstRect, SrcPos, Size(), Src.Size(), B)) {
    Progress(1.0f);
    return;
  }
  const int32_t Bpp = GetBytesPerPixel();
  // Premultiplying reads pixels as B, G, R, A: only 4-byte formats with alpha take it.
  if (!PixelFormat()->HasAlpha || Bpp != 4) APremultiply = 0;
  const bool SameFormat = Src.PixelFormat() == PixelFormat();
  const TPixelConverter* Converter = SameFormat ? nullptr : GetPixelConverter(PixelFormat(), Src.PixelFormat());
  // Null when the formats match; the branches for equal formats never use it.
  const auto* Op = static_cast<const TConvertOperator*>(Converter);
  auto* SysSrc = dynamic_cast<TSysBitmap*>(&Src);
  TByteDynArray Buffer;
  // Needed only when converting from a source without addressable rows: each row is read here in
  // the source format first.
  if (!SameFormat && !SysSrc) Buffer = NewPixelBuffer(B.W, *Src.PixelFormat());
  const std::size_t RowBytes = static_cast<std::size_t>(B.W) * static_cast<std::size_t>(Bpp);
  const float Step = 1.0f / static_cast<float>(B.H);
  float Fraction = 0;
  // Progress is asked before each row, with 0, 0.25, 0.5 and 0.75 for four rows. When it returns
  // false the copy stops, and the rows already written stay.
  for (int32_t I = 0; I < B.H && Progress(Fraction); ++I, Fraction += Step) {
    uint8_t* Dst = FScanLines[B.Y + I] + static_cast<std::size_t>(B.X) * static_cast<std::size_t>(Bpp);
    const int32_t Y2 = B.Y2 + I;
    if (SysSrc) {
      const uint8_t* S = SysSrc->ScanLine(Y2) + static_cast<std::size_t>(B.X2) * SysSrc->GetBytesPerPixel();
      if (SameFormat) std::memmove(Dst, S, RowBytes);
      else Op->Convert(Dst, S, B.W);
    } else if (SameFormat) {
      Src.GetPixels(std::span<uint8_t>(Dst, RowBytes), 0, B.X2, Y2, B.W);
    } else {
      Src.GetPixels(Buffer, 0, B.X2, Y2, B.W);
      Op->Convert(Dst, Buffer.data(), B.W);
    }
    // Comes after the conversion because it works in place on the destination's pixel layout.
    if (APremultiply) PremultiplyRun(Dst, B.W, APremultiply);
  }
  Progress(1.0f);
}

// Does not scale or resize: the source is copied to the top left corner and cut to this bitmap's
// size.
void TSysBitmap::AssignFrom(TBitmap& Src) { CopyFrom({0, 0, Width(), Height()}, Src, {0, 0}, 0); }

// Color is an A8R8G8B8 value; it is converted once to this bitmap's format and then only copied as
// bytes.
void TSysBitmap::FillRect(const TRect& Rect, uint32_t Color) {
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, Width()), Bottom = std::min(Rect.Bottom, Height());
  if (Left < Right && Top < Bottom) {
    const int32_t Bpp = GetBytesPerPixel();
    const int32_t W = Right - Left;
    TByteDynArray Run(static_cast<std::size_t>(std::max(FillRunBytes, Bpp)));
    const auto* Op = static_cast<const TConvertOperator*>(GetPixelConverter(PixelFormat(), PixelFormatA8R8G8B8));
    Op->Convert(Run.data(), &Color, 1);
    // The run holds K copies of the pixel, doubled in from the first.
    const int32_t K = std::min(W, std::max(1, FillRunBytes / Bpp));
    // For K = 10 the filled count goes 1, 2, 4, 8, 10. More never exceeds Have, so the two ranges
    // of memcpy cannot overlap.
    for (int32_t Have = 1; Have < K;) {
      const int32_t More = std::min(Have, K - Have);
      std::memcpy(Run.data() + static_cast<std::size_t>(Have) * Bpp, Run.data(), static_cast<std::size_t>(More) * Bpp);
      Have += More;
    }
    for (int32_t Y = Top; Y < Bottom; ++Y) {
      uint8_t* Row = FScanLines[Y] + static_cast<std::size_t>(Left) * Bpp;
      // With 3-byte pixels K is at most 1024, so a width of 2500 is written as 1024, 1024 and 452
      // pixels.
      for (int32_t X = 0; X < W; X += K)
        std::memcpy(Row + static_cast<std::size_t>(X) * Bpp, Run.data(), static_cast<std::size_t>(std::min(K, W - X)) * Bpp);
    }
  }
  Progress(1.0f);
}

TRefBitmap::TRefBitmap(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch, TRefObject* Owner,
                       bool OwnsOwner) {
  SetRows(Size, Format, std::move(ScanLines), Pitch);
  SetOwner(Owner, OwnsOwner);
}

// Adds no reference: with OwnsOwner the caller's reference passes to this bitmap, and without it
// the caller must keep the rows' memory alive.
void TRefBitmap::SetOwner(TRefObject* Owner, bool OwnsOwner) {
  FOwner = Owner;
  FOwnsOwner = OwnsOwner;
}

void TRefBitmap::Dispose() {
  // Clearing the field before Free means that a repeated or nested Dispose finds nothing left to
  // release.
  TRefObject* Owner = std::exchange(FOwner, nullptr);
  if (FOwnsOwner && Owner) Owner->Free();
  TSysBitmap::Dispose();
}

// Shares the source's pixels instead of copying them, so drawing into the crop changes the source.
// The row pointers are taken once, here, and do not follow later changes to the source's table.
TCropBitmap::TCropBitmap(const TRect& Rect, TSysBitmap* Src, bool OwnsSrc) {
  if (!Src) AssertFail(ClassName() + u".Create - Bitmap not Assigned", __FILE__, __LINE__);
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, Src->Width()), Bottom = std::min(Rect.Bottom, Src->Height());
  if (Left >= Right || Top >= Bottom) AssertFail(ClassName() + u".Create - Bitmap is Empty", __FILE__, __LINE__);
  const std::size_t Offset = static_cast<std::size_t>(Left) * static_cast<std::size_t>(Src->GetBytesPerPixel());
  TScanLines Lines(static_cast<std::size_t>(Bottom - Top));
  for (int32_t I = 0; I < Bottom - Top; ++I) Lines[I] = Src->ScanLine(Top + I) + Offset;
  SetRows({Right - Left, Bottom - Top}, Src->PixelFormat(), std::move(Lines), Src->Pitch());
  // Ownership is taken last, so an exception thrown earlier leaves the reference with the caller.
  SetOwner(Src, OwnsSrc);
}

TSysDirectWrapper::TSysDirectWrapper(TDirectBitmap* Bitmap, bool OwnsBitmap) {
  if (!Bitmap) AssertFail(ClassName() + u".Create - Bitmap not Assigned", __FILE__, __LINE__);
  if (Bitmap->Width() < 1 || Bitmap->Height() < 1)
    AssertFail(ClassName() + u".Create - Bitmap is Empty", __FILE__, __LINE__);
  TScanLines Lines(static_cast<std::size_t>(Bitmap->Height()));
  for (int32_t Y = 0; Y < Bitmap->Height(); ++Y) Lines[Y] = Bitmap->RowAddress(Y);
  // The rows come from RowAddress one by one, and the pitch is recorded as 0, so code using a
  // wrapper must go by the row pointers.
  SetRows(Bitmap->Size(), Bitmap->PixelFormat(), std::move(Lines), 0);
  FBitmap = Bitmap;
  FOwnsBitmap = OwnsBitmap;
}

void TSysDirectWrapper::Dispose() {
  TDirectBitmap* Bitmap = std::exchange(FBitmap, nullptr);
  if (FOwnsBitmap && Bitmap) Bitmap->Free();
  TSysBitmap::Dispose();
}

TRef<TSysBitmap> CreateDirectSysBitmap(int32_t Width, int32_t Height, TPixelFormat* Format) {
  auto Bitmap = MakeRef<TDirectBitmap>(Width, Height, Format);
  try {
    // Until Detach, the local reference still holds the direct bitmap and releases it if building
    // the wrapper throws. Detaching afterwards leaves exactly one owner.
    TRef<TSysBitmap> Wrapper(new TSysDirectWrapper(Bitmap.Get(), true));
    Bitmap.Detach();  // now the wrapper's reference
    return Wrapper;
  } catch (const std::bad_alloc&) {
    RaiseBitmapAllocError(Width, Height, *Format);
  }
}

TRef<TSysBitmap> CreateSysBitmap(int32_t Width, int32_t Height, TPixelFormat* Format) {
  if (!CreateBitmapHook) return nullptr;
  // Asks for the base class, so a handler may answer with any kind of system bitmap; an answer of
  // another class raises EInvalidCast below.
  TRef<TBitmap> Bitmap = CreateBitmapHook(Width, Height, Format, &TSysBitmap::ClassInfo, nullptr, {});
  if (!Bitmap) return nullptr;
  TRef<TSysBitmap> Result = RefCast<TSysBitmap>(Bitmap);
  if (!Result) throw EInvalidCast(u"Invalid class typecast: " + Bitmap->ClassName() + u" is not a TSysBitmap");
  return Result;
}

TRef<TSysBitmap> CreateSysBitmapOfSize(TPoint Size, TPixelFormat* Format) {
  return CreateSysBitmap(Size.X, Size.Y, Format);
}

TRef<TBitmap> SysBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                               TBitmap* Source, const TProgressEvent& Progress) {
  // The request can be met here if the wrapper class is, or descends from, the class asked for, or
  // if none is given. Asking for TSysBitmap succeeds, while TCropBitmap goes to the earlier
  // handler.
  if (BitmapClass && !BitmapClassInheritsFrom(&TSysDirectWrapper::ClassInfo, BitmapClass))
    return SavedSysBitmapHandler ? SavedSysBitmapHandler(Width, Height, Format, BitmapClass, Source, Progress) : nullptr;
  TRef<TSysBitmap> Bitmap = CreateDirectSysBitmap(Width, Height, Format);
  // Set before the copy so that AssignFrom already reports to it.
  Bitmap->SetOnProgress(Progress);
  if (Source) Bitmap->AssignFrom(*Source);
  return Bitmap;
}

// Must run only once: a second call would save SysBitmapHandler as its own predecessor, and a
// request it passes on would recurse without end.
void InitializeSysBitmap() {
  SavedSysBitmapHandler = CreateBitmapHook;
  CreateBitmapHook = SysBitmapHandler;
}
