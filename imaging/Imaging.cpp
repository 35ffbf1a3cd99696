#include "imaging/Imaging.h"

#include <mutex>

#include "imaging/ColorProfile.h"
#include "imaging/DirectBitmap.h"
#include "imaging/FastDIB.h"
#include "imaging/ICCColorTransform.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "imaging/SysPixelFormat.h"
#include "imaging/loaders/GifLoader.h"
#include "imaging/loaders/SysBitmapLoader.h"
#include "imaging/loaders/SysGfxLoader.h"
#include "imaging/loaders/SysJpegLoader.h"
#include "imaging/loaders/SysMusIcoLoader.h"
#include "imaging/loaders/SysPngLoader.h"

// The generated table of imaging/resources (the icons container, the audio-file picture).
void RegisterImagingResources();

void InitializeImaging() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterImagingResources();
    InitializeSysPixelFormat();
    InitializeDirectBitmap();
    InitializeSysBitmap();
    InitializeFastDIB();
    InitializeColorProfiles();
    InitializeICCColorTransform();
    InitializeSysImage();
    // The image loaders, in the order the registry tries them.
    InitializeSysGfxLoader();     // the program's own container, under its own and other names
    InitializeSysBitmapLoader();  // BMP and DIB
    InitializeJpegLoader();       // JPEG
    InitializeSysPngLoader();     // PNG
    InitializeSysMusIcoLoader();  // audio files: an icon with the extension
    InitializeGifLoader();        // GIF: animation, first frame, frame atlas
  });
}
