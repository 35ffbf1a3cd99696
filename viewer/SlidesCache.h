#pragma once
// TSlidesCache: a set of up to three prepared slides (in ascending start order) that the slide
// loader hands to the GUI thread, with the loader that made it and the next older set of the
// loader's chain of sets not yet delivered.
#include <array>
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TDrawContainer;
class TVykSlideLoader;

// A set of slide entries. An entry the set holds carries one reference that the set gives
// back in ReleaseAll and Dispose; Clear forgets the entries without giving it back, for a
// receiver that took the references over (Assign without AddRef, then Clear).
class TSlidesCache : public TRefObject {
 public:
  static constexpr int32_t MaxEntries = 3;

  // Owner: the loader that made the set; nil for the engine's own copy.
  explicit TSlidesCache(TVykSlideLoader* Owner = nullptr) : FOwner(Owner) {}
  // Releases the next set of the chain and every entry.
  void Dispose() override;

  // Appends the Count first of Items, nil ones skipped; AddRef takes a reference to each
  // (otherwise the set adopts the caller's). More than three entries in all is an assertion
  // failure, with nothing appended.
  void Append(TDrawContainer* const* Items, int32_t Count, bool AddRef);
  void Append(const TRef<TDrawContainer>* Items, int32_t Count, bool AddRef);
  // Clears the entries without releasing them, then appends Other's (nil: none).
  void Assign(const TSlidesCache* Other, bool AddRef);
  // Forgets the entries without releasing them.
  void Clear();
  // Releases every entry.
  void ReleaseAll();

  int32_t Count() const { return FCount; }
  // Entry Index, nil out of range.
  TDrawContainer* Get(int32_t Index) const;
  // The entries show Time: one of them plays it alone (start + its own transition ≤ Time ≤
  // end), or at least two lie around it (start ≤ Time ≤ end + the following transition), which
  // is a transition in progress.
  bool Covers(double Time) const;

  // The same for a set that may be nil: 0, nil and false then.
  static int32_t Count(const TSlidesCache* Set) { return Set ? Set->Count() : 0; }
  static TDrawContainer* Get(const TSlidesCache* Set, int32_t Index) { return Set ? Set->Get(Index) : nullptr; }
  static bool Covers(const TSlidesCache* Set, double Time) { return Set && Set->Covers(Time); }

  TVykSlideLoader* Owner() const { return FOwner; }
  // The next older set of the loader's chain.
  TRef<TSlidesCache> Next;

 private:
  template <class TItem>
  void AppendItems(const TItem* Items, int32_t Count, bool AddRef);

  std::array<TDrawContainer*, MaxEntries> FEntries{};
  int32_t FCount = 0;
  // Not held: a set lives in its loader's chain until it is delivered, and a loader's chain
  // goes with it.
  TVykSlideLoader* FOwner;
};
