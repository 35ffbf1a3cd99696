/*
 * Turns a file name from a project into a path on disk. ExpandShowPath scans the name token by
 * token: a store token hands the rest to the store chain and ends the scan, while any other token
 * is looked up in a TPathModifiersList and tested against the disk. One list and its mutex serve
 * the whole process, and InitializeShowPaths has to make them before that list can take part. The
 * text from the first "|" on never reaches a disk test, but it stays in the result.
 */
#include "show/ShowPaths.h"

#include <mutex>

#include "foundation/CaseFolding.h"
#include "foundation/PathMacros.h"
#include "foundation/PathText.h"
#include "show/ShowDiskPath.h"
#include "show/StoreChain.h"

namespace {
namespace showpaths_impl {

// The process-wide list and its lock, made at start-up and kept for the life of the process.
std::mutex* ModifiersLock = nullptr;
TPathModifiersList* Modifiers = nullptr;

// The part before the first "|" / the part from it on.
std::u16string BeforePipe(const std::u16string& S) { return S.substr(0, S.find(u'|')); }
std::u16string FromPipe(const std::u16string& S) {
  const size_t P = S.find(u'|');
  return P == std::u16string::npos ? std::u16string() : S.substr(P);
}

// The rest of Name after a store token that ends before 0-based End and one separator.
std::u16string StoreRest(const std::u16string& Name, size_t End) {
  // For "%store%/a.png" End is 7, so the rest starts at 8 and is "a.png". A bare "%store%" has
  // nothing at End, and the test keeps substr from starting past the end of the string, which
  // would throw.
  return End + 1 <= Name.size() ? Name.substr(End + 1) : std::u16string();
}

std::u16string ResolveStoreRest(const std::u16string& Prefix, const std::u16string& Rest) {
  // The suffix is cut off before the lookup and put back after it: "a.png|2" is searched as
  // "a.png" and keeps "|2".
  return ResolveStorePath(Prefix + BeforePipe(Rest)) + FromPipe(Rest);
}

}  // namespace showpaths_impl
}  // namespace

using namespace showpaths_impl;

bool TPathModifiersList::MakeItem(const std::u16string& Name, const std::u16string& Path, bool Default,
                                  TPathModifierItem& Item) {
  std::u16string Token = Name;
  // "%pics%" and "pics" give the same item. "%%" leaves an empty token and is refused before Item
  // is touched.
  if (Token.size() >= 2 && Token.front() == u'%' && Token.back() == u'%') Token = Token.substr(1, Token.size() - 2);
  if (Token.empty()) return false;
  // Folded because ExpandShowPath compares names by plain equality.
  Item.Name = FoldCase(u"%" + Token + u"%");
  std::u16string Folder = Path;
  ExpandPathMacros(Folder, false);
  Folder = ExpandAppRelativePath(Folder);
  while (Folder.size() > 1 && IsPathDelimiter(Folder.back())) Folder.pop_back();
  Item.Path = Folder;
  Item.Default = Default;
  return true;
}

int32_t TPathModifiersList::Add(const std::u16string& Name, const std::u16string& Path, bool Default) {
  TPathModifierItem Item;
  if (!MakeItem(Name, Path, Default, Item)) return -1;
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

bool TPathModifiersList::Insert(int32_t Index, const std::u16string& Name, const std::u16string& Path, bool Default) {
  TPathModifierItem Item;
  if (Index < 0 || Index > Count() || !MakeItem(Name, Path, Default, Item)) return false;
  FItems.insert(FItems.begin() + Index, std::move(Item));
  return true;
}

std::u16string ExpandShowPath(const TPathModifiersList* List, const std::u16string& Name) {
  std::u16string Result = Name;
  int32_t Pos = 1;
  std::u16string Token;
  while (FindPathMacro(Result, Pos, Token, true, true)) {
    const size_t End = static_cast<size_t>(Pos - 1);  // 0-based, just after the token
    const size_t Start = End - Token.size();
    if (Token == u"%store%") return ResolveStoreRest(u"", StoreRest(Result, End));
    if (Token == u"%styles%") return ResolveStoreRest(u"Slide Styles/", StoreRest(Result, End));
    if (Token == u"%effects%") return ResolveStoreRest(u"Transitions/", StoreRest(Result, End));
    if (!List) continue;
    // Each candidate is built from this copy, because Result may already hold the folder of a
    // default item, and then Start and the token length would no longer fit it.
    const std::u16string Original = Result;
    for (int32_t I = 0; I < List->Count(); ++I) {
      const TPathModifierItem& Item = List->Item(I);
      if (Item.Name != Token) continue;
      std::u16string Candidate = Original;
      Candidate.replace(Start, Token.size(), Item.Path);
      const bool Exists = ShowFileOnDisk(BeforePipe(Candidate));
      // A default item is taken for now and the loop goes on, so a later folder that holds the
      // file still replaces it, and of several defaults the last one stays.
      if (Exists || Item.Default) {
        Result = std::move(Candidate);
        // Pos is 1-based and moves to just after the inserted folder, so that text is not scanned
        // for tokens again. With "/pics" put at Start 0, Pos becomes 6.
        Pos = static_cast<int32_t>(Start + Item.Path.size()) + 1;
        if (Exists) break;
      }
    }
  }
  return Result;
}

std::u16string ExpandShowPathLocked(const std::u16string& Name) {
  // Before InitializeShowPaths has run there is no list, so only store tokens are expanded.
  if (!ModifiersLock) return ExpandShowPath(nullptr, Name);
  std::lock_guard<std::mutex> Hold(*ModifiersLock);
  return ExpandShowPath(Modifiers, Name);
}

bool ShowFileExists(const std::u16string& Name) { return ShowFileOnDisk(ExpandShowPathLocked(Name)); }

void SetPathModifiers(const TPathModifiersList& List) {
  InitializeShowPaths();
  std::lock_guard<std::mutex> Hold(*ModifiersLock);
  *Modifiers = List;
}

void InitializeShowPaths() {
  // The pointers are tested and set without a lock, so the first call has to finish before other
  // threads expand paths. Later calls keep the existing list.
  if (ModifiersLock) return;
  ModifiersLock = new std::mutex;
  Modifiers = new TPathModifiersList;
}
