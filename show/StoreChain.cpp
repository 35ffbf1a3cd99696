/*
 * Keeps an ordered chain of store folders and finds files in it. BuildStoreChain links the nodes,
 * each owning the next, and ResolveStorePath turns a name into a full path by rewriting its macro
 * and then walking the chain. ResolveInStoreChain picks the folder and asks ExistsInStoreChain
 * whether a later one has the file. Both accept a link file in place of the file itself and leave
 * its reading to TFileLinker.
 */
#include "show/StoreChain.h"

#include "foundation/CaseFolding.h"
#include "foundation/PathText.h"
#include "show/FileLinker.h"
#include "show/ShowDiskPath.h"

namespace {
namespace storechain_impl {

TRef<TVirtFileSystem> StoreChainHead;

bool IsAbsolute(const std::u16string& Path) { return PathRootLength(Path) > 0; }

std::u16string LinkOf(const std::u16string& Name) { return Name + std::u16string(LinkFileExt); }

}  // namespace storechain_impl
}  // namespace

using namespace storechain_impl;

TVirtFileSystem::TVirtFileSystem(const std::u16string& Root, bool ReadOnly)
    : FRoot(ForwardSlashes(Root)), FReadOnly(ReadOnly) {
  // StoreNodeMatches relies on the closing "/": with root "/store/" the path "/store2/a.png" does
  // not count as lying under it.
  if (FRoot.empty() || FRoot.back() != u'/') FRoot += u'/';
}

void BuildStoreChain(const std::vector<std::u16string>& Folders, int32_t WritableIndex) {
  FreeStoreChain();
  TRef<TVirtFileSystem> First;
  TVirtFileSystem* Last = nullptr;
  for (size_t I = 0; I < Folders.size(); ++I) {
    // An index outside the list, such as -1, makes every node read-only.
    TRef<TVirtFileSystem> Node = MakeRef<TVirtFileSystem>(Folders[I], static_cast<int32_t>(I) != WritableIndex);
    // The raw pointer is taken before Node is moved away. It stays valid because the previous
    // node, or First, then owns the object.
    TVirtFileSystem* Raw = Node.Get();
    if (Last) Last->FNext = std::move(Node);
    else First = std::move(Node);
    Last = Raw;
  }
  StoreChainHead = std::move(First);
}

void FreeStoreChain() {
  // Unlinked from the back one by one, so a long chain never releases recursively.
  TRef<TVirtFileSystem> Node = std::move(StoreChainHead);
  while (Node) {
    TRef<TVirtFileSystem> Next = std::move(Node->FNext);
    Node = std::move(Next);
  }
}

TVirtFileSystem* StoreChain() { return StoreChainHead.Get(); }

std::u16string ResolveStorePath(const std::u16string& Path) { return ResolveStorePathIn(Path, StoreChainHead.Get()); }

std::u16string ResolveStorePathIn(const std::u16string& Path, TVirtFileSystem* First) {
  const std::u16string P = ForwardSlashes(Path);
  // Without a chain a macro is left in the path as it stands. ExpandShowPath has already removed
  // the token by then, so its names come back as relative paths.
  if (!First) return P;
  return ResolveInStoreChain(First, RewriteStoreMacro(P));
}

std::u16string RewriteStoreMacro(const std::u16string& Path) {
  const size_t First = Path.find(u'%');
  if (First == std::u16string::npos) return Path;
  const size_t Second = Path.find(u'%', First + 1);
  if (Second == std::u16string::npos) return Path;
  const std::u16string Token = FoldCase(std::u16string_view(Path).substr(First, Second - First + 1));
  size_t RestStart = Second + 1;
  // One separator after the token is skipped, so "%Styles%/Blue/a.xml" gives the rest "Blue/a.xml"
  // and the result "Slide Styles/Blue/a.xml".
  if (RestStart < Path.size() && IsPathDelimiter(Path[RestStart])) ++RestStart;
  const size_t RestEnd = Path.find(u'%', RestStart);
  const std::u16string Rest =
      Path.substr(RestStart, RestEnd == std::u16string::npos ? std::u16string::npos : RestEnd - RestStart);
  if (Token == u"%store%") return Rest;
  if (Token == u"%styles%") return u"Slide Styles/" + Rest;
  if (Token == u"%effects%") return u"Transitions/" + Rest;
  return Path;
}

bool StoreNodeMatches(const TVirtFileSystem* Node, const std::u16string& Path) {
  return !IsAbsolute(Path) || StartsWithNoCase(ForwardSlashes(Path), Node->Root());
}

// Take read-only A, writable B and read-only C. A file only in C is passed on by A for being
// read-only and by B because a later node has it, so C answers. A file found nowhere stops at B
// and gives B's root + Path.
std::u16string ResolveInStoreChain(TVirtFileSystem* Node, const std::u16string& Path) {
  // Walks the nodes in a loop (a chain is short, but a loop never recurses deeply).
  for (; Node; Node = Node->Next()) {
    if (!StoreNodeMatches(Node, Path)) continue;
    const bool Absolute = IsAbsolute(Path);
    const std::u16string Full = Absolute ? Path : Node->Root() + Path;
    if (ShowFileOnDisk(Full)) return Full;
    if (ShowFileOnDisk(LinkOf(Full))) {
      TRef<TFileLinker> Linker = MakeRef<TFileLinker>(Node->Root(), Full, Node->ReadOnly());
      return Linker->GetResolvedName();
    }
    // The first node whose root covers an absolute path settles it, and the path comes back
    // unchanged when neither the file nor a link is there.
    if (Absolute) return Path;
    // The last node answers even when it is read-only, since nothing follows it. The later nodes
    // are searched on disk only for a writable node, as a read-only one passes the path on anyway.
    if (Node->Next() && (Node->ReadOnly() || ExistsInStoreChain(Node->Next(), Path))) continue;
    return Node->Root() + Path;
  }
  return Path;
}

bool ExistsInStoreChain(TVirtFileSystem* Node, const std::u16string& Path) {
  for (; Node; Node = Node->Next()) {
    if (!StoreNodeMatches(Node, Path)) continue;
    const bool Absolute = IsAbsolute(Path);
    // The root is cut off by its length, which is valid because StoreNodeMatches has just found it
    // as a prefix. Full then carries the root's own spelling, as that comparison ignores case.
    const std::u16string Rel = Absolute ? ForwardSlashes(Path).substr(Node->Root().size()) : Path;
    const std::u16string Full = Node->Root() + Rel;
    if (ShowFileOnDisk(Full)) return true;
    if (ShowFileOnDisk(LinkOf(Full))) {
      TRef<TFileLinker> Linker = MakeRef<TFileLinker>(Node->Root(), Full, Node->ReadOnly());
      // A link file alone is not enough: it must list items, or its resolved name must be on disk.
      if (!Linker->Items().empty() || ShowFileOnDisk(Linker->ResolvedName())) return true;
    }
    if (Absolute) return false;
  }
  return false;
}
