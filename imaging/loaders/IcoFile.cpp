/*
 * Parses an icon or cursor directory once, at construction, and later loads single images from it
 * on request. The constructor turns the raw bytes into entries; GetImage weighs them against a
 * wanted size, hands its choice to LoadEntry and may then shrink the result. LoadEntry moves the
 * stream, so no caller can count on its position afterwards.
 */
#include "imaging/loaders/IcoFile.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/Unaligned.h"

namespace {

constexpr int32_t DirHeadSize = 6;
constexpr int32_t DirEntrySize = 16;
constexpr uint16_t IconType = 1;
constexpr uint16_t CursorType = 2;

// Runs in the initialiser list, so the check comes before the constructor body first uses the
// stream.
TStream* AssignedStream(TStream* Stream) {
  VYK_ASSERT(Stream != nullptr, "TIcoFile.Create - Stream not assigned");
  return Stream;
}

}  // namespace

TIcoFile::TIcoFile(TStream* Stream, bool OwnsStream, std::u16string FileName)
    : FFileName(std::move(FileName)), FStream(AssignedStream(Stream)), FOwnsStream(OwnsStream) {
  // Image offsets count from here: with the directory at 100, an ImageOffset of 22 means position
  // 122.
  FBasePosition = FStream->GetPosition();
  uint8_t Head[DirHeadSize];
  if (FStream->Read(Head, DirHeadSize - 1, 0, DirHeadSize) != DirHeadSize) return;
  const uint16_t Type = PeekWord(Head, 2);
  const int32_t Count = PeekWord(Head, 4);
  if (PeekWord(Head, 0) != 0 || (Type != IconType && Type != CursorType) || Count == 0) return;
  // At most 65535 entries of 16 bytes, 1048560 in all, so the int32_t casts below cannot overflow.
  std::vector<uint8_t> Dir(static_cast<size_t>(Count) * DirEntrySize);
  if (FStream->Read(Dir.data(), static_cast<int32_t>(Dir.size()) - 1, 0, static_cast<int32_t>(Dir.size())) !=
      static_cast<int32_t>(Dir.size()))
    return;
  FCursor = Type == CursorType;
  for (int32_t I = 0; I < Count; ++I) {
    const uint8_t* P = Dir.data() + static_cast<size_t>(I) * DirEntrySize;
    TIconDirEntry E;
    E.Width = P[0];
    E.Height = P[1];
    E.ColorCount = P[2];
    E.Reserved = P[3];
    E.Planes = PeekWord(P, 4);
    E.BitCount = PeekWord(P, 6);
    E.BytesInRes = PeekUInt32(P, 8);
    E.ImageOffset = PeekUInt32(P, 12);
    FEntries.push_back(E);
  }
}

void TIcoFile::Dispose() {
  FEntries.clear();
  // The exchange clears FStream first, so a second Dispose finds nothing to free.
  if (TStream* Stream = std::exchange(FStream, nullptr); Stream && FOwnsStream) Stream->Free();
  TRefObject::Dispose();
}

TRef<TImage> TIcoFile::GetImage(int32_t Width, int32_t Height, bool ScaleDown, int32_t* ChosenEntry) {
  if (ChosenEntry) *ChosenEntry = -1;
  int32_t SmallIndex = -1, LargeIndex = -1;
  for (int32_t I = 0; I < static_cast<int32_t>(FEntries.size()); ++I) {
    const TIconDirEntry& E = FEntries[static_cast<size_t>(I)];
    const int32_t W = E.PixelWidth(), H = E.PixelHeight();
    if (W < Width && H < Height) {
      const TIconDirEntry* S = SmallIndex >= 0 ? &FEntries[static_cast<size_t>(SmallIndex)] : nullptr;
      if (!S || W > S->PixelWidth() || H > S->PixelHeight() || E.BitCount > S->BitCount) SmallIndex = I;
    } else {
      const TIconDirEntry* L = LargeIndex >= 0 ? &FEntries[static_cast<size_t>(LargeIndex)] : nullptr;
      // One better measure is enough to replace the earlier pick, so file order counts: asked for
      // 32 x 32, a 48 x 48 entry of 32 bits listed after a 32 x 32 one of 8 bits wins.
      if (!L || W < L->PixelWidth() || H < L->PixelHeight() || E.BitCount > L->BitCount) LargeIndex = I;
    }
  }
  const int32_t Chosen = LargeIndex >= 0 ? LargeIndex : SmallIndex;
  // Without entries Chosen is -1, which LoadEntry answers with nil.
  TRef<TImage> Image = LoadEntry(Chosen);
  if (Image && ChosenEntry) *ChosenEntry = Chosen;
  if (!Image || !ScaleDown || Width <= 0 || Height <= 0) return Image;

  // Halving stops at 1 pixel, so asking for 0 or less could otherwise never end.
  TPoint Size = Image->Params().Size;
  int32_t Level = 0;
  // From 256 x 256 towards 48 x 48: 128, then 64, which is below 96, so Level ends at 2.
  while (Size.X >= 2 * Width && Size.Y >= 2 * Height) {
    ++Level;
    Size = {(Size.X + 1) / 2, (Size.Y + 1) / 2};
  }
  if (Level == 0) return Image;
  TBitmap* Halved = Image->Store()->GetLevelBitmap(Level, nullptr, nullptr);
  TRef<TImage> Result = ImageFromBitmapHook(Halved, false, u"");
  if (!Result) return Image;
  Result->Store()->AddTag(Image.Detach());
  return Result;
}

TRef<TImage> TIcoFile::LoadEntry(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FEntries.size())) return nullptr;
  const int64_t Position = FBasePosition + FEntries[static_cast<size_t>(Index)].ImageOffset;
  const int64_t Size = FStream->GetSize();
  // A negative size skips this check and leaves the outcome to the reader.
  if (Size >= 0 && Position >= Size) return nullptr;
  FStream->SetPosition(Position);
  return ReadIconImage(FStream);
}
