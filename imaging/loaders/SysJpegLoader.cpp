#include "imaging/loaders/SysJpegLoader.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/DecodeLimits.h"
#include "imaging/loaders/LoadFailure.h"

namespace {

// Levels decoded straight from the file: scale 1 / 2^Level.
constexpr int32_t MaxDecodedLevel = 3;
// Larger streams are not searched for a profile.
constexpr int64_t MaxProfileStreamSize = 104857600;
// The identifier an APP2 segment of an ICC profile starts with, its zero included.
constexpr uint8_t IccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t IccHeaderSize = 14;  // identifier, sequence number, segment count

TJpegLoader* AssignedLoader(const TRef<TJpegLoader>& Loader) {
  VYK_ASSERT(Loader, "");
  return Loader.Get();
}

// Markers followed by a length and a payload.
bool HasPayload(uint8_t Marker) {
  return (Marker >= 0xC0 && Marker <= 0xCF) || (Marker >= 0xE0 && Marker <= 0xEF) ||
         (Marker >= 0xDA && Marker <= 0xDD) || Marker == 0xFE;
}

// One APP2 segment of an ICC profile.
struct TIccChunk {
  uint8_t Sequence;
  uint8_t Count;
  TByteDynArray Data;
};

// The chunks joined when they are numbered 1 to their count without gaps; else empty.
TByteDynArray JoinIccChunks(std::vector<TIccChunk>& Chunks) {
  std::stable_sort(Chunks.begin(), Chunks.end(),
                   [](const TIccChunk& A, const TIccChunk& B) { return A.Sequence < B.Sequence; });
  TByteDynArray Profile;
  for (std::size_t I = 0; I < Chunks.size(); ++I)
    if (Chunks[I].Sequence != I + 1 || Chunks[I].Count != Chunks.size()) return {};
  for (const TIccChunk& C : Chunks) Profile.insert(Profile.end(), C.Data.begin(), C.Data.end());
  return Profile;
}

}  // namespace

TJpegBitmapStore::TJpegBitmapStore(std::u16string FileName, TRef<TJpegLoader> Loader,
                                   const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), {AssignedLoader(Loader)->Data()->Width, Loader->Data()->Height},
                      PixelFormatR8G8B8, LevelHookFactory),
      FLoader(std::move(Loader)) {
  FLoader->OnProgress = [this](TJpegLoader*, int32_t, int32_t Percent) {
    if (OnProgress()) OnProgress()(static_cast<float>(Percent) * 0.01f);
  };
}

void TJpegBitmapStore::Dispose() {
  if (FLoader) FLoader->OnProgress = nullptr;
  FLoader = nullptr;
  TSysBitmapStore::Dispose();
}

void TJpegBitmapStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
  if (Level < 0 || Level > MaxDecodedLevel || !FLoader) {
    Result.Bitmap = nullptr;
    return;
  }
  TRef<TDibBitmap> Bitmap = FLoader->Decode(Level);
  if (Bitmap->DIB()->BitCount() == 8) {
    // Greyscale: each grey level becomes its palette colour.
    const int32_t W = Bitmap->Width(), H = Bitmap->Height();
    TRef<TDibBitmap> Colour = CreateDibBitmap(W, H, 24);
    const TJpegPaletteEntry* Palette = FLoader->Palette();
    const bool HasPalette = FLoader->PaletteCount() >= 1;
    for (int32_t Y = 0; Y < H; ++Y) {
      if (OnProgress()) OnProgress()(0.5f + static_cast<float>(Y) * 0.5f / static_cast<float>(H));
      const uint8_t* Src = Bitmap->ScanLine(Y);
      TFColor* Dst = Colour->Line24(Y);
      for (int32_t X = 0; X < W; ++X) {
        const uint8_t P = Src[X];
        Dst[X] = HasPalette ? TFColor{Palette[P].B, Palette[P].G, Palette[P].R} : TFColor{P, P, P};
      }
    }
    Bitmap = std::move(Colour);
  }
  Result = {std::move(Bitmap), true, Level};
  if (OnProgress()) OnProgress()(1.0f);
}

TRef<TBitmapStore> LoadJpeg(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                            const TLevelHookFactory& LevelHookFactory) {
  const int64_t Start = Stream->GetPosition();
  uint8_t Head[2] = {};
  const int32_t Got = Stream->Read(Head, 1, 0, 2);
  Stream->SetPosition(Start);
  if (Got != 2 || Head[0] != 0xFF || Head[1] != 0xD8) return nullptr;

  auto Loader = MakeRef<TJpegLoader>();
  try {
    // A stream handed over is read in place when it keeps its bytes in memory.
    Loader->LoadFromStream(Stream, MaxInt32, OwnsStream);
  } catch (...) {
    LogLoadException(u"JPEG", FileName);
    Stream->SetPosition(Start);
    return nullptr;
  }
  // Only one or three components fit the bitmaps (CMYK and YCCK files do not). The store
  // offers the full size as its first level, so a frame larger than a decoder may make is
  // declined here, before any pixel memory is taken.
  const TJPEGData* Data = Loader->Data();
  std::u16string Refusal;
  if (Data->Width == 0 || Data->Height == 0) Refusal = u"the image has no pixels";
  else if (!Data->Grayscale && Data->Components != 3)
    Refusal = IntToStr(Data->Components) + u" colour components are not supported";
  else if (!DecodeSizeAllowed(Data->Width, Data->Height))
    Refusal = u"the image is " + IntToStr(Data->Width) + u" x " + IntToStr(Data->Height) +
              u" pixels, more than an image may have";
  if (!Refusal.empty()) {
    LogLoadFailure(u"JPEG", FileName, Refusal);
    Stream->SetPosition(Start);
    return nullptr;
  }

  TRef<TJpegBitmapStore> Store(new TJpegBitmapStore(FileName, std::move(Loader), LevelHookFactory));
  const int64_t After = Stream->GetPosition();
  Stream->SetPosition(Start);
  Store->SetColorProfile(ColorProfileFromICC(ReadJpegICCBytes(Stream), FileName));
  Stream->SetPosition(After);
  if (OwnsStream) {
    // The bytes read in place become the loader's own, so the stream can go.
    Store->Loader()->Data()->Stream.TakeOverStream();
    RefRelease(Stream);
  }
  return Store;
}

TByteDynArray ReadJpegICCBytes(TStream* Stream) {
  if (Stream->GetSize() > MaxProfileStreamSize) return {};
  const TRef<TLog> Log = GetLog();
  std::vector<TIccChunk> Chunks;
  bool SeenStart = false;
  // The next byte, false at the end of the stream.
  auto Next = [Stream](uint8_t& B) { return Stream->Read(&B, 0, 0, 1) == 1; };
  for (;;) {
    uint8_t B = 0;
    if (!Next(B)) {
      Log->Log(u"Jpeg Marker expected");
      break;
    }
    if (B != 0xFF) {
      Log->Log(u"Error: marker expected at " + IntToStr(Stream->GetPosition() - 1));
      break;
    }
    uint8_t Marker = 0;
    bool Read = Next(Marker);
    while (Read && Marker == 0xFF) {
      Log->Log(u"Error: duplicate $FF encountered at " + IntToStr(Stream->GetPosition() - 1));
      Read = Next(Marker);
    }
    if (!Read) {
      Log->Log(u"Jpeg Marker expected");
      break;
    }
    if (Marker == 0xD8) SeenStart = true;
    if (!SeenStart) break;

    int64_t Payload = 0;
    if (HasPayload(Marker)) {
      uint8_t Length[2];
      if (Stream->Read(Length, 1, 0, 2) == 2) Payload = std::max((Length[0] << 8 | Length[1]) - 2, 0);
    }
    if (Marker == 0xE2) {
      // Never more than the stream still holds.
      TByteDynArray Segment(static_cast<std::size_t>(std::clamp<int64_t>(Stream->GetRemaining(), 0, Payload)));
      const auto Size = static_cast<int32_t>(Segment.size());
      if (Size > 0) Segment.resize(static_cast<std::size_t>(std::max(Stream->Read(Segment.data(), Size - 1, 0, Size), 0)));
      if (Segment.size() >= IccHeaderSize && std::memcmp(Segment.data(), IccIdentifier, sizeof IccIdentifier) == 0)
        Chunks.push_back({Segment[12], Segment[13], TByteDynArray(Segment.begin() + IccHeaderSize, Segment.end())});
    } else {
      Stream->SetPosition(Stream->GetPosition() + Payload);
    }
    if (Marker == 0xDA || Marker == 0) break;
  }
  return JoinIccChunks(Chunks);
}

TRef<TColorProfile> ReadJpegProfile(TStream* Stream, const std::u16string& FileName) {
  return ColorProfileFromICC(ReadJpegICCBytes(Stream), FileName);
}

void InitializeJpegLoader() {
  RegisterImageLoader(LoadJpeg, {u".jpg", u".jpeg", u".jpe", u".jfif"});
  RegisterColorProfileReader(ReadJpegProfile, {u".jpg", u".jpeg", u".jpe", u".jfif"});
}
