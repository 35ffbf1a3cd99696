#pragma once
// TModList: the modifier chains of one key frame, one per destination index (a field row or a
// group), with the range of indexes in use.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "show/ObjectMod.h"
#include "show/RowRange.h"

using TVykObjectModArray = std::vector<TRef<TVykObjectMod>>;

struct TModList {
  // Chains by destination index, each stored last-added first.
  TVykObjectModArray Chains;
  // The indexes in use.
  TRowRange Range;
};

// Puts Modifier in front of the chain at Index (0 .. 254; anything else fails a consistency
// check), growing Chains from 4 by doubling, and widens the range.
void ModListAdd(TModList& List, int32_t Index, TRef<TVykObjectMod> Modifier);
// The chain at Index, or null outside Chains.
TVykObjectMod* ModListGet(const TModList& List, int32_t Index);
// Releases every chain and empties the list.
void ModListClear(TModList& List);
// First <= Index < End.
bool ModListRangeContains(int32_t Index, TRowRange Range);
// When the list holds chains, widens Range to cover the list's range (an empty Range takes it).
void MergeModListRange(TRowRange& Range, const TModList& List);
