/*
 * Resolves a name in a store to the file that replaces it. The constructor does all the work: it
 * normalises root and name, keeps the name if that file exists, and otherwise follows the chain of
 * links. It then collects the names in the resolved file's own link file, so later calls only read
 * stored results.
 */
#include "show/FileLinker.h"

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "show/ShowDiskPath.h"

std::vector<std::u16string> ReadLinkItems(const std::u16string& LinkName) {
  std::vector<std::u16string> Items;
  TRef<TFileStream> Stream = OpenShowDiskFile(LinkName);
  if (!Stream) return Items;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return Items;
  const TIniSection* Top = Ini->FindSection(u"");
  // The first gap ends the list: with item1 and item3, only item1 is read. Empty values are kept,
  // so callers test for them.
  for (int32_t N = 1;; ++N) {
    const TIniItem* Item = TIniList::FindNumberedItem(Top, u"item", N);
    if (!Item) break;
    Items.push_back(ForwardSlashes(TIniItem::GetString(Item)));
  }
  return Items;
}

std::u16string FollowLinkFiles(const std::u16string& Root, const std::u16string& Name, int32_t& Steps) {
  std::u16string Current = Name;
  // Taken runs from 0 to 16, so a file reached after 16 links is still found.
  for (int32_t Taken = 0; Taken <= MaxLinkSteps; ++Taken) {
    if (ShowFileOnDisk(Current)) return Current;
    // Each missing name counts, even one without a link file. A link straight to an existing file
    // gives 1; one more missing name between them gives 2.
    ++Steps;
    const std::vector<std::u16string> Items = ReadLinkItems(Current + std::u16string(LinkFileExt));
    if (Items.empty() || Items[0].empty()) return Current;
    Current = JoinPath(Root, Items[0]);
  }
  return Name;
}

TFileLinker::TFileLinker(const std::u16string& Root, const std::u16string& FileName, bool ReadOnly)
    : FReadOnly(ReadOnly) {
  FRoot = ForwardSlashes(Root);
  // The closing slash makes the prefix test below match whole folder names: root C:/Store rejects
  // C:/Store2/a.png.
  if (FRoot.empty() || FRoot.back() != u'/') FRoot += u'/';
  std::u16string Name = ForwardSlashes(FileName);
  if (PathRootLength(Name) > 0) {
    VYK_ASSERT(StartsWithNoCase(Name, FRoot), "TFileLinker.Create: AFileName Error");
  } else {
    Name = FRoot + Name;
  }
  FFileName = Name;
  // Left empty otherwise, which tells LoadLinks to follow the links.
  if (ShowFileOnDisk(FFileName)) FResolvedName = FFileName;
  LoadLinks();
}

std::u16string TFileLinker::GetResolvedName() const { return FResolvedName.empty() ? FFileName : FResolvedName; }

void TFileLinker::AddItem(const std::u16string& Item) {
  // Names differing only in case count as duplicates, and the first spelling stays.
  for (const std::u16string& Have : FItems)
    if (SameTextFolded(Have, Item)) return;
  FItems.push_back(Item);
}

void TFileLinker::LoadLinks() {
  if (FResolvedName.empty()) {
    int32_t Steps = 0;
    FResolvedName = ForwardSlashes(FollowLinkFiles(FRoot, FFileName, Steps));
    if (Steps > 1) AddItem(StartsWithNoCase(FFileName, FRoot) ? FFileName.substr(FRoot.size()) : FFileName);
  }
  // Read with shared access; a missing link file is left missing (resolving never writes).
  for (const std::u16string& Item : ReadLinkItems(FResolvedName + std::u16string(LinkFileExt)))
    if (!Item.empty()) AddItem(Item);
  FLoaded = true;
}
