#include "imaging/Imaging.h"

#include <mutex>

#include "imaging/ColorProfile.h"
#include "imaging/DirectBitmap.h"
#include "imaging/ICCColorTransform.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "imaging/SysPixelFormat.h"
#include "imaging/loaders/GifLoader.h"

void InitializeImaging() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InitializeSysPixelFormat();
    InitializeDirectBitmap();
    InitializeSysBitmap();
    InitializeColorProfiles();
    InitializeICCColorTransform();
    InitializeSysImage();
    // Image loaders, in the registry's order.
    InitializeGifLoader();
  });
}
