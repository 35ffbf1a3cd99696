/*
 * Stores font coverage in pages indexed by the code point's upper bits, with its low 8 bits
 * selecting a bit inside the page. AddRange splits a range over the pages it touches and grows the
 * page array on demand; Contains does the same split for a single lookup. A block covered whole in
 * one call can point at the shared full page, provided MakeFullCoveragePage ran earlier.
 */
#include "text/FontCoverage.h"

#include <algorithm>

namespace {
namespace fontcoverage_impl {
TRef<TFontUnicodeChars::TFullBitSet> SharedFullPage;
}  // namespace fontcoverage_impl
}  // namespace

void TFontUnicodeChars::TBitSet::SetRange(uint8_t Low, uint8_t High) {
  // B is wider than 8 bits because High may be 255, where a uint8_t counter would wrap and loop
  // forever.
  for (int32_t B = Low; B <= High; ++B) Bits[B >> 6] |= uint64_t{1} << (B & 63);
}

void TFontUnicodeChars::AddRange(uint32_t First, uint32_t Last) {
  // An inverted range, or one reaching past the last Unicode code point, is ignored whole, not
  // trimmed.
  if (First > Last || Last > 0x10FFFF) return;
  const uint32_t FirstPage = First >> 8, LastPage = Last >> 8;
  for (uint32_t Page = FirstPage; Page <= LastPage; ++Page) {
    // Only the end pages are partial: 0x1F0..0x310 gives page 1 bits 240..255, page 2 bits 0..255
    // and page 3 bits 0..16.
    const uint8_t Low = Page == FirstPage ? static_cast<uint8_t>(First & 255) : 0;
    const uint8_t High = Page == LastPage ? static_cast<uint8_t>(Last & 255) : 255;
    if (Page >= FPages.size()) {
      // Doubling starts from the present size, or 4 when empty; page 9 in an empty set gives 4, 8,
      // then 16.
      size_t Capacity = std::max<size_t>(FPages.size(), 4);
      while (Capacity <= Page) Capacity *= 2;
      FPages.resize(Capacity);
    }
    TRef<TBitSet>& P = FPages[Page];
    if (!P) {
      // Sharing happens only for an empty slot. A page that already has its own bits keeps its
      // object even when it becomes full.
      if (Low == 0 && High == 255 && fontcoverage_impl::SharedFullPage) {
        P = fontcoverage_impl::SharedFullPage;
        continue;
      }
      P = MakeRef<TBitSet>();
    }
    // The full page already covers everything and may be shared by other sets, so its bits are
    // left alone.
    if (dynamic_cast<TFullBitSet*>(P.Get())) continue;
    P->SetRange(Low, High);
  }
}

bool TFontUnicodeChars::Contains(uint32_t CodePoint) const {
  const uint32_t Page = CodePoint >> 8;
  if (Page >= FPages.size() || !FPages[Page]) return false;
  return FPages[Page]->Contains(static_cast<uint8_t>(CodePoint & 255));
}

void TFontUnicodeChars::Dispose() {
  FPages.clear();
  TRefObject::Dispose();
}

TFontUnicodeChars::TFullBitSet* FullCoveragePage() { return fontcoverage_impl::SharedFullPage.Get(); }
void MakeFullCoveragePage() {
  if (!fontcoverage_impl::SharedFullPage) fontcoverage_impl::SharedFullPage = MakeRef<TFontUnicodeChars::TFullBitSet>();
}
// Drops only this reference; sets that took the page hold their own.
void ReleaseFullCoveragePage() { fontcoverage_impl::SharedFullPage = nullptr; }
