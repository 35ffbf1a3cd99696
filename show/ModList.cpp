/*
 * Keeps one chain of modifiers per destination index, plus the span of indexes that have been
 * used. ModListAdd grows the table and widens the span together, so a caller can walk Range
 * instead of every slot. MergeModListRange collects the spans of several lists into one.
 */
#include "show/ModList.h"

#include <algorithm>
#include <utility>

#include "foundation/Assert.h"
#include "show/FilterChain.h"

void ModListAdd(TModList& List, int32_t Index, TRef<TVykObjectMod> Modifier) {
  // The limit is 254 because End is one past the index and must fit in eight bits: 254 gives 255.
  VYK_ASSERT(Index >= 0 && Index <= 254, "ModListAdd: modifier index out of range");
  if (static_cast<size_t>(Index) >= List.Chains.size()) {
    size_t Length = List.Chains.size();
    if (Length == 0) {
      List.Range = TRowRange();
      Length = 4;
    }
    while (static_cast<size_t>(Index) >= Length) Length *= 2;
    // Doubling goes on until the index fits: in an empty list, index 9 takes the length from 4
    // through 8 to 16.
    List.Chains.resize(Length);
  }
  List.Range.First = std::min(List.Range.First, static_cast<uint8_t>(Index));
  List.Range.End = std::max(List.Range.End, static_cast<uint8_t>(Index + 1));
  TRef<TVykObjectMod>& Chain = List.Chains[static_cast<size_t>(Index)];
  TRef<TObjectFilter> Joined = PrependFilter(std::move(Modifier), std::move(Chain));
  // The new head is the modifier itself (or the old chain for a null modifier).
  Chain.Reset(static_cast<TVykObjectMod*>(Joined.Detach()));
}

TVykObjectMod* ModListGet(const TModList& List, int32_t Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= List.Chains.size()) return nullptr;
  return List.Chains[static_cast<size_t>(Index)].Get();
}

void ModListClear(TModList& List) {
  TVykObjectModArray Old = std::move(List.Chains);
  List.Chains.clear();
  List.Range = TRowRange();
  // Released after the list is empty, so nothing sees a half-cleared list.
  Old.clear();
}

bool ModListRangeContains(int32_t Index, TRowRange Range) { return Range.First <= Index && Index < Range.End; }

void MergeModListRange(TRowRange& Range, const TModList& List) {
  if (List.Chains.empty()) return;
  if (Range.IsEmpty()) Range = List.Range;
  else Range.Unite(List.Range);
}
