#pragma once
// The set of code points a font covers, as a two-level bit set: one page object per block of
// 256 code points, nil where none is covered; pages covered whole share one full page.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TFontUnicodeChars : public TRefObject {
 public:
  // One page of 256 code points (bit n: code point page * 256 + n).
  class TBitSet : public TRefObject {
   public:
    virtual bool Contains(uint8_t Low8) const { return (Bits[Low8 >> 6] >> (Low8 & 63)) & 1; }
    // Sets bits Low..High (inclusive).
    void SetRange(uint8_t Low, uint8_t High);
    uint64_t Bits[4] = {0, 0, 0, 0};
  };
  // A page every code point of which is covered.
  class TFullBitSet : public TBitSet {
   public:
    bool Contains(uint8_t) const override { return true; }
  };

  // Marks First..Last (inclusive) covered.
  void AddRange(uint32_t First, uint32_t Last);
  // False for a page beyond the capacity or without an object.
  bool Contains(uint32_t CodePoint) const;
  // The page array (its length is the capacity: 4, doubled until a page fits).
  const std::vector<TRef<TBitSet>>& Pages() const { return FPages; }

 protected:
  void Dispose() override;

 private:
  std::vector<TRef<TBitSet>> FPages;
};

// The shared full page (nil before InitializeText and after FinalizeText).
TFontUnicodeChars::TFullBitSet* FullCoveragePage();
// Made by InitializeText, released by FinalizeText.
void MakeFullCoveragePage();
void ReleaseFullCoveragePage();
