#pragma once
// TIcoFile: the reader of icon (".ico") and cursor (".cur") files: a directory of images at
// several sizes and the choice of the one nearest a size, optionally halved towards it.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "imaging/Image.h"
#include "imaging/loaders/IconEntry.h"

class TIcoFile : public TRefObject {
 public:
  // Reads the directory at the stream's position (Stream assigned: asserted): reserved 0,
  // type 1 (icon) or 2 (cursor), a count of at least 1 and that many entries of 16 bytes.
  // Anything else, a directory cut short included, leaves the file without entries. With
  // OwnsStream the reader takes over the caller's reference to Stream.
  TIcoFile(TStream* Stream, bool OwnsStream, std::u16string FileName = {});
  // Releases the stream when owned.
  void Dispose() override;

  // The image nearest Width x Height, or nil. Entries smaller than asked in both sides are
  // "small"; of those the widest, tallest or deepest. Every other entry is "large"; of those
  // the narrowest, shortest or deepest, and a large one is preferred. With ScaleDown the
  // image is halved (through its store's mip levels) while both its sides are at least twice
  // the size asked; the halved image keeps the loaded one alive. A size of 0 or less is
  // never scaled towards. ChosenEntry (when given) receives the index of the entry read, -1
  // when none was (a cursor's hotspot is in that entry's Planes and BitCount).
  TRef<TImage> GetImage(int32_t Width, int32_t Height, bool ScaleDown, int32_t* ChosenEntry = nullptr);
  // The image of entry Index at its offset from the directory's start; nil when unreadable.
  TRef<TImage> LoadEntry(int32_t Index);

  const std::vector<TIconDirEntry>& Entries() const { return FEntries; }
  bool IsCursor() const { return FCursor; }
  const std::u16string& FileName() const { return FFileName; }

 private:
  std::u16string FFileName;
  TStream* FStream;
  bool FOwnsStream;
  int64_t FBasePosition = 0;
  bool FCursor = false;
  std::vector<TIconDirEntry> FEntries;
};
