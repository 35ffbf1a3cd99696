/*
 * Supplies name lookup and stream loading for resource sources, built on ListResources and
 * LoadResourceData, and opens a source by its path.
 */
#include "imaging/loaders/ResSource.h"

#include "foundation/CaseMapping.h"
#include "foundation/MemoryStream.h"
#include "foundation/PathText.h"
#include "imaging/loaders/XqResSource.h"

const TResType ResTypeIconGroup{TResType::IconGroup, {}};
const TResType ResTypeIcon{TResType::Icon, {}};

TOpenResSourceFunc ModuleResSourceHook = nullptr;

std::u16string TResSource::GetResourceName(const TResType& Type, int32_t Index) {
  if (Index < 0) return {};
  TRef<TResList> List = ListResources(Type, Index + 1);
  if (!List || Index >= List->Count()) return {};
  return List->Names()[static_cast<size_t>(Index)];
}

TRef<TStream> TResSource::LoadResourceStream(const TResType& Type, const std::u16string& Name) {
  std::vector<uint8_t> Bytes;
  LoadResourceData(Bytes, Type, Name);
  // Empty data counts as missing, so callers get null rather than an empty stream.
  if (Bytes.empty()) return nullptr;
  return MakeRef<TMemoryStream>(std::move(Bytes));
}

TRef<TResSource> OpenResSource(const std::u16string& Path) {
  if (CompareStrings(ExtractExt(Path), u".xqres", true) == 0) {
    if (TRef<TStream> Stream = ReadFile(Path)) {
      TRef<TXqResSource> Source = MakeRef<TXqResSource>(Path);
      if (Source->Open(Stream.Detach(), true)) return Source;
    }
  }
  // Reached also when an .xqres file cannot be read or opened; without a hook the result is null.
  return ModuleResSourceHook ? ModuleResSourceHook(Path) : nullptr;
}
