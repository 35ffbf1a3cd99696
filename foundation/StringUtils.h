#pragma once
// Small UTF-16 string helpers: scanning over or to characters of an 8-bit character set,
// trimming, placeholder substitution, integer and hexadecimal conversion, GUID texts.
// Positions are 1-based. A character below 256 is tested against a set in the default code
// page (CodePages.h), so U+0000..U+007F test as themselves; characters from 256 on are never
// members.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CharSet.h"
#include "foundation/Exceptions.h"
#include "foundation/Guid.h"

// A text is not the number (or value) it should be.
class EConvertError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};

// First position at or after max(Start, 1) whose character is not in Set; Length + 1 when all are.
int32_t SkipChars(std::u16string_view S, const TCharSet& Set, int32_t Start);
// Within max(From, 1)..min(To, Length): forward, the first position whose character is not in
// Set (else the range end + 1); backward, the last such position (else From - 1).
int32_t StrSkipCharsRange(std::u16string_view S, const TCharSet& Set, int32_t From, int32_t To, bool Backward);
// First position at or after max(From, 1) whose character is in Set; Length + 1 when none.
int32_t StrFindCharFrom(std::u16string_view S, const TCharSet& Set, int32_t From);
// The same within max(From, 1)..min(To, Length), forward (range end + 1 when none) or
// backward (From - 1 when none).
int32_t StrFindCharRange(std::u16string_view S, const TCharSet& Set, int32_t From, int32_t To, bool Backward);

// S without leading and trailing U+0020 (no other character).
std::u16string TrimSpaces(std::u16string_view S);
// S without trailing characters up to U+0020.
std::u16string TrimRightBlanks(std::u16string_view S);
// S with each line break written as one line feed: a CR, a CR LF and a LF alike (texts for
// boxes break their lines with CR).
std::u16string LineBreaksAsLineFeeds(std::u16string_view S);

// Fmt with each '%' and the decimal number N after it replaced by Args[N - 1]. A '%' whose
// number names no argument is dropped with its digits, and as many characters after it are
// passed over: "%%" gives "%", "%%1" gives "%1", a lone '%' disappears.
std::u16string FormatPlaceholders(std::u16string_view Fmt, const std::vector<std::u16string>& Args);

// A 32-bit integer in decimal with an optional sign; raises EConvertError
// ("\"<S>\" is not a valid integer value") otherwise.
int32_t StrToInt(std::u16string_view S);
int32_t StringToIntDef(std::u16string_view S, int32_t Default);

// Count hexadecimal digits from Start as a value; false on any other character (or a part
// outside S). The word and byte forms store only on success.
bool HexPartToInt(std::u16string_view S, int32_t Start, int32_t Count, uint32_t& V);
bool HexPartToWord(std::u16string_view S, int32_t Start, int32_t Count, uint16_t& W);
bool HexPartToByte(std::u16string_view S, int32_t Start, int32_t Count, uint8_t& B);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (digits of either case) to a GUID; false for any
// other text (G may then be partly written).
bool TryTextToGUID(std::u16string_view S, TGuid& G);
