#pragma once
// The process-wide cache of decoded images: two slides showing the same picture of the same
// source share one bitmap store for as long as any image uses it. Keyed by the upper-cased
// file name, one handle per source. Lock order: the cache lock is never held while a handle's
// lock is taken, and a handle's one-time load runs under its own lock only.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"

class TFileSource;

namespace show {

class TImageHandle;
using TImageHandleList = std::vector<TImageHandle*>;

// One picture of one source in the cache: loaded at most once, alive while any image uses it.
class TImageHandle : public TRefObject {
 public:
  TImageHandle(TImageHandleList* List, int32_t SourceId);
  // Leaves its cache list and releases the store (runs under the cache lock).
  void Dispose() override;
  TBitmapStore* Store() const { return FStore.Get(); }
  int32_t SourceId() const { return FSourceId; }
  bool Loaded() const { return FLoaded; }

 private:
  friend TRef<class TVykImage> LoadSharedImage(TImageHandle* Handle, TFileSource* Source, const std::u16string& Name);
  TRef<TSafeCriticalSection> FLock;
  TImageHandleList* FList;
  TRef<TBitmapStore> FStore;
  bool FLoaded = false;
  int32_t FSourceId;
};

// An image over a cached handle's store that keeps the handle alive (not the slide object of
// the same name).
class TVykImage : public TImage {
 public:
  explicit TVykImage(TImageHandle* Handle);
  // Releases the handle under the cache lock.
  void Dispose() override;
  TRef<TImage> Clone() override;
  TImageHandle* Handle() const { return FHandle.Get(); }

 private:
  TRef<TImageHandle> FHandle;
};

}  // namespace show

// The shared image of Name from Source: the image a callback of the source answers, else the
// file decoded through the image loaders (with the source's image-load hook), else a
// placeholder ("Image not found" / "Image load error:"). Nil only without a store.
TRef<show::TVykImage> GetSharedImage(TFileSource* Source, const std::u16string& Name);
// Image handles alive now.
int32_t LiveImageHandleCount();
// Makes the cache (9997 buckets) and its lock; frees them at shutdown when no handle is alive.
void InitializeImageCache();
void FinalizeImageCache();
