#pragma once
// Chains of TObjectFilter: building them, and the walkers that apply them. A chain is built by
// prepending the filters of a key frame in document order, so its head is the last one; every
// walker therefore treats the last filter of the chain first, applying the filters in document
// order. Chains are walked and released without recursion, however long they are.
#include <cstdint>

#include "foundation/ByteString.h"
#include "foundation/Ref.h"
#include "show/ObjectFilter.h"

// Links Filter (which must not be in a chain) in front of Chain and answers it; a null
// Filter answers Chain.
TRef<TObjectFilter> PrependFilter(TRef<TObjectFilter> Filter, TRef<TObjectFilter> Chain);
// Reverses the links in place; answers the new head.
TRef<TObjectFilter> ReverseFilterChain(TRef<TObjectFilter> Chain);
// Cuts the chain after its head and answers the rest (null for a null chain).
TRef<TObjectFilter> DetachFilterChainHead(TObjectFilter* Chain);
// Releases the chain and clears the reference.
void ReleaseFilterChain(TRef<TObjectFilter>& Chain);

// Value = ApplyValue(Value) for each enabled filter with ForValue.
void ApplyFilterChainToValue(TObjectFilter* Chain, double& Value);
// The same for a single-precision value.
void ApplyFilterChainToSingle(TObjectFilter* Chain, float& Value);
// ApplyGroup(Index, Value) for each enabled filter with ForGroup.
void ApplyFilterChainToGroup(TObjectFilter* Chain, int32_t Index, double Value);
// ProcessPixels for each enabled filter.
void ApplyFilterChainToPixels(TObjectFilter* Chain, TSysBitmap& Bitmap, int32_t Width, int32_t RowCount);

// The text of the assertion raised for a value modifier ahead of a colour filter.
inline constexpr char FilterKindsMismatchText[] = "&Error: Value filters can`t be combined";
// The largest kind of the enabled filters (0 for none), walking from the head and stopping at
// fkMixing; a value modifier found before a filter of a higher kind fails the assertion above.
uint8_t CombineFilterKinds(TObjectFilter* Chain);
// The decimal sum of the revisions of every filter of the chain (disabled ones included);
// empty when the sum is below 1. Changes whenever a filter's parameters change.
TByteString FilterChainRevisionKey(const TObjectFilter* Chain);
