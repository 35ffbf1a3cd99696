/*
 * Holds the codes of the built-in pixel shaders and makes a shader's draw operator; on a screen
 * that is not ready the operator stays null.
 */
#include "device3d/Shader3D.h"

#include "device3d/Screen3D.h"

namespace {
namespace shader3d_impl {
// Kept apart from the public table, in the same enum order, because that one can be overwritten
// and the reset needs names to copy back.
const char* const ShaderNames[bpsCount] = {"ShaderPSPremulColor", "ShaderPSPremulAlpha", "ShaderPSTextureColor",
                                           "ShaderPSTextureAlpha", "ShaderPSColor"};
}  // namespace shader3d_impl
}  // namespace

const char* Builtin3DPixelShaders[bpsCount] = {"ShaderPSPremulColor", "ShaderPSPremulAlpha", "ShaderPSTextureColor",
                                              "ShaderPSTextureAlpha", "ShaderPSColor"};

void ResetBuiltin3DPixelShaders() {
  for (int I = 0; I < bpsCount; ++I) Builtin3DPixelShaders[I] = shader3d_impl::ShaderNames[I];
}

TShader::TShader(T3DScreen* Screen, const TByteString& Code, uint8_t BlendKind, int32_t ParamCount)
    : T3DObject(Screen), Code(Code), BlendKind(BlendKind), ParamCount(ParamCount) {
  if (Screen->IsReady()) Operator = Screen->Renderer->CreateDrawOperator(Code, BlendKind, ParamCount);
}
