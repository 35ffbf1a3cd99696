#include "imaging/Imaging.h"

#include <mutex>

#include "imaging/DirectBitmap.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysPixelFormat.h"

void InitializeImaging() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InitializeSysPixelFormat();
    InitializeDirectBitmap();
    InitializeSysBitmap();
  });
}
