#include "imaging/loaders/JpegLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/BufferStream.h"
#include "foundation/Locks.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "imaging/loaders/DecodeLimits.h"
#include "imaging/loaders/JpegDecompress.h"

namespace {

// Progress is reported at most this often.
constexpr uint32_t ProgressIntervalMs = 500;

using TDecompressPtr = std::unique_ptr<TJpegDecompress, void (*)(TJpegDecompress*)>;

// A decompressor reading Stream's bytes in place, from its start.
TDecompressPtr NewDecompressor(TJStream& Stream) {
  Stream.Seek(0);
  TDecompressPtr D(JpegDecompressCreate(Stream.Bytes(), static_cast<size_t>(Stream.Size())), &JpegDecompressDestroy);
  if (!D) throw std::bad_alloc();
  return D;
}

// The bytes of a stream that keeps them in memory, else null.
const uint8_t* JpegStreamMemory(TStream* Stream) {
  if (auto* M = dynamic_cast<TBufferStream<std::vector<uint8_t>>*>(Stream)) return M->Memory();
  if (auto* S = dynamic_cast<TBufferStream<std::string>*>(Stream)) return S->Memory();
  return nullptr;
}

// Raises libjpeg's failure of the last step unless it succeeded.
void Check(int Succeeded, TJpegDecompress* D) {
  if (!Succeeded) RaiseJpegError(JpegDecompressErrorCode(D));
}

}  // namespace

void RaiseJpegError(int32_t Code) { AssertFail(u"JPEG error #" + IntToStr(Code), __FILE__, __LINE__); }

void TJStream::SetSize(int32_t N) {
  if (N <= 0) {
    FBytes.reset();
    FCapacity = FSize = 0;
  } else {
    if (FCapacity < N || FOwner) {
      std::unique_ptr<uint8_t[]> Grown(new uint8_t[static_cast<std::size_t>(std::max(N, FCapacity))]);
      if (FSize > 0) std::memcpy(Grown.get(), FView, static_cast<std::size_t>(std::min(FSize, N)));
      FBytes = std::move(Grown);
      FCapacity = std::max(N, FCapacity);
    }
    FSize = N;
  }
  FOwner = nullptr;
  FView = FBytes.get();
  FTakenString = {};
  FTakenVector = {};
  FPosition = std::min(FPosition, FSize);
}

void TJStream::Refer(TRef<TStream> Owner, const uint8_t* Bytes, int32_t Size) {
  FBytes.reset();
  FCapacity = 0;
  FTakenString = {};
  FTakenVector = {};
  FOwner = std::move(Owner);
  FView = Size > 0 ? Bytes : nullptr;
  FSize = std::max(Size, 0);
  FPosition = std::min(FPosition, FSize);
}

void TJStream::TakeOverStream() {
  if (!FOwner) return;
  const uint8_t* Base = JpegStreamMemory(FOwner.Get());
  VYK_ASSERT(Base && FView >= Base, "");
  const std::size_t Offset = static_cast<std::size_t>(FView - Base);
  // A moved string's bytes stay put unless it is short enough to live inside the object: the
  // view is taken from the new home either way.
  if (auto* M = dynamic_cast<TBufferStream<std::vector<uint8_t>>*>(FOwner.Get())) {
    FTakenVector = M->TakeStorage();
    FView = FTakenVector.data() + Offset;
  } else if (auto* S = dynamic_cast<TBufferStream<std::string>*>(FOwner.Get())) {
    FTakenString = S->TakeStorage();
    FView = reinterpret_cast<const uint8_t*>(FTakenString.data()) + Offset;
  }
  FOwner = nullptr;
}

void TJStream::Seek(int32_t P) { FPosition = P <= 0 ? 0 : std::min(P, FSize); }

int32_t TJStream::Read(void* Buffer, int32_t Count) {
  const int32_t N = std::min(Count, FSize - FPosition);
  if (N <= 0) return 0;
  std::memcpy(Buffer, FView + FPosition, static_cast<std::size_t>(N));
  FPosition += N;
  return N;
}

TJpegLoader::TJpegLoader() : FData(MakeRef<TJPEGData>()) {}

void TJpegLoader::LoadFromStream(TStream* Stream, int64_t MaxCount, bool HandedOver) {
  FReady.reset();
  FData = MakeRef<TJPEGData>();
  const int64_t Start = Stream->GetPosition();
  const int64_t N = std::min({MaxCount, Stream->GetSize() - Start, int64_t{INT32_MAX}});
  if (N <= 0) return;
  TJStream& Bytes = FData->Stream;
  const uint8_t* InPlace = HandedOver ? JpegStreamMemory(Stream) : nullptr;
  if (InPlace) {
    // The stream's own memory, held with the stream: no copy of the file.
    Bytes.Refer(ShareRef(Stream), InPlace + Start, static_cast<int32_t>(N));
    Stream->SetPosition(Start + N);
  } else {
    Bytes.SetSize(static_cast<int32_t>(N));
    int32_t Got = 0;
    while (Got < N) {
      const int32_t Part =
          Stream->Read(Bytes.CopyBytes(), static_cast<int32_t>(N) - 1, Got, static_cast<int32_t>(N) - Got);
      if (Part <= 0) break;
      Got += Part;
    }
    if (Got < 1) {
      Bytes.SetSize(0);
      return;
    }
    Bytes.SetSize(Got);
  }

  TDecompressPtr D = NewDecompressor(Bytes);
  TJpegHeader Header{};
  Check(JpegDecompressReadHeader(D.get(), &Header), D.get());
  FData->Width = static_cast<int32_t>(Header.Width);
  FData->Height = static_cast<int32_t>(Header.Height);
  FData->Grayscale = Header.Grayscale != 0;
  FData->Components = Header.Components;
  FReady = std::move(D);
}

void TJpegLoader::Progress(int32_t Stage, int32_t Percent) {
  if (OnProgress) OnProgress(this, Stage, Percent);
}

void TJpegLoader::ProgressMonitor(void* Opaque, long PassCounter, long PassLimit, int CompletedPasses,
                                  int TotalPasses) {
  try {
    auto* Loader = static_cast<TJpegLoader*>(Opaque);
    if (!Loader->OnProgress) return;
    const uint32_t Now = MillisSinceStart();
    if (Now - Loader->FLastProgressTime < ProgressIntervalMs) return;
    const uint32_t Previous = std::exchange(Loader->FLastProgressTime, Now);
    if (Previous == 0 || PassLimit <= 0 || TotalPasses <= 0) return;
    const double Done = (CompletedPasses + static_cast<double>(PassCounter) / static_cast<double>(PassLimit)) /
                        static_cast<double>(TotalPasses);
    const auto Percent = static_cast<int32_t>(std::clamp(100.0 * Done, 0.0, 100.0));
    if (Percent == Loader->FLastPercent) return;
    Loader->FLastPercent = Percent;
    Loader->OnProgress(Loader, 1, Percent);
  } catch (...) {
    ReportSwallowedException("TJpegLoader progress");
  }
}

TRef<TDibBitmap> TJpegLoader::Decode(int32_t AScale) {
  VYK_ASSERT(AScale >= 0 && AScale <= 3, "");
  struct TRestoreScale {
    int32_t& Scale;
    int32_t Saved;
    ~TRestoreScale() { Scale = Saved; }
  } Restore{Scale, Scale};
  Scale = AScale;
  FPaletteCount = 0;
  FLastProgressTime = 0;
  FLastPercent = -1;

  // The decompressor that read the header at loading serves the first decode.
  TDecompressPtr D = FReady ? std::move(FReady) : NewDecompressor(FData->Stream);
  const TJpegDecodeOptions Options{1 << Scale, Smoothing, OnProgress ? &ProgressMonitor : nullptr, this};
  TJpegHeader Header{};
  Check(JpegDecompressSetup(D.get(), &Options, &Header), D.get());
  // The size this level decodes to, judged before libjpeg or the bitmap takes any memory.
  if (!DecodeSizeAllowed(Header.OutputWidth, Header.OutputHeight)) RaiseJpegError(JpegTooBigErrorCode());
  const int32_t BitCount = Header.Grayscale ? 8 : 24;
  Progress(0, 0);
  FLastPercent = 0;

  auto Output = std::make_unique<TJpegOutput>();
  Check(JpegDecompressStart(D.get(), Output.get()), D.get());
  VYK_ASSERT(Output->Components * 8 == BitCount, "");
  // libjpeg writes every row (past the end of the data it goes on from an end-of-image
  // marker), so the pixels need no zero-filling first; a failure drops the bitmap.
  auto DIB = MakeRef<TFastDIB>();
  DIB->SetSizeForOverwrite(static_cast<int32_t>(Output->Width), static_cast<int32_t>(Output->Height), BitCount);
  for (int32_t I = 0; I < Output->ColorCount; ++I)
    FPalette[I] = {Output->Palette[I][0], Output->Palette[I][1], Output->Palette[I][2]};
  FPaletteCount = Output->ColorCount;

  // The top image row first: the last row in the bottom-up DIB's memory.
  std::vector<uint8_t*> Rows(DIB->Rows().rbegin(), DIB->Rows().rend());
  Check(JpegDecompressRows(D.get(), Rows.data()), D.get());
  Check(JpegDecompressFinish(D.get()), D.get());
  Progress(2, 100);
  TRef<TDibBitmap> Bitmap(new TDibBitmap(DIB.Get(), true));
  DIB.Detach();  // now the bitmap's reference
  return Bitmap;
}
