#pragma once
// TResIconGroup: an icon group of a resource source (the directory of one icon's images at
// several sizes and depths) and the choice of the image that best fits a size.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "imaging/loaders/IconEntry.h"
#include "imaging/loaders/ResSource.h"

class TResIconGroup : public TRefObject {
 public:
  // Source assigned (asserted). With OwnsSource the group takes over the caller's reference
  // to it; otherwise the caller keeps the source alive while the group is used.
  TResIconGroup(TResSource* Source, bool OwnsSource);
  // Releases the source when owned.
  void Dispose() override;

  // Reads the icon group Name: reserved, type (1) and count (at least 1) words, then count
  // entries of 14 bytes, which must end the payload exactly. False, with no entries, for an
  // empty Name, a missing group or any other payload.
  bool Load(const std::u16string& Name);
  // The image of the entry best fitting Width x Height, or nil without entries. Entry 0 is
  // the first choice of the "small" kind (smaller than asked in a side) and the measure of
  // the "large" kind: a later large entry must beat entry 0's sides and depth before it is
  // taken, and when none does, entry 0 is taken.
  TRef<TImage> BestEntry(int32_t Width, int32_t Height);
  // The image of the icon resource that entry Index names; nil when it is missing or unreadable.
  TRef<TImage> LoadEntry(int32_t Index);

  const std::vector<TIconDirEntry>& Entries() const { return FEntries; }
  TResSource* Source() const { return FSource; }

 private:
  TResSource* FSource;
  bool FOwnsSource;
  std::vector<TIconDirEntry> FEntries;
};
