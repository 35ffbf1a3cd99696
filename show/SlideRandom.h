#pragma once
// Slide sections and slide order. Slide i of a show (from 0) is described by the project
// section "Slide" + a number; FindSlideSection is the one place that maps the index to the
// section, through a per-project order table that always holds the natural order (slide i ->
// "Slide" + (i + 1)). Also the pair shuffle the music model uses for a random track order.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"

class TIniFile;
class TIniSection;

// A value and the key it is sorted by.
struct TPair {
  int32_t Value;
  int32_t Key;
};

// The order table of one project file, shared by every opening of that project: entry i holds
// the number of the section of slide i, minus 1.
class TSlideRandomList : public TRefObject {
 public:
  // "Times" / "opt_slidescount" entries (none when negative); Project must have a "Main"
  // section (assertion).
  explicit TSlideRandomList(TIniFile* Project);

  // The entries now in the table (under the module lock: other threads may grow it).
  int32_t GetCount() const;

 private:
  friend TIniSection* FindSlideSection(TIniFile* Project, int32_t I);
  std::vector<TPair> FTable;
};

// The section of slide I, nil when it is missing or I is negative. Project is required
// (assertion). Calls on any threads run one at a time.
TIniSection* FindSlideSection(TIniFile* Project, int32_t I);
// The order table of the project's "Main" / "ProjectFilePath", made on first use; nil when
// the project names no path.
TRef<TSlideRandomList> GetSlideRandomList(TIniFile* Project);
// Frees every order table (at shutdown; also lets tests start afresh).
void FinalizeSlideRandom();

// The most entries an order table holds; slides beyond map to their sections in natural order
// without one, so a show's slide count cannot make the table take unbounded memory.
inline constexpr int32_t MaxSlideOrderEntries = 1 << 20;

// Re-seeds the random generator from the clock, gives each of the N pairs a random key
// 0 .. 999999 and sorts them by key.
void ShufflePairs(TPair* Pairs, int32_t N);
// Ascending by key: the pair with the largest key goes to the end, then the next...
void SortPairsByKey(TPair* Pairs, int32_t N);
// The index of the largest key among the first N pairs: pair 0 wins a tie with any other,
// and among the others the highest index wins. 0 when N is below 1.
int32_t IndexOfMaxKey(const TPair* Pairs, int32_t N);
