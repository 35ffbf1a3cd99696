// Coverage sets: ranges within one page, across whole pages (the shared full page) and above
// U+FFFF, and code points beyond the page capacity.
#include <gtest/gtest.h>

#include "text/FontCoverage.h"
#include "text/Text.h"

namespace fontcoverage_test {

TEST(FontCoverage, AddRangeAndContains) {
  InitializeText();
  struct TCase {
    uint32_t First, Last;
    size_t FullPages;  // pages that refer to the shared full page
  } Cases[] = {{0x41, 0x5A, 0}, {0x100, 0x2FF, 2}, {0x1F600, 0x1F64F, 0}, {0xFF, 0x301, 2}};
  for (const TCase& C : Cases) {
    auto Set = MakeRef<TFontUnicodeChars>();
    Set->AddRange(C.First, C.Last);
    EXPECT_TRUE(Set->Contains(C.First)) << std::hex << C.First;
    EXPECT_TRUE(Set->Contains(C.Last)) << std::hex << C.First;
    EXPECT_TRUE(Set->Contains((C.First + C.Last) / 2)) << std::hex << C.First;
    EXPECT_FALSE(Set->Contains(C.First - 1)) << std::hex << C.First;
    EXPECT_FALSE(Set->Contains(C.Last + 1)) << std::hex << C.First;
    size_t Full = 0;
    for (const auto& Page : Set->Pages()) Full += Page.Get() == FullCoveragePage();
    EXPECT_EQ(Full, C.FullPages) << std::hex << C.First;
    EXPECT_FALSE(Set->Contains(0x10FFFF)) << "beyond the capacity";
    // The capacity: 4 pages, doubled until the last page fits.
    size_t Want = 4;
    while (Want <= (C.Last >> 8)) Want *= 2;
    EXPECT_EQ(Set->Pages().size(), Want);
  }
  // A full page stays shared when more is added to it.
  auto Set = MakeRef<TFontUnicodeChars>();
  Set->AddRange(0x100, 0x1FF);
  Set->AddRange(0x150, 0x160);
  EXPECT_EQ(Set->Pages()[1].Get(), FullCoveragePage());
}

}  // namespace fontcoverage_test
