#include "scene/YUVImageList.h"

#include <algorithm>

#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "scene/YUVTexture.h"

void TYUVImageList::Add(T3DYUV* Image) {
  {
    std::lock_guard<std::recursive_mutex> G(FLock);
    FImages.push_back(Image);
  }
  Image->OnDispose = MakeMethod<&TYUVImageList::Remove>(this);
  Image->OnDisposeReceiver = ShareRef(this);
}

void TYUVImageList::Remove(T3DYUV* Image) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (FReleased) return;
  const auto At = std::find(FImages.begin(), FImages.end(), Image);
  if (At != FImages.end()) FImages.erase(At);
}

void TYUVImageList::ReleaseAll() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FReleased = true;
  // Taken out first: each image tells Remove, which then changes nothing. An image whose last
  // reference went on another thread has either let go of its textures and waits in Remove
  // for this lock (still alive: it is freed only once Remove returned), or does it here.
  const std::vector<T3DYUV*> Images = std::move(FImages);
  FImages.clear();
  for (T3DYUV* Image : Images) Image->ReleaseTextures();
}

int32_t TYUVImageList::Count() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  return static_cast<int32_t>(FImages.size());
}

void TYUVImageList::ForEach(const std::function<void(T3DYUV* Image)>& Fn) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  for (T3DYUV* Image : FImages) Fn(Image);
}
