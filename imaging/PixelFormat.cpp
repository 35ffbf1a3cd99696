/*
 * Holds the two registry hooks and the named format pointers, and forwards both lookups to the
 * installed functions. All of these globals start out null, so initialisation must come before
 * their use.
 */
#include "imaging/PixelFormat.h"

#include "foundation/Assert.h"

TFindPixelFormatProc FindPixelFormatHook = nullptr;
TGetPixelConverterProc GetPixelConverterHook = nullptr;

TPixelFormat* PixelFormatY8 = nullptr;
TPixelFormat* PixelFormatA8 = nullptr;
TPixelFormat* PixelFormatR8G8B8 = nullptr;
TPixelFormat* PixelFormatA8R8G8B8 = nullptr;
TPixelFormat* PixelFormatA16R16G16B16 = nullptr;
TPixelFormat* PixelFormatB8G8R8 = nullptr;
TPixelFormat* PixelFormatA8B8G8R8 = nullptr;
TPixelFormat* PixelFormatB5G6R5 = nullptr;
TPixelFormat* PixelFormatB5G5R5X1 = nullptr;
TPixelFormat* PixelFormatX8B8G8R8 = nullptr;
TPixelFormat* PixelFormatA8r8g8b8 = nullptr;
TPixelFormat* PixelFormatA8b8g8r8 = nullptr;

TPixelFormat* FindPixelFormat(std::u16string_view Name) {
  VYK_ASSERT(FindPixelFormatHook, "FindPixelFormat: imaging is not initialised");
  return FindPixelFormatHook(Name);
}

// Both parameters have the same type and the destination comes first; swapped arguments still
// compile and ask for the reverse conversion.
TPixelConverter* GetPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat) {
  VYK_ASSERT(GetPixelConverterHook, "GetPixelConverter: imaging is not initialised");
  return GetPixelConverterHook(DstFormat, SrcFormat);
}
