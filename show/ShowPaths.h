#pragma once
// Show path expansion: a file name of a project may start with a store token ("%store%",
// "%styles%", "%effects%", resolved through the store chain, show/StoreChain.h) or carry
// tokens that the project defines itself (path modifiers: each token may have several
// folders, the first one holding the file wins, else the last one marked default). Names
// inside a packed show never pass through here.
#include <cstdint>
#include <string>
#include <vector>

// One path modifier.
struct TPathModifierItem {
  std::u16string Name;  // the token with its "%" signs, case-folded
  std::u16string Path;  // the folder, macros expanded, absolute, without a trailing separator
  bool Default = false;  // taken even when the file is not there
};

// The path modifiers of a project, in order.
class TPathModifiersList {
 public:
  // Appends; Name with or without its "%" signs. The index, or -1 for an empty name.
  int32_t Add(const std::u16string& Name, const std::u16string& Path, bool Default);
  // Inserts at 0 <= Index <= Count (later items move up); false outside.
  bool Insert(int32_t Index, const std::u16string& Name, const std::u16string& Path, bool Default);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TPathModifierItem& Item(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }

 private:
  static bool MakeItem(const std::u16string& Name, const std::u16string& Path, bool Default, TPathModifierItem& Item);
  std::vector<TPathModifierItem> FItems;
};

// Name with its tokens expanded through List: a store token at the start resolves the rest
// through the store chain (a "|" suffix kept as it is); every other token is replaced by the
// first of its items whose folder holds the file (the part before any "|"), else by its last
// default item, else left as it is; the scan goes on after each token.
std::u16string ExpandShowPath(const TPathModifiersList* List, const std::u16string& Name);
// ExpandShowPath with the process-wide list, under its lock.
std::u16string ExpandShowPathLocked(const std::u16string& Name);
// The expanded Name is an existing regular file.
bool ShowFileExists(const std::u16string& Name);
// Replaces the process-wide list (under its lock).
void SetPathModifiers(const TPathModifiersList& List);

// Makes the process-wide list and its lock (show start-up).
void InitializeShowPaths();
