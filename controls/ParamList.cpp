#include "controls/ParamList.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/ByteStringUtils.h"

namespace {
constexpr int32_t ParamListIndexFrom = 6;  // entries from which lookups go through the hash index
}  // namespace

int32_t TParamList::EnsureIndex() {
  if (Count < ParamListIndexFrom) return -1;
  const auto Cap = static_cast<int32_t>(Items.size());
  if (Index.empty()) {
    VYK_ASSERT(Cap >= 2 && (Cap & (Cap - 1)) == 0, "TParamList: the capacity is not a power of two");
    VYK_ASSERT(Count <= Cap, "TParamList: more entries than capacity");
    Index.assign(static_cast<size_t>(Cap), TLink{});
    const auto Mask = static_cast<uint32_t>(Cap - 1);
    for (int32_t I = 0; I < Count; ++I) {
      TLink& Head = Index[Items[static_cast<size_t>(I)].Name.HashIgnoreCase() & Mask];
      Index[static_cast<size_t>(I)].Second = Head.First;
      Head.First = I + 1;
    }
  }
  // The index's own size, not the storage's: storage grown later must not send a lookup past it.
  return static_cast<int32_t>(Index.size()) - 1;
}

int32_t TParamList::FindParam(std::u16string_view Name, int32_t Start, int32_t Len) {
  // The UTF-16 helpers clamp the range themselves; the hash equals the UTF-8 name's.
  auto Same = [&](int32_t I) {
    const TByteString& N = Items[static_cast<size_t>(I)].Name;
    return CompareTextBytesWide(N.Data(), 0, N.Length(), Name, Start, Len) == 0;
  };
  const int32_t N = std::min(Count, static_cast<int32_t>(Items.size()));
  const int32_t Mask = EnsureIndex();
  if (Mask < 0) {
    for (int32_t I = 0; I < N; ++I)
      if (Same(I)) return I;
    return -1;
  }
  const uint32_t H = HashUnicodeIgnoreCase(Name, Start, Len) & static_cast<uint32_t>(Mask);
  for (int32_t E = Index[H].First; E != 0; E = Index[static_cast<size_t>(E - 1)].Second)
    if (Same(E - 1)) return E - 1;
  return -1;
}

int32_t TParamList::ParamValue(std::u16string_view Name) {
  const int32_t I = FindParam(Name);
  return I < 0 ? -1 : Items[static_cast<size_t>(I)].Value;
}
