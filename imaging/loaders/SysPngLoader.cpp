#include "imaging/loaders/SysPngLoader.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/PathText.h"
#include "foundation/Unaligned.h"
#include "imaging/BlockBitmap.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/LoadFailure.h"
#include "imaging/loaders/SysPngUtils.h"

namespace {

// The longest profile name (79 bytes), its zero byte and the compression method.
constexpr int32_t ProfileHeadMax = 81;

TPNGObject* AssignedPng(const std::unique_ptr<TPNGObject>& Png) {
  VYK_ASSERT(Png, "");
  return Png.get();
}

TSysBitmap* AssignedDecoded(const TRef<TSysBitmap>& Bitmap) {
  VYK_ASSERT(Bitmap, "");
  return Bitmap.Get();
}

// The profile held by the data of an iCCP chunk: the profile's name (its zero byte within
// the first ProfileHeadMax bytes), compression method 0, then the deflated profile, of which
// at most 2 x MaxPngProfileSize bytes are taken. Empty when the data is not that or does not
// inflate within MaxPngProfileSize bytes.
std::vector<uint8_t> InflateIccpData(const uint8_t* Data, int64_t Size) {
  const int64_t Head = std::min<int64_t>(Size, ProfileHeadMax);
  if (Head < 2) return {};
  const auto* Zero = static_cast<const uint8_t*>(std::memchr(Data, 0, static_cast<std::size_t>(Head)));
  if (!Zero || Zero + 1 >= Data + Head || Zero[1] != 0) return {};
  const int64_t Skip = Zero - Data + 2;
  // Deflate data for the largest profile we take is hardly larger than the profile.
  const int64_t Compressed = std::min(Size - Skip, 2 * MaxPngProfileSize);
  std::vector<uint8_t> Profile;
  std::string Error;
  if (Compressed <= 0 || !InflateBuffer(Data + Skip, Compressed, Profile, Error, MaxPngProfileSize)) return {};
  return Profile;
}

// The profile of the decoded image's first iCCP chunk, from the data the decoder kept.
std::vector<uint8_t> DecodedIccBytes(const TPNGObject& Png) {
  for (int32_t I = 0; I < Png.ChunkCount(); ++I)
    if (const TChunk* C = Png.Chunk(I); C->Name() == "iCCP") return InflateIccpData(C->Data(), C->DataSize());
  return {};
}

}  // namespace

TPngBitmapStore::TPngBitmapStore(std::u16string FileName, std::unique_ptr<TPNGObject> Png,
                                 const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), {AssignedPng(Png)->Width(), Png->Height()}, PngPixelFormat(*Png),
                      LevelHookFactory),
      FPng(std::move(Png)) {}

TPngBitmapStore::TPngBitmapStore(std::u16string FileName, TRef<TSysBitmap> Decoded, TPixelFormat* PixelFormat,
                                 const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), AssignedDecoded(Decoded)->Size(), PixelFormat, LevelHookFactory),
      FDecoded(std::move(Decoded)) {}

void TPngBitmapStore::Dispose() {
  FPng.reset();
  FDecoded = nullptr;
  TSysBitmapStore::Dispose();
}

void TPngBitmapStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
  if (Level == 0 && FDecoded) {
    Result = {std::move(FDecoded), true, 0};
    FDecoded = nullptr;
    return;
  }
  if (Level != 0 || !FPng) return;
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(FPng->Width(), FPng->Height(), PngPixelFormat(*FPng));
  bool Converted = false;
  try {
    Converted = PngToBitmap(*FPng, Bitmap.Get());
    FPng.reset();
  } catch (...) {
    Converted = false;  // the decoded image stays until the store goes
  }
  if (!Converted) Bitmap = CreateSysBitmapOfSize(Params().Size, Params().PixelFormat);
  Result = {std::move(Bitmap), true, 0};
}

TRef<TBitmapStore> LoadPng(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory) {
  const int64_t P0 = Stream->GetPosition();
  std::unique_ptr<TPNGObject> Png;
  // Images are decoded straight into the bitmap of level 0 (palette images as indices there,
  // turned into colours once the file is read, unless the decoder could give their colours
  // at once).
  TRef<TSysBitmap> Decoded;
  try {
    Png = std::make_unique<TPNGObject>();
    Png->SetPixelTarget([&Decoded](const TPNGObject& Image, TPngTargetRows& Rows) {
      if (Image.Width() <= 0 || Image.Height() <= 0) return false;
      TPixelFormat* Format = PngPixelFormat(Image);
      auto* Block = new TBlockBitmap(Image.Width(), Image.Height(), Format, Rows.WantBlockBytes);
      Decoded = TRef<TSysBitmap>(Block);
      Rows.Top = Decoded->ScanLine(0);
      Rows.Pitch = Decoded->Pitch();
      Rows.BytesPerPixel = Format->BytesPerPixel;
      Rows.BlockBytes = Block->BlockBytes();
      if (Image.Header()->ColorType == 3) Rows.ExpandPalette = PngPaletteRowExpander(Image);
      return true;
    });
    Png->LoadFromStream(Stream);
    if (Png->Width() == 0 || Png->Height() == 0) Png.reset();
    // A palette that fails the conversion leaves the indices to the store, as decoded there.
    // (Rows the decoder expanded itself hold their pixels already.)
    if (Png && Png->DecodedIntoTarget() && Png->Header()->ColorType == 3 && !Png->PaletteExpanded() &&
        !ExpandPngPaletteRows(*Png, *Decoded)) {
      Png->MoveIndicesToBuffer();
      Decoded = nullptr;
    }
  } catch (...) {
    // Without an extension every loader tries the file: only a PNG's failure is news.
    if (!ExtractExt(FileName).empty() || (Stream->SetPosition(P0), StartsWithPngSignature(Stream)))
      LogLoadException(u"PNG", FileName);
    Png.reset();
  }
  if (!Png) {
    Stream->SetPosition(P0);
    return nullptr;
  }
  // The profile comes from the chunks just decoded: the stream is not read again.
  const std::vector<uint8_t> Profile = DecodedIccBytes(*Png);
  TRef<TPngBitmapStore> Store;
  if (Png->DecodedIntoTarget()) {
    TPixelFormat* Format = PngPixelFormat(*Png);
    Png.reset();
    Store.Reset(new TPngBitmapStore(FileName, std::move(Decoded), Format, LevelHookFactory));
  } else {
    Store.Reset(new TPngBitmapStore(FileName, std::move(Png), LevelHookFactory));
  }
  Store->SetColorProfile(ColorProfileFromICC(Profile, FileName));
  if (OwnsStream) RefRelease(Stream);
  return Store;
}

std::vector<uint8_t> ReadPngICCBytes(TStream* Stream) {
  uint8_t Signature[8];
  if (Stream->Read(Signature, 7, 0, 8) != 8 || std::memcmp(Signature, PngSignature, 8) != 0) return {};
  const int64_t Size = Stream->GetSize();
  while (Size < 0 || Size - Stream->GetPosition() > 11) {
    uint8_t Head[8];
    if (Stream->Read(Head, 7, 0, 8) != 8) return {};
    const uint32_t Length = PeekUInt32BE(Head, 0) & 0x7FFFFFFF;
    const int64_t DataStart = Stream->GetPosition();
    if (std::memcmp(Head + 4, "iCCP", 4) != 0) {
      Stream->SetPosition(DataStart + int64_t{Length} + 4);
      continue;
    }
    // The chunk's data as far as the stream holds it and the profile can use it.
    int64_t Want = std::min<int64_t>(Length, ProfileHeadMax + 2 * MaxPngProfileSize);
    if (Size >= 0) Want = std::min(Want, std::max<int64_t>(Size - DataStart, 0));
    std::vector<uint8_t> Data(static_cast<std::size_t>(Want));
    const auto N = static_cast<int32_t>(Want);
    const int32_t Got = N > 0 ? Stream->Read(Data.data(), N - 1, 0, N) : 0;
    return InflateIccpData(Data.data(), std::max(Got, 0));
  }
  return {};
}

TRef<TColorProfile> ReadPngProfile(TStream* Stream, const std::u16string& FileName) {
  return ColorProfileFromICC(ReadPngICCBytes(Stream), FileName);
}

void InitializeSysPngLoader() {
  InitializeSysPng();
  RegisterImageLoader(LoadPng, {u".png"});
  RegisterColorProfileReader(ReadPngProfile, {u".png"});
}
