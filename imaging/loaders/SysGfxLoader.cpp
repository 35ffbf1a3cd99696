#include "imaging/loaders/SysGfxLoader.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumberText.h"
#include "foundation/PartialStream.h"
#include "foundation/PathText.h"
#include "foundation/StringUtils.h"
#include "foundation/UTF8.h"
#include "foundation/ZLib.h"
#include "imaging/ImageLoaders.h"
#include "imaging/loaders/BmpDecoder.h"
#include "imaging/loaders/DecodeLimits.h"

namespace {

constexpr char Magic[4] = {'X', 'Q', 'G', 'F'};
constexpr int32_t FieldBuckets = 251;
// The placeholder for a damaged payload: opaque green.
constexpr uint32_t DamagedColor = 0xFF00FF00;

// Deflate expands its input at most about 1032 times.
constexpr int64_t GfxMaxInflateRatio = 1032;

// The fewest bytes of a BMP file of Width x Height that the decoder reads: the file and
// info headers, and run-length data covering 1/256 of a 4-bit grid.
int64_t GfxSmallestBmp(int64_t Width, int64_t Height) { return 54 + (Width + 1) / 2 * Height / 256; }

// A memory stream that takes at most Limit bytes: a payload that inflates to more than any
// BMP of the declared size could hold is damaged, and is not inflated further.
class TLimitedMemoryStream : public TMemoryStream {
 public:
  explicit TLimitedMemoryStream(int64_t Limit) : FLimit(Limit) {}
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    const int64_t Room = std::max<int64_t>(FLimit - GetPosition(), 0);
    return TMemoryStream::Write(Buffer, High, Offset, static_cast<int32_t>(std::min<int64_t>(Count, Room)));
  }

 private:
  int64_t FLimit;
};

// A string: a 16-bit byte count and that many bytes of UTF-8. False when the count cannot
// be read; a count whose bytes are not all there gives an empty text.
bool ReadString(TStream* Stream, std::u16string& Text) {
  uint8_t Count[2];
  if (Stream->Read(Count, 1, 0, 2) != 2) return false;
  const int32_t L = Count[0] | Count[1] << 8;
  Text.clear();
  if (L == 0) return true;
  std::string Bytes(static_cast<std::size_t>(L), '\0');
  if (Stream->Read(Bytes.data(), L - 1, 0, L) == L)
    Text = UTF8BufToWideReplace(reinterpret_cast<const uint8_t*>(Bytes.data()), L, 0, L);
  return true;
}

// The decimal value of Text; false when it is not one.
bool DecimalField(const std::u16string& Text, int32_t& Value) {
  try {
    Value = StrToInt(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Gives Target the chunk handler and size of Source when Source is a window.
void TakeChunkHandler(TStream* Source, TPartialStream& Target) {
  if (auto* Window = dynamic_cast<TPartialStream*>(Source))
    if (Window->ChunkHandler()) Target.SetChunkHandler(Window->ChunkHandler(), Window->ChunkSize());
}

}  // namespace

TGfxImage::TGfxImage() : Fields(MakeRef<THashList>(FieldBuckets)) {}

void TGfxImage::Dispose() {
  if (Fields) Fields->Clear(true);
  Fields = nullptr;
  Bitmap = nullptr;
  Data = nullptr;
  TRefObject::Dispose();
}

bool TGfxImage::FindField(std::u16string_view Name, std::u16string& Value) {
  TKeyItem* Item = nullptr;
  if (!Fields->TryGet(Name, Item) || Item->Count() == 0) return false;
  Value = static_cast<TFieldValue*>(Item->Get(0))->Value;
  return true;
}

bool TGfxImage::LoadFromStream(TStream* Stream, const std::u16string& Name) {
  const int64_t P0 = Stream->GetPosition();
  auto Fail = [&] {
    Stream->SetPosition(P0);
    return false;
  };
  char Head[4];
  if (Stream->Read(Head, 3, 0, 4) != 4 || std::memcmp(Head, Magic, 4) != 0) return Fail();
  uint16_t Count;
  try {
    Count = Stream->ReadWord();
  } catch (...) {
    Stream->SetPosition(P0);
    throw;
  }
  for (int32_t I = 0; I < Count; ++I) {
    std::u16string FieldName, Value;
    if (!ReadString(Stream, FieldName) || !ReadString(Stream, Value)) return Fail();
    Fields->FindOrAdd(FieldName)->Add(new TFieldValue(std::move(Value)));
  }
  std::u16string Text;
  if (!FindField(u"File", FileField)) return Fail();
  if (!FindField(u"Width", Text) || !DecimalField(Text, Width)) return Fail();
  if (!FindField(u"Height", Text) || !DecimalField(Text, Height)) return Fail();
  if (!FindField(u"OriginalSize", Text) || !DecimalField(Text, OriginalSize)) return Fail();
  // The placeholder and every level are made at this size.
  if (!DecodeSizeAllowed(Width, Height)) return Fail();

  TRef<TMemoryStream> Payload = MakeRef<TMemoryStream>();
  try {
    const int64_t Rest = Stream->GetSize() - Stream->GetPosition();
    if (Rest > 0 && Payload->CopyFrom(Stream, Rest) != Rest) return Fail();
  } catch (const EStreamError&) {
    return Fail();
  }
  // A declared size no payload of this length could inflate to is damage; its placeholder
  // would cost what the payload never paid for.
  if (GfxSmallestBmp(Width, Height) > (Payload->GetSize() + 1) * GfxMaxInflateRatio) {
    GetLog()->Log(u"XQGFX " + Name + u": a size of " + IntToStr(Width) + u" x " + IntToStr(Height) +
                  u" pixels cannot come from " + IntToStr(Payload->GetSize()) + u" bytes of data");
    return Fail();
  }
  Payload->SetPosition(0);
  if (dynamic_cast<TPartialStream*>(Stream)) {
    // A window over all of the copy, owning it, that reports progress as Stream does.
    const int64_t Size = Payload->GetSize();
    TRef<TPartialStream> View(new TPartialStream(Payload.Detach(), 0, Size, true));
    TakeChunkHandler(Stream, *View);
    Data = std::move(View);
  } else {
    Data = std::move(Payload);
  }
  PixelFormat = PixelFormatA8R8G8B8;
  ContainerName = Name;
  return true;
}

TBitmap* TGfxImage::GetBitmap() {
  if (!Data || Bitmap) return Bitmap.Get();
  try {
    Data->SetPosition(0);
    // The largest BMP file of the declared size, headers and palette included.
    const int64_t Limit = 65536 + 4 * (int64_t{Width} + 1) * Height;
    TRef<TLimitedMemoryStream> Inflated(new TLimitedMemoryStream(Limit));
    TRef<TInflator> Inflator = MakeRef<TInflator>();
    Inflator->Inflate(Data.Get(), Inflated.Get());
    TRef<TPartialStream> View(new TPartialStream(Inflated.Get(), 0, Inflated->GetSize(), false));
    TakeChunkHandler(Data.Get(), *View);
    TRef<TDirectBitmap> Decoded = DecodeBmp(View.Get(), AlphaZeroMeansOpaque);
    if (Decoded && Decoded->Width() == Width && Decoded->Height() == Height) Bitmap = std::move(Decoded);
  } catch (...) {
    Bitmap = nullptr;
  }
  if (!Bitmap) {
    TRef<TDirectBitmap> Green(new TDirectBitmap(Width, Height, PixelFormatA8R8G8B8));
    Green->FillRect({0, 0, Width, Height}, DamagedColor);
    Bitmap = std::move(Green);
  }
  Data = nullptr;
  return Bitmap.Get();
}

TGfxBitmapStore::TGfxBitmapStore(std::u16string FileName, TGfxImage* Image, const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), {Image ? Image->Width : 0, Image ? Image->Height : 0},
                      Image ? Image->PixelFormat : nullptr, LevelHookFactory),
      FImage(Image) {
  VYK_ASSERT(Image, "");
}

void TGfxBitmapStore::Dispose() {
  FImage = nullptr;
  TSysBitmapStore::Dispose();
}

void TGfxBitmapStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
  if (Level == 0 && FImage) Result = {ShareRef(FImage->GetBitmap()), false, 0};
}

TRef<TBitmapStore> LoadGfx(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory) {
  const int64_t P = Stream->GetPosition();
  char Head[4];
  const int32_t Got = Stream->Read(Head, 3, 0, 4);
  Stream->SetPosition(P);
  if (Got != 4 || std::memcmp(Head, Magic, 4) != 0) return nullptr;
  TRef<TGfxImage> Image = MakeRef<TGfxImage>();
  if (CompareStrings(ExtractExt(FileName), u".png", true) == 0) Image->AlphaZeroMeansOpaque = false;
  if (!Image->LoadFromStream(Stream, FileName)) return nullptr;
  TRef<TGfxBitmapStore> Store(new TGfxBitmapStore(FileName, Image.Detach(), LevelHookFactory));
  Store->SetColorProfile(MakeRef<TDumpColorProfile>(FileName));
  if (OwnsStream) RefRelease(Stream);
  return Store;
}

void InitializeSysGfxLoader() {
  RegisterImageLoader(LoadGfx, {u".xqgfx", u".bmp", u".dib", u".png", u".gif|framesatlas"});
}
