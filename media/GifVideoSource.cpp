/*
 * Plays an animated GIF through the frame-source interface. ScanFrames walks the file once and
 * records, for each frame, its rectangle, delay, disposal and the stream position behind it; the
 * other work relies on that index. A request stores a frame number, LoopTime and FrameAtTime turn
 * it into a GIF frame, and RenderFrame composes that frame from a kept key frame, from the last
 * canvas or by decoding forward. Canvases are shared by reference count, and one is reused only
 * when nothing else holds it. The bytes of kept key frames are counted per source and for the
 * process.
 */
#include "media/GifVideoSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"
#include "imaging/SysBitmap.h"
#include "imaging/loaders/DecodeLimits.h"
#include "imaging/loaders/GifLoader.h"

namespace {
namespace gifvideosource_impl {

TCreateFrameSourceFunc SavedCreate = nullptr;
// Shared by the sources of the whole process, hence atomic; KeepKeyFrame adds to it and
// DropKeyFrame takes the same amount off.
std::atomic<int64_t> KeyBytesHeld{0};
TIsVideoFileFunc SavedIsVideo = nullptr;

bool IsGifName(const std::u16string& FileName) { return StrLower(ExtractExt(FileName)) == u".gif"; }

TRef<TDirectBitmap> CopyOf(TDirectBitmap& B) {
  auto C = MakeRef<TDirectBitmap>(B.Width(), B.Height(), B.PixelFormat());
  C->AssignFrom(B);
  return C;
}

// Image drawn at Rect of Canvas (clipped); the pixels are copied, transparent ones included.
void DrawAt(TDirectBitmap& Canvas, TDirectBitmap& Image, const TRect& Rect) {
  Canvas.CopyFrom(Rect, Image, TPoint{0, 0});
}

int64_t CanvasBytes(const TDirectBitmap& B) { return int64_t{B.Width()} * B.Height() * 4; }

TRect UnionOf(const TRect& A, const TRect& B) {
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Call it only inside a catch block: the bare throw below raises the current exception again to
// read its text, and without one it would end the process. The outer catch keeps a failure of the
// logging itself from leaving the caller's handler.
void LogFailure(const std::u16string& FileName, const char* What) {
  try {
    std::u16string Why = u"unknown exception";
    try {
      throw;
    } catch (const std::exception& E) {
      Why = FromUtf8(E.what());
    } catch (...) {
    }
    GetLog()->Log(u"GIF " + FileName + u": " + FromUtf8(What) + u": " + Why);
  } catch (...) {
  }
}

}  // namespace gifvideosource_impl
}  // namespace

int64_t GifKeyFrameBudget = GifSourceKeyFrameBudget;

int64_t GifKeyFrameBytesHeld() { return gifvideosource_impl::KeyBytesHeld.load(); }

// Takes no reference of its own to the stream. With AOwnsStream the caller's reference now belongs
// to this object and Dispose releases it. HeaderOK must be true before ScanFrames is called.
TGifVideoSource::TGifVideoSource(TStream* AStream, bool AOwnsStream, const std::u16string& AFileName)
    : Stream(AStream), OwnsStream(AOwnsStream), FileName(AFileName) {
  Reader = MakeRef<TFPReaderGif>();
  HeaderOK = Stream && Reader->CheckContents(Stream);
}

void TGifVideoSource::Dispose() {
  if (OwnsStream && Stream) Stream->Free();
  Stream = nullptr;
  Reader = nullptr;
  Canvas = nullptr;
  FSpare = nullptr;
  // Dropping each key frame, not just clearing the list, gives its bytes back to the process-wide
  // count; otherwise later sources would find less budget.
  for (auto& F : Frames) DropKeyFrame(*F);
  Frames.clear();
  TFrameSource::Dispose();
}

bool TGifVideoSource::ScanFrames() {
  using namespace gifvideosource_impl;
  TRef<TDirectBitmap> First;
  Reader->ReadFirstFrame(Stream, First);
  // A still GIF is refused here, so a source that opens is an animation.
  if (!First || !Reader->Animated()) return false;
  const TGifHeader& H = Reader->Header();
  Width = H.ScreenWidth;
  Height = H.ScreenHeight;
  // The product is taken in 64 bits. The limit itself still passes: 8192 x 4096 is exactly 2^25
  // pixels, one more row is refused.
  if (!DecodeSizeAllowed(Width, Height) || int64_t{Width} * Height > GifSourceMaxScreenPixels) {
    GetLog()->Log(u"GIF " + FileName + u": a screen of " + IntToStr(Width) + u" x " + IntToStr(Height) +
                  u" pixels is too large to play");
    return false;
  }
  LoopCount = Reader->LoopCount();
  int32_t MinDelay = 1000;
  int64_t Total = 0;
  int32_t Disposal = -1, RestoreIndex = -1, LastBackground = -1;
  TRect Rect{0, 0, 0, 0};
  // Pixel (0, 0) keeps the union from ever being empty.
  TRect Drawn{0, 0, 1, 1};
  for (int32_t K = 0;; ++K) {
    auto F = MakeRef<TGifFrameData>();
    const TGifImageDescriptor& D = Reader->Descriptor();
    F->Left = D.Left;
    F->Top = D.Top;
    F->Width = D.Width;
    F->Height = D.Height;
    F->DescriptorFlags = D.Packed;
    F->GraphicControl = Reader->Control();
    // Disposal, Rect and RestoreIndex still describe the frame before; they are updated for this
    // one further down, so these copies must come first.
    F->PrevDisposal = Disposal;
    F->PrevRect = Rect;
    F->RestoreIndex = RestoreIndex;
    // This is where the data of frame K + 1 begins, which is why ReadFrameAt(N) starts from entry
    // N - 1.
    F->DataPos = Stream->GetPosition();
    F->IsKeyFrame = K % 10 == 0;
    const int32_t Delay = GifFrameTime(F->GraphicControl.Delay);
    Total += Delay;
    MinDelay = std::min(MinDelay, Delay);
    Rect = F->Rect();
    Drawn = UnionOf(Drawn, Rect);
    // Clipped to the screen. Frame offsets are unsigned, so the union starts at (0, 0): on a 100 x
    // 100 screen, a first frame of 20 x 20 at (90, 10) gives {0, 0, 100, 30}.
    F->KeyRect = TRect{0, 0, std::min<int32_t>(Drawn.Right, Width), std::min<int32_t>(Drawn.Bottom, Height)};
    F->KeyRect.Left = std::min(Drawn.Left, F->KeyRect.Right - 1);
    F->KeyRect.Top = std::min(Drawn.Top, F->KeyRect.Bottom - 1);
    Disposal = F->Disposal();
    if (Disposal == 2) LastBackground = K;
    // RestoreIndex stays -1 until a frame of disposal 3 follows one of disposal 2. The composing
    // code only tests whether it is negative.
    if (Disposal == 3) RestoreIndex = LastBackground;
    Frames.push_back(std::move(F));
    if (!Reader->SkipFrame(Stream)) break;
  }
  // Frame 0's own image made into its canvas: the first key frame.
  {
    TRef<TDirectBitmap> Work = NewCanvas();
    DrawAt(*Work, *First, Frames[0]->Rect());
    // Index 0 passes the budgets, so frame 0 has a kept canvas from here on and RenderFrame can
    // fall back to it.
    KeepKeyFrame(*Frames[0], 0, Work);
    Recycle(std::move(Work));
  }

  Params.Width = Width;
  Params.Height = Height;
  Params.AspectKind = 0;
  Params.Interlaced = Params.TopFieldFirst = false;
  // The shortest delay (at most 1000 ms) becomes the length of one video frame, so no GIF frame
  // falls between two of them. Delays of 100, 50 and 200 ms give 20 frames per second, and 350 /
  // 50 = 7 frames.
  Params.FrameRate = 1000.0 / MinDelay;
  Params.HasAlpha = true;
  const int64_t Count = std::llround(static_cast<double>(Total) / MinDelay);
  Params.FrameCount = LoopCount == 0 ? 1000000 : static_cast<int32_t>(std::min<int64_t>(Count, 1000000000));
  Params.DurationMs = static_cast<int32_t>(std::min<int64_t>(Total, INT32_MAX));
  Params.CodecName = u"GIF";
  // GetFrame writes the BGRA plane only; loop count 0 repeats for ever.
  Params.RGBFrames = true;
  Params.Looping = LoopCount == 0;
  return true;
}

TRef<TDirectBitmap> TGifVideoSource::NewCanvas() {
  // A canvas nothing else holds any more is cleared and used again: a 1000 x 1000 animation
  // would otherwise allocate and zero a thousand rows for every frame.
  if (FSpare && FSpare->RefCount() == 1) {
    TRef<TDirectBitmap> C = std::move(FSpare);
    C->FillRect(TRect{0, 0, Width, Height}, 0);
    return C;
  }
  // Someone still holds the spare canvas, so it is left to them and a fresh one is made.
  FSpare = nullptr;
  return MakeRef<TDirectBitmap>(Width, Height, PixelFormatA8R8G8B8);
}

// A canvas that is still shared is not taken, since NewCanvas would clear it under its other
// holder.
void TGifVideoSource::Recycle(TRef<TDirectBitmap> Canvas) {
  if (Canvas && Canvas->RefCount() == 1) FSpare = std::move(Canvas);
}

// Turns the requested frame number into a time within one loop. At 20 frames per second and a 350
// ms loop, frame 9 is 450 ms, which wraps to 100 ms. With LoopCount 2, frame 14 is at 700 ms, both
// loops are used up and the result is 350.
double TGifVideoSource::LoopTime() const {
  const double D = Params.DurationMs;
  double T = RequestedFrame / Params.FrameRate * 1000.0;
  if (LoopCount == 0 || T / D < LoopCount) {
    // The remainder of whole loops: the end of one loop is the start of the next.
    if (T >= D) T = std::fmod(T, D);
  } else {
    T = D;  // the loops are used up: the last frame stays
  }
  return T;
}

// Adds up the delays until the sum passes T. A time on a boundary belongs to the later frame: with
// delays 100, 50 and 200, T = 100 gives frame 1. T at or past the end gives the last frame.
int32_t TGifVideoSource::FrameAtTime(double T) const {
  double Sum = 0;
  for (size_t I = 0; I < Frames.size(); ++I) {
    Sum += GifFrameTime(Frames[I]->GraphicControl.Delay);
    if (T < Sum) return static_cast<int32_t>(I);
  }
  return static_cast<int32_t>(Frames.size()) - 1;
}

// Decodes from wherever the stream stands, so the caller positions it first. BuildKeyFrames does
// that once and then relies on each decode ending where the next frame begins.
TRef<TDirectBitmap> TGifVideoSource::DecodeNext() {
  TRef<TDirectBitmap> B;
  ++DecodeCount;
  Reader->ReadNextFrame(Stream, B);
  return B;
}

// Frame 0 is refused because no entry before it holds a position; its canvas comes from its key
// frame.
TRef<TDirectBitmap> TGifVideoSource::ReadFrameAt(int32_t N) {
  if (N <= 0 || N >= static_cast<int32_t>(Frames.size())) return nullptr;
  Stream->SetPosition(Frames[static_cast<size_t>(N) - 1]->DataPos);
  return DecodeNext();
}

void TGifVideoSource::ComposeOverPrevious(const TGifFrameData& Frame, TDirectBitmap& Work, const TDirectBitmap& Prev) {
  // With no frame before, or a restore that has no index, there is nothing to show through and
  // Work stays as drawn.
  if (Frame.PrevDisposal < 0 || (Frame.PrevDisposal == 3 && Frame.RestoreIndex < 0)) return;
  const int32_t W = std::min(Work.Width(), Prev.Width()), H = std::min(Work.Height(), Prev.Height());
  const TRect& R = Frame.PrevRect;
  const bool Restored = Frame.PrevDisposal == 2 && R.Left < R.Right && R.Top < R.Bottom;
  // The previous frame's area, restored to the background, stays transparent.
  const int32_t SkipFrom = std::clamp(R.Left, 0, W), SkipTo = std::clamp(R.Right, SkipFrom, W);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColorA* D = Work.Rows32()[static_cast<size_t>(Y)].data();
    const TFColorA* S = Prev.Rows32()[static_cast<size_t>(Y)].data();
    // After disposal 2 the old rectangle is not copied: with PrevRect {10, 10, 20, 20}, columns 10
    // to 19 of rows 10 to 19 stay transparent wherever the new image is transparent.
    const bool Skip = Restored && Y >= R.Top && Y < R.Bottom;
    for (int32_t X = 0; X < W; ++X)
      if (D[X].A == 0 && !(Skip && X >= SkipFrom && X < SkipTo)) D[X] = S[X];
  }
}

// The bitmap was cut to KeyRect, so its size gives exactly the bytes KeepKeyFrame added to both
// counters.
void TGifVideoSource::DropKeyFrame(TGifFrameData& Frame) {
  if (!Frame.KeyBitmap) return;
  const int64_t Bytes = gifvideosource_impl::CanvasBytes(*Frame.KeyBitmap);
  KeyFrameBytes -= Bytes;
  gifvideosource_impl::KeyBytesHeld -= Bytes;
  Frame.KeyBitmap = nullptr;
}

void TGifVideoSource::KeepKeyFrame(TGifFrameData& Frame, int32_t Index, const TRef<TDirectBitmap>& Work) {
  using namespace gifvideosource_impl;
  if (Frame.KeyBitmap) {
    GetLog()->Log(u"Twice Extracting KeyFrame#" + IntToStr(Index) + u" at " + FileName);
    DropKeyFrame(Frame);
  }
  const TRect& R = Frame.KeyRect;
  const int64_t Bytes = int64_t{R.Right - R.Left} * (R.Bottom - R.Top) * 4;
  // Both budgets must have room, except for frame 0. At 4,000,000 bytes for a full 1000 x 1000
  // canvas, 256 MiB holds 67 of them.
  if (Index > 0 && (KeyFrameBytes + Bytes > KeyFrameBudget || KeyBytesHeld + Bytes > GifKeyFrameBudget)) {
    if (!KeyBudgetLogged)
      GetLog()->Log(u"GIF " + FileName + u": key frames beyond " + IntToStr(Index) + u" are not kept (memory)");
    KeyBudgetLogged = true;
    return;
  }
  auto Cut = MakeRef<TDirectBitmap>(R.Right - R.Left, R.Bottom - R.Top, PixelFormatA8R8G8B8);
  Cut->CopyFrom(TRect{0, 0, Cut->Width(), Cut->Height()}, *Work, TPoint{R.Left, R.Top});
  Frame.KeyBitmap = std::move(Cut);
  KeyFrameBytes += Bytes;
  KeyBytesHeld += Bytes;
}

// Frame.KeyBitmap must be set. Pixels outside KeyRect come out transparent, as no frame up to this
// one has drawn there.
TRef<TDirectBitmap> TGifVideoSource::KeyCanvas(const TGifFrameData& Frame) {
  TRef<TDirectBitmap> C = NewCanvas();
  C->CopyFrom(Frame.KeyRect, *Frame.KeyBitmap, TPoint{0, 0});
  return C;
}

TRef<TDirectBitmap> TGifVideoSource::BuildKeyFrames(int32_t C, int32_t K) {
  TGifFrameData& Start = *Frames[static_cast<size_t>(C)];
  if (C == K) return KeyCanvas(Start);
  // Prev is the canvas the next frame composes over, LastKey the latest key frame's canvas. They
  // start as one object, so neither may be drawn on.
  TRef<TDirectBitmap> Prev = KeyCanvas(Start);
  TRef<TDirectBitmap> LastKey = Prev;
  TRef<TDirectBitmap> Result;
  Stream->SetPosition(Start.DataPos);
  for (int32_t I = C + 1; I <= K; ++I) {
    TRef<TDirectBitmap> Image = DecodeNext();
    if (!Image) break;
    TGifFrameData& F = *Frames[static_cast<size_t>(I)];
    TRef<TDirectBitmap> Work = NewCanvas();
    gifvideosource_impl::DrawAt(*Work, *Image, F.Rect());
    ComposeOverPrevious(F, *Work, *Prev);
    if (F.Disposal() == 3 && LastKey) {
      // After a frame of disposal 3 the next one composes over the last key canvas, not over this
      // frame. The copy is skipped when Prev is that canvas already.
      if (Prev != LastKey) Prev = gifvideosource_impl::CopyOf(*LastKey);
    } else if (F.IsKeyFrame) {
      Prev = gifvideosource_impl::CopyOf(*Work);  // Work is kept: the next frames compose on a copy
    } else {
      std::swap(Prev, Work);  // Work is not kept: it becomes the previous canvas as it is
      // Work now holds the old Prev. If LastKey shares it, Recycle leaves it alone and the key
      // canvas survives.
      Recycle(std::move(Work));
      continue;
    }
    if (F.IsKeyFrame) {
      KeepKeyFrame(F, I, Work);
      LastKey = Work;
      if (I == K) Result = Work;
    }
  }
  return Result;
}

// Takes the cheapest way to frame N: a kept key frame, one decode over the last canvas, or
// composing forward from a key frame. On failure to decode, Canvas and LastRendered are not
// touched, so they still belong together.
bool TGifVideoSource::RenderFrame(TBitmap* Target, int32_t N) {
  using namespace gifvideosource_impl;
  if (!Target || N < 0 || N >= static_cast<int32_t>(Frames.size())) return false;
  TGifFrameData& F = *Frames[static_cast<size_t>(N)];
  // Canvas is only read (composed over and delivered): it may share the result, a key frame's
  // canvas included.
  auto Done = [&](TDirectBitmap& Result) {
    TRef<TDirectBitmap> Old = std::move(Canvas);
    Canvas = ShareRef(&Result);
    Recycle(std::move(Old));
    LastRendered = N;
    return Deliver(Target);
  };
  if (F.IsKeyFrame && F.KeyBitmap) return Done(*KeyCanvas(F));
  TRef<TDirectBitmap> Work = NewCanvas();
  const bool Restores = F.PrevDisposal == 3 && F.RestoreIndex >= 0;
  // If the frame before is to be undone, the last canvas is the wrong base and the longer way
  // below is taken.
  if (Canvas && N == LastRendered + 1 && !Restores) {
    // The next frame over the last one shown: one decode.
    TRef<TDirectBitmap> Image = ReadFrameAt(N);
    if (!Image) return false;
    DrawAt(*Work, *Image, F.Rect());
    ComposeOverPrevious(F, *Work, *Canvas);
    return Done(*Work);
  }
  // K becomes the nearest key frame at or before N, C the nearest one whose canvas is kept. For N
  // = 37 with 10 kept but 20 and 30 not, K is 30 and C is 10: frames 11 to 30 are decoded first,
  // then 31 to 37.
  int32_t K = -1, C = -1;
  for (int32_t I = N; I >= 1 && C < 0; --I) {
    const TGifFrameData& G = *Frames[static_cast<size_t>(I)];
    if (!G.IsKeyFrame) continue;
    if (K < 0) K = I;
    if (G.KeyBitmap) C = I;
  }
  if (K < 0) K = 0;
  if (C < 0) C = 0;
  TRef<TDirectBitmap> Base = BuildKeyFrames(C, K);
  // A key frame that cannot be composed: a frame's data is broken.
  if (!Base) return false;
  if (K == N) return Done(*Base);
  TRef<TDirectBitmap> Prev = CopyOf(*Base);
  // Frame N composes straight over key frame K's canvas here, so the frames between are not
  // decoded.
  if (Restores) {
    TRef<TDirectBitmap> Image = ReadFrameAt(N);
    if (!Image) return false;
    DrawAt(*Work, *Image, F.Rect());
    ComposeOverPrevious(F, *Work, *Prev);
    return Done(*Work);
  }
  // The rectangle of key frame K's own image, not the KeyRect field of its entry.
  const TRect KeyRect = Frames[static_cast<size_t>(K)]->Rect();
  for (int32_t I = K + 1; I <= N; ++I) {
    const TGifFrameData& G = *Frames[static_cast<size_t>(I)];
    TRef<TDirectBitmap> Image = ReadFrameAt(I);
    if (!Image) return false;
    // After the swap below, Work holds an older canvas. Its opaque pixels would hide Prev, because
    // composing fills only transparent ones.
    Work->FillRect(TRect{0, 0, Width, Height}, 0);
    DrawAt(*Work, *Image, G.Rect());
    if (G.PrevDisposal == 3 && G.RestoreIndex >= 0) Prev->CopyFrom(KeyRect, *Base, TPoint{KeyRect.Left, KeyRect.Top});
    ComposeOverPrevious(G, *Work, *Prev);
    // The finished canvas moves to Prev, the base for the next round and the result after the
    // last.
    std::swap(Work, Prev);
  }
  return Done(*Prev);
}

bool TGifVideoSource::Deliver(TBitmap* Target) {
  if (auto* D = dynamic_cast<TDirectBitmap*>(Target)) {
    D->CopyFrom(TRect{0, 0, Width, Height}, *Canvas, TPoint{0, 0});
    return true;
  }
  if (auto* S = dynamic_cast<TSysBitmap*>(Target)) {
    S->CopyFrom(TRect{0, 0, Width, Height}, *Canvas, TPoint{0, 0}, 0);
    return true;
  }
  return false;
}

// Only notes the number, whatever it is; decoding and any failure come with GetFrame or
// GetFrameBitmap.
bool TGifVideoSource::SeekFrame(int32_t Index) {
  RequestedFrame = Index;
  return true;
}

bool TGifVideoSource::GetFrame(TYUVImage* Image) {
  if (!Image) return false;
  const int32_t T = FrameAtTime(LoopTime());
  TDirectBitmap* Plane = Image->LockPlane(4);
  if (!Plane) return false;
  bool Ok = false;
  try {
    Ok = RenderFrame(Plane, T);
  } catch (...) {
    // A frame the reader cannot decode: this request fails, what was kept stays valid.
    gifvideosource_impl::LogFailure(FileName, "frame not decoded");
  }
  // The unlock stands first so that it runs even when rendering failed; the other way round, &&
  // would skip it and leave the plane locked.
  return Image->UnlockPlane(4, Plane) && Ok;
}

bool TGifVideoSource::GetFrameBitmap(TBitmap* Bitmap) {
  try {
    return RenderFrame(Bitmap, FrameAtTime(LoopTime()));
  } catch (...) {
    gifvideosource_impl::LogFailure(FileName, "frame not decoded");
    return false;
  }
}

TRef<TFrameSource> CreateGifFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName, bool AllowHW,
                                        bool AllowThreads) {
  using namespace gifvideosource_impl;
  if (!Stream) return nullptr;
  if (!IsGifName(FileName)) {
    if (SavedCreate) return SavedCreate(Stream, OwnsStream, FileName, AllowHW, AllowThreads);
    if (OwnsStream) Stream->Free();
    return nullptr;
  }
  // From here the source holds an owned stream, so the returns below need no Free of their own.
  auto Source = MakeRef<TGifVideoSource>(Stream, OwnsStream, FileName);
  try {
    if (!Source->HeaderOK || !Source->ScanFrames()) return nullptr;  // releasing it releases an owned stream
  } catch (...) {
    LogFailure(FileName, "not opened");
    return nullptr;
  }
  return Source;
}

bool IsGifOrVideoFile(const std::u16string& FileName) {
  using namespace gifvideosource_impl;
  if (IsGifName(FileName)) return true;
  return SavedIsVideo ? SavedIsVideo(FileName) : true;
}

// Must run only once: a second call would save CreateGifFrameSource as its own predecessor, and a
// name without ".gif" would then call it without end.
void InstallGifFrameSource() {
  using namespace gifvideosource_impl;
  SavedCreate = CreateFrameSourceHook;
  CreateFrameSourceHook = CreateGifFrameSource;
  SavedIsVideo = IsVideoFileHook;
  IsVideoFileHook = IsGifOrVideoFile;
}
