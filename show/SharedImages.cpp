#include "show/SharedImages.h"

#include <unordered_map>

#include "foundation/CaseMapping.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "imaging/FrameworkServices.h"
#include "imaging/ImageLoaders.h"
#include "show/FileSource.h"
#include "show/PlaceholderImage.h"

namespace {
namespace sharedimages_impl {

constexpr size_t CacheBuckets = 9997;

struct TImageCache {
  std::recursive_mutex Lock;  // recursive: releasing a store may release further images
  std::unordered_map<std::u16string, show::TImageHandleList> Lists;
  int32_t Live = 0;
};

TImageCache* Cache = nullptr;

TImageCache& TheCache() {
  static std::once_flag Made;
  std::call_once(Made, [] {
    if (!Cache) {
      Cache = new TImageCache;
      Cache->Lists.rehash(CacheBuckets);
    }
  });
  return *Cache;
}

// Drops a handle reference under the cache lock (its last one takes it out of the cache).
void ReleaseHandle(TRef<show::TImageHandle>& Handle) {
  std::lock_guard<std::recursive_mutex> Hold(TheCache().Lock);
  Handle = nullptr;
}

// What loading answers for level requests: it reports to the load throttle and goes on.
bool ReportLevelProgress(float) {
  LoadCallBack(nullptr);
  return true;
}

}  // namespace sharedimages_impl
}  // namespace

using namespace sharedimages_impl;

namespace show {

TImageHandle::TImageHandle(TImageHandleList* List, int32_t SourceId)
    : FLock(MakeRef<TSafeCriticalSection>()), FList(List), FSourceId(SourceId) {
  ++TheCache().Live;
}

void TImageHandle::Dispose() {
  // Runs under the cache lock (every release of a handle takes it).
  TImageCache& C = TheCache();
  std::erase(*FList, this);
  --C.Live;
  FStore = nullptr;
  FLock = nullptr;
  TRefObject::Dispose();
}

TVykImage::TVykImage(TImageHandle* Handle) : TImage(Handle->Store()), FHandle(ShareRef(Handle)) {}

void TVykImage::Dispose() {
  ReleaseHandle(FHandle);
  TImage::Dispose();
}

TRef<TImage> TVykImage::Clone() { return MakeRef<TVykImage>(FHandle.Get()); }

TRef<TVykImage> LoadSharedImage(TImageHandle* Handle, TFileSource* Source, const std::u16string& Name) {
  TEnterGuard<TSafeCriticalSection> Hold(*Handle->FLock);
  if (!Handle->FLoaded) {
    TRef<TBitmapStore> Store;
    bool Opened = false;
    if (TRef<TImage> Image = Source->FindCallbackImage(Name)) Store = ShareRef(Image->Store());
    if (!Store) {
      if (TRef<TStream> Stream = Source->OpenLockedStream(Name)) {
        Opened = true;
        // Logged once, with why: the loader's exception, or that no loader read the file.
        std::u16string Why;
        try {
          Store = LoadBitmapStore(Stream.Detach(), Name, true, Source->ImageLoadHook());
          if (!Store) Why = ImageLoaderClaims(Name) ? u"no loader could read it" : u"no loader for this format";
        } catch (...) {
          Why = ExceptionText(std::current_exception());
        }
        if (!Store) GetLog()->Log(u"Image load error: " + Name + u": " + Why);
      }
    }
    if (!Store)
      if (TRef<TImage> Placeholder = MakePlaceholderImage(Name, Opened, false)) Store = ShareRef(Placeholder->Store());
    // Set once here, before any other thread sees the store.
    if (Store) Store->SetOnProgress(ReportLevelProgress);
    Handle->FStore = std::move(Store);
    Handle->FLoaded = true;  // a failed load is never tried again while the handle lives
  }
  if (!Handle->FStore) return nullptr;
  return MakeRef<TVykImage>(Handle);
}

}  // namespace show

TRef<show::TVykImage> GetSharedImage(TFileSource* Source, const std::u16string& Name) {
  if (!Source) return nullptr;
  TRef<show::TImageHandle> Handle;
  {
    TImageCache& C = TheCache();
    std::lock_guard<std::recursive_mutex> Hold(C.Lock);
    show::TImageHandleList& List = C.Lists[StrUpper(Name)];
    for (show::TImageHandle* H : List)
      if (H->SourceId() == Source->Id()) {
        Handle = ShareRef(H);
        break;
      }
    if (!Handle) {
      Handle = MakeRef<show::TImageHandle>(&List, Source->Id());
      List.push_back(Handle.Get());
    }
  }
  TRef<show::TVykImage> Image;
  try {
    Image = show::LoadSharedImage(Handle.Get(), Source, Name);
  } catch (...) {
    ReleaseHandle(Handle);
    throw;
  }
  ReleaseHandle(Handle);
  return Image;
}

int32_t LiveImageHandleCount() {
  TImageCache& C = TheCache();
  std::lock_guard<std::recursive_mutex> Hold(C.Lock);
  return C.Live;
}

void InitializeImageCache() { TheCache(); }

void FinalizeImageCache() {
  if (!Cache) return;
  {
    std::lock_guard<std::recursive_mutex> Hold(Cache->Lock);
    if (Cache->Live > 0) return;  // images still alive keep the cache
  }
  // Left allocated: the once-made cache stays valid for any later use in this process.
  std::lock_guard<std::recursive_mutex> Hold(Cache->Lock);
  Cache->Lists.clear();
}
