#pragma once
// The process-wide table of functions that expressions find by name: 16 buckets by the
// name's case-insensitive hash, the 23 built-in functions entered on first use, lookups from
// any thread without a lock. A later function of the same name hides an earlier one.
#include <cstdint>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/Ref.h"
#include "show/CalcFunc.h"

// Enters Function (the table keeps the reference it is given); one with an empty name is
// released instead. Registers the built-ins first.
void RegisterCalcFunc(TRef<TMathFunc> Function);
// The function named Name (case-insensitive) with one added reference, or null.
TRef<TCalcFunc> FindCalcFunc(std::u16string_view Name);
// The same for the bytes Text[Start .. Start + Length - 1] (UTF-8).
TRef<TCalcFunc> FindCalcFunc(const TByteString& Text, int32_t Start, int32_t Length);
// Releases every function of the table, at shutdown. A later use registers the built-ins
// again. No other thread may use the table meanwhile.
void FinalizeCalcFuncs();
