/*
 * Reads the directory of an icon group and turns a chosen entry into an image. Load has to succeed
 * first, as it fills FEntries, from which BestEntry picks an index for LoadEntry to fetch and
 * decode. The directory holds sizes, depths and ids; the pixels are separate icon resources, read
 * on demand from the same source.
 */
#include "imaging/loaders/ResIconGroup.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"

namespace {

// The group's directory head (reserved, type, count) and the size of one entry.
constexpr int64_t GroupHeadSize = 6;
// Four bytes, two words, a 32-bit size and a word: 4 + 4 + 4 + 2 = 14. A group of 3 entries is
// thus 6 + 42 = 48 bytes.
constexpr int64_t GroupEntrySize = 14;
constexpr uint16_t IconGroupType = 1;

// An entry as the choice sees it.
struct TChoice {
  int32_t Index;
  int32_t Width;
  int32_t Height;
  int32_t Bits;
};

TChoice ChoiceOf(const TIconDirEntry& E, int32_t Index) { return {Index, E.PixelWidth(), E.PixelHeight(), E.BitCount}; }

TResSource* AssignedSource(TResSource* Source) {
  VYK_ASSERT(Source != nullptr, "TResIconGroup.Create - Source not assigned");
  return Source;
}

}  // namespace

TResIconGroup::TResIconGroup(TResSource* Source, bool OwnsSource)
    : FSource(AssignedSource(Source)), FOwnsSource(OwnsSource) {}

void TResIconGroup::Dispose() {
  FEntries.clear();
  // FSource is nulled before the release, so a repeated Dispose cannot free the source twice.
  if (TResSource* Source = std::exchange(FSource, nullptr); Source && FOwnsSource) Source->Free();
  TRefObject::Dispose();
}

bool TResIconGroup::Load(const std::u16string& Name) {
  FEntries.clear();
  if (Name.empty()) return false;
  TRef<TStream> Stream = FSource->LoadResourceStream(ResTypeIconGroup, Name);
  if (!Stream || Stream->GetSize() < GroupHeadSize) return false;
  Stream->ReadWord();  // reserved
  const uint16_t Type = Stream->ReadWord();
  const uint16_t Count = Stream->ReadWord();
  if (Type != IconGroupType || Count == 0) return false;
  for (int32_t I = 0; I < Count; ++I) {
    if (Stream->GetSize() - Stream->GetPosition() < GroupEntrySize) {
      FEntries.clear();
      return false;
    }
    TIconDirEntry E;
    E.Width = Stream->ReadByte();
    E.Height = Stream->ReadByte();
    E.ColorCount = Stream->ReadByte();
    E.Reserved = Stream->ReadByte();
    E.Planes = Stream->ReadWord();
    if (E.Planes == 0) E.Planes = 1;
    E.BitCount = Stream->ReadWord();
    E.BytesInRes = Stream->ReadUInt32();
    E.Id = Stream->ReadWord();
    FEntries.push_back(E);
  }
  // Bytes after the last entry make the group damaged: it keeps no entries, as when it is cut short.
  if (Stream->GetPosition() == Stream->GetSize()) return true;
  FEntries.clear();
  return false;
}

TRef<TImage> TResIconGroup::BestEntry(int32_t Width, int32_t Height) {
  if (FEntries.empty()) return nullptr;
  TChoice Small = ChoiceOf(FEntries[0], 0);
  // Index -1 means that no large entry is chosen yet, while entry 0 still sets the mark to beat.
  TChoice Large = ChoiceOf(FEntries[0], -1);
  for (size_t I = 1; I < FEntries.size(); ++I) {
    const TChoice E = ChoiceOf(FEntries[I], static_cast<int32_t>(I));
    // One better property is enough to replace a choice. Asked for 32 x 32 with entries 48 x 48 at
    // 8 bits, 32 x 32 at 8 and 16 x 16 at 32, Large becomes entry 1 and Small entry 2; Large wins.
    if (Width > E.Width || Height > E.Height) {
      if (Small.Bits < E.Bits || Small.Width < E.Width || Small.Height < E.Height) Small = E;
    } else if (Large.Bits < E.Bits || Large.Width > E.Width || Large.Height > E.Height) {
      Large = E;
    }
  }
  return LoadEntry(Large.Index >= 0 ? Large.Index : Small.Index);
}

TRef<TImage> TResIconGroup::LoadEntry(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FEntries.size())) return nullptr;
  // The id in decimal is the resource name: id 5 is looked up as "5".
  TRef<TStream> Stream = FSource->LoadResourceStream(ResTypeIcon, IntToStr(FEntries[static_cast<size_t>(Index)].Id));
  if (!Stream) return nullptr;
  return ReadIconImage(Stream.Get());
}
