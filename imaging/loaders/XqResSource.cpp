/*
 * Reads named resources out of a container held in a stream. Open checks the magic at the front,
 * then works from the back: the last four bytes give the length of the index, which is parsed into
 * FIndex. ListResources and LoadResourceData both work from that index, one turning keys into
 * names and the other names into keys, so their handling of the leading underscore must stay
 * matched. Record bytes are read from FStream only on request, so the stream has to stay attached
 * after Open.
 */
#include "imaging/loaders/XqResSource.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/MemoryStream.h"

namespace {

constexpr char XqResMagic[6] = {'X', 'Q', 'R', 'E', 'S', '0'};
// The magic, the index length and room for at least a little index.
constexpr int64_t MinContainerSize = 14;

}  // namespace

std::u16string XqResSection(const TResType& Type) {
  switch (Type.Kind) {
    case TResType::IconGroup:
      return u"icogrp";
    case TResType::Icon:
      return u"icon";
    default:
      return Type.Name;
  }
}

std::u16string XqResKey(const std::u16string& Name) {
  if (!Name.empty() && ((Name[0] >= u'0' && Name[0] <= u'9') || Name[0] == u'_')) return u"_" + Name;
  return Name;
}

void TXqResSource::Dispose() {
  Close();
  TResSource::Dispose();
}

void TXqResSource::Close() {
  FIndex = nullptr;
  FStream = nullptr;
}

bool TXqResSource::Open(TStream* Stream, bool OwnsStream) {
  Close();
  if (!Stream) return false;
  FStream = OwnsStream ? TRef<TStream>(Stream) : ShareRef(Stream);
  FStream->SetPosition(0);

  const int64_t Size = FStream->GetSize();
  char Head[sizeof(XqResMagic)];
  if (Size < MinContainerSize || FStream->Read(Head, sizeof(Head) - 1, 0, sizeof(Head)) != sizeof(Head) ||
      std::memcmp(Head, XqResMagic, sizeof(XqResMagic)) != 0)
    return false;
  FStream->SetPosition(Size - 4);
  const int64_t IndexSize = FStream->ReadInt32();
  // A negative length is caught by the upper bound: in a file of 100 bytes, -1 puts the start at
  // 97, past 96. The lower bound keeps the index off the magic, so 90 is the longest length
  // accepted there.
  const int64_t IndexStart = Size - 4 - IndexSize;
  if (IndexStart < static_cast<int64_t>(sizeof(XqResMagic)) || IndexStart > Size - 4) return false;

  std::vector<uint8_t> Text(static_cast<size_t>(IndexSize));
  FStream->SetPosition(IndexStart);
  if (IndexSize > 0 && FStream->Read(Text.data(), static_cast<int32_t>(IndexSize - 1), 0,
                                     static_cast<int32_t>(IndexSize)) != IndexSize)
    return false;
  TRef<TMemoryStream> IndexStream = MakeRef<TMemoryStream>(std::move(Text));
  FIndex = MakeRef<TIniFile>();
  return FIndex->LoadFromStream(IndexStream.Get());
}

TRef<TResList> TXqResSource::ListResources(const TResType& Type, int32_t /*MaxCount*/) {
  TRef<TResList> List = MakeRef<TResList>(Type);
  if (!FIndex) return List;
  const TIniSection* Section = FIndex->ForceSection(XqResSection(Type));
  for (const TIniItem* Item : Section->Items()) {
    if (!Item->IsKeyItem()) continue;
    std::u16string Name = TIniItem::GetKey(Item);
    // Undoes XqResKey: "7" is keyed as "_7" and "_a" as "__a", so dropping one underscore gives
    // back either name.
    if (!Name.empty() && Name[0] == u'_') Name.erase(0, 1);
    List->Add(std::move(Name));
  }
  return List;
}

void TXqResSource::LoadResourceData(std::vector<uint8_t>& Bytes, const TResType& Type, const std::u16string& Name) {
  Bytes.clear();
  if (!FStream) return;
  VYK_ASSERT(!Name.empty(), "TXqResSource.LoadResourceData - Empty Resource Name");
  if (!FIndex) return;
  const TIniItem* Item = TIniList::FindItem(FIndex->FindSection(XqResSection(Type)), XqResKey(Name));
  const int64_t Offset = TIniItem::GetInt64(Item, 0);
  const int64_t Size = FStream->GetSize();
  if (Offset <= 0 || Offset + 4 >= Size) return;
  FStream->SetPosition(Offset);
  const int64_t Length = FStream->ReadInt32();
  // A negative length is a damaged record, as is one running to the end of the file.
  if (Length < 0 || Offset + Length + 4 >= Size) return;
  Bytes.resize(static_cast<size_t>(Length));
  // A short read clears the buffer, so the caller gets the whole record or nothing. Length 0 skips
  // the read, which would otherwise be passed -1.
  if (Length > 0 && FStream->Read(Bytes.data(), static_cast<int32_t>(Length - 1), 0, static_cast<int32_t>(Length)) !=
                        Length)
    Bytes.clear();
}
