/*
 * Maps a texture kind to its surface format name; unlisted kinds get A8R8G8B8.
 */
#include "device3d/Device3DTypes.h"

const char* TextureKindFormatName(uint8_t Kind) {
  switch (Kind) {
    case tkAlpha8: return "A8";
    case tkB5G6R5: return "B5G6R5";
    case tkTarget64: return "A16R16G16B16";
    default: return "A8R8G8B8";
  }
}
