#pragma once
// Pixel shaders that belong to a 3D screen, and the built-in pixel-shader codes the screen's
// batches draw with (installed by the 3D module).
#include <cstdint>

#include "device3d/DrawOperator.h"
#include "device3d/Object3D.h"
#include "foundation/ByteString.h"

// A pixel shader of a screen; its draw operator is made again after a renderer change.
class TShader : public T3DObject {
 public:
  // Makes the operator at once when the screen is ready.
  TShader(T3DScreen* Screen, const TByteString& Code, uint8_t BlendKind, int32_t ParamCount);
  void ReleaseDeviceResource() override { Operator = nullptr; }

  TByteString Code;
  TRef<TDrawOperator> Operator;
  uint8_t BlendKind;
  int32_t ParamCount;
};

// The built-in pixel shaders the batches use.
enum T3DBuiltinPixelShader : uint8_t {
  bpsPremulColor = 0,
  bpsPremulAlpha = 1,
  bpsTextureColor = 2,
  bpsTextureAlpha = 3,
  bpsColor = 4,
  bpsCount = 5,
};
// Their codes as the renderer takes them. Until a 3D module installs its own, each is the
// shader's name ("ShaderPSColor" ...).
extern const char* Builtin3DPixelShaders[bpsCount];
// Puts the names back.
void ResetBuiltin3DPixelShaders();
