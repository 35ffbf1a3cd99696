#pragma once
// Shaders and pipeline state: GLSL sources, vertex input layouts, compiled shader stages
// with their constant buffers, the per-draw pixel parameters (blend kind and textures with
// their sampling) and drawing states that link a vertex and a pixel stage into one program.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device3d/gl/GLBuffers.h"
#include "device3d/gl/GLClasses.h"
#include "foundation/Ref.h"

// The GLSL 330 sources of a vertex and a pixel (fragment) stage.
struct TShadersCode {
  bool Valid = false;
  std::string VertexCode;
  std::string PixelCode;
};
// Valid, with copies of both sources.
void ShadersCodeFromBytes(TShadersCode& Code, std::string_view PixelBytes, std::string_view VertexBytes);

// One vertex attribute: its name, location and float count, at Offset in the vertex.
struct TGLInputElement {
  std::string Name;
  uint32_t Location;
  int32_t Components;
  int32_t Offset;
};
// The attributes of a vertex layout: attribute i is parameter i, named by it, at location i.
struct TGLInputLayoutDesc {
  std::vector<TGLInputElement> Elements;
  TGLParamsList Params;
};
// Floats of an attribute type (1 to 4); a Matrix, Word or unknown type asserts (and gives 0).
int32_t ParamTypeFormat(TGLParamType T);
void BuildInputLayoutDesc(TGLInputLayoutDesc& Desc, const TGLParamsList& Params);
// The name becomes the low byte of each UTF-16 unit.
void SetInputElement(TGLInputLayoutDesc& Desc, int32_t Index, const std::u16string& Name, TGLParamType T,
                     int32_t Offset);
// Whether the description makes a layout: false (nothing made) for an empty list.
bool CreateInputLayout(const TGLInputLayoutDesc& Desc);

// The constant buffers of one shader stage (one reference of each owned) and the compiled
// shader object.
class TGLShaderParams : public TGLResource {
 public:
  // Takes over one reference of each buffer.
  TGLShaderParams(TGLDevice* Device, std::span<TGLConstantBuffer* const> ConstBuffers);
  void Dispose() override;
  bool Bind() override { return Valid; }

  const std::vector<TGLConstantBuffer*>& ConstBuffers() const { return FConstBuffers; }
  // The compiled shader object; 0 when the source did not compile.
  uint32_t Shader() const { return FShader; }

 protected:
  // Compiles Source as a shader of Kind; a failure logs "Shader compiled Error: " with the
  // driver's log. Empty source makes nothing.
  bool Compile(uint32_t Kind, const std::string& Source);

 private:
  std::vector<TGLConstantBuffer*> FConstBuffers;
  uint32_t FShader = 0;
};

// A vertex stage with its input layout.
class TGLVertexShader : public TGLShaderParams {
 public:
  TGLVertexShader(TGLDevice* Device, const TGLParamsList& Layout, const std::string& Code,
                  std::span<TGLConstantBuffer* const> ConstBuffers);
  const TGLInputLayoutDesc& LayoutDesc() const { return FLayoutDesc; }

 private:
  TGLInputLayoutDesc FLayoutDesc;
};

// One texture of a draw and how it is sampled.
struct TShaderTextureParam {
  uint32_t Texture = 0;        // the GL texture name
  uint32_t Target = 0;         // its target (GL_TEXTURE_2D, GL_TEXTURE_3D)
  bool Filtering = false;      // false point, true linear
  uint8_t AddressU = 0;        // 0 wrap, 1 clamp, 2 mirror
  uint8_t AddressV = 0;
  float LODBias = 0;
  bool Anisotropic = false;
};

// The blend kind and textures of one draw, with the cached sampler of each texture.
class TGLPixelShaderParams : public TRefObject {
 public:
  // A blend kind above 2 asserts.
  TGLPixelShaderParams(TGLDevice* Device, uint8_t BlendKind, std::span<const TShaderTextureParam> Textures);
  // Takes another draw's blend and textures, keeping the storage (the renderer holds one for
  // all its draws).
  void Assign(uint8_t BlendKind, std::span<const TShaderTextureParam> Textures);
  uint8_t BlendKind() const { return FBlendKind; }
  const std::vector<TShaderTextureParam>& Textures() const { return FTextures; }
  const std::vector<uint32_t>& Samplers() const { return FSamplers; }

 private:
  uint8_t FBlendKind = 0;
  std::vector<TShaderTextureParam> FTextures;
  std::vector<uint32_t> FSamplers;
};

// A pixel (fragment) stage; Params is set for each draw (not owned).
class TGLPixelShader : public TGLShaderParams {
 public:
  TGLPixelShader(TGLDevice* Device, const std::string& Code, std::span<TGLConstantBuffer* const> ConstBuffers);
  // Sets the blend of Params, then each texture with its sampler on units 0, 1, ...
  bool Bind() override;
  TGLPixelShaderParams* Params = nullptr;
};

// A vertex and a pixel stage linked into one program (both owned).
class TGLDrawingState : public TRefObject {
 public:
  // Takes over both; links them when both are valid. A link failure logs "Shader compiled
  // Error: " with the driver's log and leaves the state invalid.
  TGLDrawingState(TGLVertexShader* VertexShader, TGLPixelShader* PixelShader);
  void Dispose() override;
  // Uses the program with the stages' parameters as uniforms and binds Params (blend,
  // textures); false when invalid.
  bool Apply(TGLPixelShaderParams* Params);

  bool Valid() const { return FValid; }
  uint32_t Program() const { return FProgram; }
  TGLVertexShader* VertexShader() const { return FVertexShader; }
  TGLPixelShader* PixelShader() const { return FPixelShader; }

 private:
  bool Link();
  bool FValid = false;
  TGLVertexShader* FVertexShader;
  TGLPixelShader* FPixelShader;
  uint32_t FProgram = 0;
  std::vector<int32_t> FVertexUniforms;  // location of v<i>, -1 when the program has none
  std::vector<int32_t> FPixelUniforms;   // location of p<i>
};

// A drawing state from the code, the vertex layout and the stages' constant buffers (one
// reference of each taken over); nil when the code is not valid or a stage is not.
TRef<TGLDrawingState> CreateDrawingState(TGLDevice* Device, const TShadersCode& Code, const TGLParamsList& Layout,
                                         std::span<TGLConstantBuffer* const> VSBuffers,
                                         std::span<TGLConstantBuffer* const> PSBuffers);
