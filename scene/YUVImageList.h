#pragma once
// TYUVImageList: the video images a drawer made, whose textures the drawer lets go of when it
// goes. The images hold the list, not the drawer: an image can go later, on another thread (the
// slides of a slide loader that outlives its engine go with the loader), and leaves a list that
// is still there then. ReleaseAll holds the list's lock while it walks the images, so an image
// going meanwhile on another thread waits in Remove, still alive, until the walk is over.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/RefObject.h"

class T3DYUV;

class TYUVImageList : public TRefObject {
 public:
  // Registers Image (not counted): it leaves the list through its OnDispose, and holds the
  // list until then.
  void Add(T3DYUV* Image);
  // An image's OnDispose: forgets it (nothing once the list was released).
  void Remove(T3DYUV* Image);
  // Has every image still listed let go of its textures (each waits for its locks); the list
  // is empty and takes no image out any more afterwards.
  void ReleaseAll();
  int32_t Count();
  // Fn of each listed image, under the list's lock: none of them goes meanwhile.
  void ForEach(const std::function<void(T3DYUV* Image)>& Fn);

 private:
  // Recursive: an image that ReleaseAll has let go of its textures calls Remove.
  std::recursive_mutex FLock;
  std::vector<T3DYUV*> FImages;
  bool FReleased = false;
};
