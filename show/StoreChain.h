#pragma once
// The store chain: the folders of the authoring product's store of shared material, in
// order, one of them writable (the default location of new files). Names that start with
// "%store%", "%styles%" or "%effects%" resolve through it, following link files. The chain
// is process-wide; it is rebuilt only while a show opens, before any reader of that show
// starts, and read without a lock.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// One folder of the chain.
class TVirtFileSystem : public TRefObject {
 public:
  TVirtFileSystem(const std::u16string& Root, bool ReadOnly);
  const std::u16string& Root() const { return FRoot; }  // "/" separators, trailing "/"
  TVirtFileSystem* Next() const { return FNext.Get(); }
  const std::u16string& Name() const { return FName; }
  bool ReadOnly() const { return FReadOnly; }

 private:
  friend void BuildStoreChain(const std::vector<std::u16string>& Folders, int32_t WritableIndex);
  friend void FreeStoreChain();
  std::u16string FRoot;
  TRef<TVirtFileSystem> FNext;
  std::u16string FName = u"Mirror";
  bool FReadOnly;
};

// Replaces the chain by one node per folder, in order; the node at WritableIndex is writable.
void BuildStoreChain(const std::vector<std::u16string>& Folders, int32_t WritableIndex);
void FreeStoreChain();
// The first node; nil without a chain.
TVirtFileSystem* StoreChain();

// ResolveStorePathIn(Path, StoreChain()).
std::u16string ResolveStorePath(const std::u16string& Path);
// Path with "/" separators; without a chain that is the result; otherwise the store macro
// rewritten and the path resolved from the first node.
std::u16string ResolveStorePathIn(const std::u16string& Path, TVirtFileSystem* Chain);
// "%store%" + separator + rest gives the rest (up to a further "%"); "%styles%" gives
// "Slide Styles/" + rest, "%effects%" "Transitions/" + rest (tokens in any case); any other
// path is returned unchanged.
std::u16string RewriteStoreMacro(const std::u16string& Path);
// True for a relative path; for an absolute one, when it lies under the node's root.
bool StoreNodeMatches(const TVirtFileSystem* Node, const std::u16string& Path);
// Resolves Path from Node on: in the first matching node, an existing root + Path is the
// result, else its link file's resolution; an absolute path goes no further. A relative path
// passes on to the next node while this node is read-only or a later node has the file;
// otherwise it resolves to root + Path here (so a file found nowhere lands in the writable
// node).
std::u16string ResolveInStoreChain(TVirtFileSystem* Node, const std::u16string& Path);
// Whether a node from Node on has the file, directly or through a link file.
bool ExistsInStoreChain(TVirtFileSystem* Node, const std::u16string& Path);
