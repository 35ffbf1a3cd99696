/*
 * Keeps a process-wide list of resource tables and, on lookup, walks it in registration order and
 * copies the first matching entry into a new memory stream. The list stores only pointers to the
 * entries, so a table must stay in memory after it is registered. One mutex guards both
 * registration and search.
 */
#include "foundation/ResourceStream.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/TextConv.h"

namespace {

struct TResourceTables {
  std::mutex Lock;
  std::vector<std::pair<const TResourceEntry*, size_t>> Tables;
};
// Never destroyed: resources may be opened while the process exits.
TResourceTables& Tables() {
  static TResourceTables* T = new TResourceTables;
  return *T;
}

constexpr std::u16string_view ResPrefix = u"RES:";

}  // namespace

void RegisterResourceTable(const TResourceEntry* Entries, size_t Count) {
  TResourceTables& T = Tables();
  std::lock_guard<std::mutex> G(T.Lock);
  for (const auto& Table : T.Tables)
    if (Table.first == Entries) return;
  T.Tables.emplace_back(Entries, Count);
}

TRef<TResourceStream> LoadResourceStream(const std::u16string& Name) {
  if (Name.empty()) return nullptr;
  const TResourceEntry* Found = nullptr;
  {
    TResourceTables& T = Tables();
    std::lock_guard<std::mutex> G(T.Lock);
    for (const auto& [Entries, Count] : T.Tables) {
      for (size_t I = 0; I < Count && !Found; ++I)
        if (SameTextFolded(FromUtf8(Entries[I].Name), Name)) Found = &Entries[I];
      if (Found) break;
    }
  }
  // The bytes are copied after the lock is released. An entry that is empty or larger than
  // MemoryStreamLimit gives null, just as an unknown name does.
  if (!Found || Found->Size == 0 || !Found->Data || Found->Size > static_cast<size_t>(MemoryStreamLimit)) return nullptr;
  auto S = MakeRef<TResourceStream>();
  S->SetSize(static_cast<int64_t>(Found->Size));
  std::memcpy(S->Memory(), Found->Data, Found->Size);
  return S;
}

bool IsResourceName(const std::u16string& Name) {
  return Name.size() >= ResPrefix.size() && SameTextFolded(std::u16string_view(Name).substr(0, ResPrefix.size()), ResPrefix);
}

std::u16string ResourceNameOf(const std::u16string& Name) {
  // Clamping keeps substr from throwing on a name shorter than the prefix, which is dropped
  // unchecked: "RES:logo.png" gives "logo".
  const std::u16string Rest = Name.substr(std::min(Name.size(), ResPrefix.size()));
  return Rest.substr(0, Rest.find(u'.'));
}
