#include "imaging/loaders/SysPngLoader.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Unaligned.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/SysPngUtils.h"

namespace {

// The longest profile name (79 bytes), its zero byte and the compression method.
constexpr int32_t ProfileHeadMax = 81;

TPNGObject* AssignedPng(const std::unique_ptr<TPNGObject>& Png) {
  VYK_ASSERT(Png, "");
  return Png.get();
}

}  // namespace

TPngBitmapStore::TPngBitmapStore(std::u16string FileName, std::unique_ptr<TPNGObject> Png,
                                 const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), {AssignedPng(Png)->Width(), Png->Height()}, PngPixelFormat(*Png),
                      LevelHookFactory),
      FPng(std::move(Png)) {}

void TPngBitmapStore::Dispose() {
  FPng.reset();
  TSysBitmapStore::Dispose();
}

void TPngBitmapStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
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
  try {
    Png = std::make_unique<TPNGObject>();
    Png->LoadFromStream(Stream);
    if (Png->Width() == 0 || Png->Height() == 0) Png.reset();
  } catch (...) {
    Png.reset();
  }
  if (!Png) {
    Stream->SetPosition(P0);
    return nullptr;
  }
  TRef<TPngBitmapStore> Store(new TPngBitmapStore(FileName, std::move(Png), LevelHookFactory));
  const int64_t P1 = Stream->GetPosition();
  Stream->SetPosition(P0);
  const std::vector<uint8_t> Profile = ReadPngICCBytes(Stream);
  Store->SetColorProfile(ColorProfileFromICC(Profile, FileName));
  Stream->SetPosition(P1);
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
    uint8_t ProfileHead[ProfileHeadMax];
    const int32_t Got = Stream->Read(ProfileHead, ProfileHeadMax - 1, 0, static_cast<int32_t>(std::min<uint32_t>(Length, ProfileHeadMax)));
    if (Got < 2) return {};
    const auto* Zero = static_cast<const uint8_t*>(std::memchr(ProfileHead, 0, static_cast<std::size_t>(Got)));
    if (!Zero || Zero + 1 >= ProfileHead + Got || Zero[1] != 0) return {};
    const int64_t Skip = Zero - ProfileHead + 2;
    Stream->SetPosition(DataStart + Skip);
    int64_t Compressed = int64_t{Length} - Skip;
    if (Size >= 0) Compressed = std::min(Compressed, Size - Stream->GetPosition());
    // Deflate data for the largest profile we take is hardly larger than the profile.
    Compressed = std::min(Compressed, 2 * MaxPngProfileSize);
    if (Compressed <= 0) return {};
    std::vector<uint8_t> Data(static_cast<std::size_t>(Compressed));
    const int32_t Read = Stream->Read(Data.data(), static_cast<int32_t>(Compressed) - 1, 0, static_cast<int32_t>(Compressed));
    std::vector<uint8_t> Profile;
    std::string Error;
    if (Read <= 0 || !InflateBuffer(Data.data(), Read, Profile, Error, MaxPngProfileSize)) return {};
    return Profile;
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
