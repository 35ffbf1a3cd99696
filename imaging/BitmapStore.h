#pragma once
// TBitmapStore: the shared source of one image's mip levels. Level 0 is the image at full
// size, level n is level n - 1 halved (unless the source gives that level itself). A level
// is produced when first asked for and cached; each pixel format and bitmap class asked for
// is converted once from the level as produced and cached beside it. The store also carries
// the image's colour profile, the tags other code attaches and a progress callback. One
// re-entrant lock per store guards the levels (the loader thread and the GUI thread ask at
// once, and producing level n asks for level n - 1 under the same lock); another guards the
// tags.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/List.h"
#include "foundation/Locks.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/Bitmap.h"
#include "imaging/ColorProfile.h"

// What an image is: the name it was loaded under, the size of level 0, the format the
// source delivers level 0 in, and whether GPU copies of its smaller levels may be kept with
// premultiplied alpha (off unless the source says so).
struct TImageParams {
  std::u16string FileName;
  TPoint Size{0, 0};
  TPixelFormat* PixelFormat = nullptr;
  bool AllowPremultipliedLevels = false;
};

// The answer to a level request. Owned: the bitmap was made for this request (false: it
// belongs to the source, which must never change it). The record holds one reference either
// way.
struct TMipLevel {
  TRef<TBitmap> Bitmap;
  bool Owned = false;
  int32_t Level = 0;
};

class TBitmapStore;
// Turns the level a source gave before it is cached (orientation of photographs); it may put
// another bitmap into the record.
using TLevelHook = void (*)(TBitmapStore* Store, TMipLevel& Level);
// Asked once when a store is made, with the store's parameters, which it may change (a quarter
// turn swaps width and height); answers the store's level hook or nil.
using TLevelHookFactory = std::function<TLevelHook(TImageParams* Params)>;

class TBitmapStore : public TRefObject {
 public:
  TBitmapStore();
  // Frees the cached levels, the locks, the tags and the tag list, and the colour profile.
  void Dispose() override;

  // Level (0 or more) in PixelFormat (nil: the level's own) and BitmapClass (nil: any). The
  // bitmap stays the store's (no reference added) and lives as long as the store. Asserted:
  // a source without the level ("\"<Class>.GetMipLevel(<n>)\" Not Assigned"), a source
  // answering another level ("Incorrect MipLevelIndex"), a copy no bitmap class can make
  // ("Invalid Combination Of Bitmap Parameters"), a negative level.
  TBitmap* GetLevelBitmap(int32_t Level, TPixelFormat* PixelFormat, TBitmapClass BitmapClass);

  // Enters the tag lock and answers the tag list, made first when Create is true (else it
  // may be nil). Every call is paired with UnlockTags.
  TList* LockTags(bool Create);
  void UnlockTags();
  // Appends Tag and takes over one reference to it; the store gives it back when it goes.
  void AddTag(TRefObject* Tag);
  // The first tag that is a T or derives from it; nil without locking when there are no tags.
  template <class T>
  T* FindTag();
  // The first tag that is a T, else a new T added as a tag; found or made under one hold of the
  // tag lock, so two threads asking at once get the same tag.
  template <class T>
  T* FindOrAddTag();

  const TImageParams& Params() const { return FParams; }
  TColorProfile* ColorProfile() const { return FColorProfile.Get(); }
  void SetColorProfile(TRef<TColorProfile> Profile) { FColorProfile = std::move(Profile); }
  // Given to every bitmap the store produces.
  const TProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TProgressEvent Event) { FOnProgress = std::move(Event); }

  // Produces Level; Result.Bitmap nil when the source cannot. Called under the level lock.
  virtual void GetMipLevel(TMipLevel& Result, int32_t Level, TPixelFormat* PixelFormat,
                           TBitmapClass BitmapClass) = 0;
  // Bitmap when it is of PixelFormat (or that is nil) and of BitmapClass or a class derived
  // from it (or that is nil); else nil.
  virtual TBitmap* MatchLevelBitmap(TBitmap* Bitmap, TBitmapClass BitmapClass, TPixelFormat* PixelFormat);

 protected:
  TImageParams FParams;

 private:
  // The cache of one level: entry 0 is the level as produced, later entries converted copies.
  struct TLevelCache {
    std::vector<TRef<TBitmap>> Bitmaps;
  };

  TRef<TCriticalSection> FTagLock;
  TRef<TCriticalSection> FLevelLock;
  std::vector<TLevelCache> FLevels;
  std::atomic<TList*> FTags{nullptr};  // made on first use; holds one reference per tag
  TRef<TColorProfile> FColorProfile;
  TProgressEvent FOnProgress;
};

// The level whose sides still both exceed the limits (both at least 1, asserted): halving
// (sides rounded up) while both exceed them, the count of halvings less one, at least 0.
int32_t MipLevelForSize(TPoint Size, int32_t MaxWidth, int32_t MaxHeight);

template <class T>
T* TBitmapStore::FindTag() {
  if (!FTags.load(std::memory_order_acquire)) return nullptr;
  TList* Tags = LockTags(false);
  T* Found = nullptr;
  for (int32_t I = 0; Tags && I < Tags->Count() && !Found; ++I) Found = dynamic_cast<T*>(Tags->Get(I));
  UnlockTags();
  return Found;
}

template <class T>
T* TBitmapStore::FindOrAddTag() {
  TList* Tags = LockTags(true);
  struct TTagUnlock {
    TBitmapStore* S;
    ~TTagUnlock() { S->UnlockTags(); }
  } Unlock{this};
  for (int32_t I = 0; I < Tags->Count(); ++I)
    if (auto* Found = dynamic_cast<T*>(Tags->Get(I))) return Found;
  auto* Made = new T;
  Tags->Add(Made);
  return Made;
}
