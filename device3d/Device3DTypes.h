#pragma once
// Plain value types and constants of the abstract 3D device: the 4 x 4 matrix, the vertex
// record, the monitor record, the lost-object event and the numbers the interfaces take.
#include <cstdint>

#include "foundation/Method.h"
#include "foundation/Rect.h"

class TRefObject;

// A 4 x 4 matrix of Singles stored row after row: M[Row][Column].
struct T3DMatrix {
  float M[4][4];
};

// A monitor as the engine reports it.
struct T3DMonitorInfo {
  TRect BoundsRect;      // the monitor's rectangle on the desktop
  int32_t RefreshRate;   // vertical refresh in Hz; 0 and 1 stand for the hardware default
  int32_t BitsPerPixel;
};

// The monitor record followed by its index, as a renderer is made for it.
struct T3DMonitorRef {
  T3DMonitorInfo Info;
  int32_t Index;
};

// One (U, V) texture-coordinate pair.
struct TTexCoord {
  float U;
  float V;
};

// One vertex: position, eight coordinate sets (only the first two reach the GPU) and the
// colour as an ARGB value (bytes blue, green, red, alpha).
struct TVertexParams {
  float X;
  float Y;
  float Z;
  TTexCoord Tex[8];
  uint32_t Color;
};
static_assert(sizeof(TVertexParams) == 80, "TVertexParams is 20 packed 32-bit fields");

// Told that a device object was lost; the sender is the object.
using T3DLostEvent = TMethod<void(TRefObject* Sender)>;

// Texture kinds.
enum : uint8_t {
  tkColor = 0,          // 32-bit B8G8R8A8; with mip maps a full chain
  tkTarget1 = 1,        // render-target textures, 32-bit B8G8R8A8, also shader inputs
  tkTarget2 = 2,
  tkTarget3 = 3,
  tkAlpha8 = 4,         // 8-bit alpha
  tkB5G6R5 = 5,         // 16-bit 5-6-5
  tkTarget64 = 6,       // 64-bit R16G16B16A16 render target
  tkVolume = 7,         // volume texture, 32-bit B8G8R8A8
  tkStaging = 8,        // 32-bit copy the CPU can read
};

// Filtering, anisotropy and address modes of a texture's sampling.
enum : uint8_t { tfPoint = 0, tfLinear = 1 };
enum : uint8_t { amWrap = 0, amClamp = 1, amMirror = 2 };

// Blend kinds of draw operators.
enum : uint8_t {
  bkAlpha = 0,          // colour = src x src alpha + dst x (1 - src alpha); alpha = src + dst x (1 - src alpha)
  bkPremultiplied = 1,  // colour and alpha = src + dst x (1 - src alpha)
  bkReplace = 2,        // colour and alpha = src
};

// Transform kinds, primitive kinds and clear flags.
enum : uint8_t { trWorld = 0, trView = 1, trProjection = 2 };
enum : uint8_t { pkTriangleList = 3 };
enum : uint8_t { cfColor = 1, cfDepth = 2 };

// The pixel-format name of a surface of a texture kind: "A8", "B5G6R5", "A16R16G16B16", else
// "A8R8G8B8".
const char* TextureKindFormatName(uint8_t Kind);
