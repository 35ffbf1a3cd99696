#pragma once
// Link files: a file of the authoring product's store may be replaced by "<name>.vyklnk", a
// tree document whose "item1" names the replacing file relative to the store root ("item2",
// ... list other names linked to it). Resolving only reads: no link file or folder is ever
// created or deleted here, and link files are opened with shared access, so any number of
// threads resolve the same name at once.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RefObject.h"

// The extension of link files.
inline constexpr std::u16string_view LinkFileExt = u".vyklnk";
// Steps after which a chain of link files counts as a cycle.
inline constexpr int32_t MaxLinkSteps = 16;

// Resolves one name of a store through its link files.
class TFileLinker : public TRefObject {
 public:
  // Root gets "/" separators and a trailing "/"; an absolute FileName must lie under Root
  // (assertion "TFileLinker.Create: AFileName Error"), a relative one is put under it.
  TFileLinker(const std::u16string& Root, const std::u16string& FileName, bool ReadOnly);

  // The resolved name, else the file name.
  std::u16string GetResolvedName() const;
  const std::u16string& FileName() const { return FFileName; }
  const std::u16string& ResolvedName() const { return FResolvedName; }
  const std::u16string& Root() const { return FRoot; }
  const std::vector<std::u16string>& Items() const { return FItems; }
  bool ReadOnly() const { return FReadOnly; }

 private:
  // Follows the links to the resolved name and reads the items of its link file.
  void LoadLinks();
  void AddItem(const std::u16string& Item);

  std::u16string FFileName;
  std::u16string FResolvedName;
  std::u16string FRoot;
  std::vector<std::u16string> FItems;
  bool FReadOnly;
  bool FLoaded = false;
};

// Name when it exists; else, while Name + ".vyklnk" holds a non-empty "item1", the same for
// Root + item1, one step each (Steps counts them). A chain longer than MaxLinkSteps (a cycle)
// gives Name itself.
std::u16string FollowLinkFiles(const std::u16string& Root, const std::u16string& Name, int32_t& Steps);
// The "item1", "item2", ... values of the link file LinkName (until the first missing one),
// with "/" separators; empty when it cannot be read.
std::vector<std::u16string> ReadLinkItems(const std::u16string& LinkName);
