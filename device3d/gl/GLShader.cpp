/*
 * Turns GLSL sources into linked GL programs and prepares them for a draw. CreateDrawingState
 * compiles a vertex and a pixel stage, each holding its constant buffers, and joins them in a
 * drawing state that links the program and looks up its uniforms. Apply then selects the program,
 * uploads the buffers' current bytes and lets the pixel stage set blend, textures and samplers.
 * Buffer slots and uniforms are matched purely by number, so the order of the buffers must agree
 * with the v0, v1 and p0, p1 names in the GLSL. Compiling, linking and applying run on the GL
 * thread under the context lock.
 */
#include "device3d/gl/GLShader.h"

#include <cstring>
#include <utility>

#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace glshader_impl {

// Shared by Link, which ties one sampler uniform to each unit, and Assign, which asserts on more
// textures than that.
constexpr int TextureUnits = 8;

void LogShaderError(const std::string& DriverText) {
  GetLog()->Log(u"Shader compiled Error: " + FromUtf8(DriverText));
}

std::string ShaderLog(GLuint Shader) {
  GLint Length = 0;
  glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &Length);
  // The length GL reports includes the terminating zero, while Written leaves it out: a log of 10
  // characters gives 11 and 10, and the resize drops the zero. At least one byte is kept for when
  // there is no log.
  std::string Text(static_cast<std::size_t>(std::max(Length, 1)), '\0');
  GLsizei Written = 0;
  glGetShaderInfoLog(Shader, static_cast<GLsizei>(Text.size()), &Written, Text.data());
  Text.resize(static_cast<std::size_t>(Written));
  return Text;
}

std::string ProgramLog(GLuint Program) {
  GLint Length = 0;
  glGetProgramiv(Program, GL_INFO_LOG_LENGTH, &Length);
  std::string Text(static_cast<std::size_t>(std::max(Length, 1)), '\0');
  GLsizei Written = 0;
  glGetProgramInfoLog(Program, static_cast<GLsizei>(Text.size()), &Written, Text.data());
  Text.resize(static_cast<std::size_t>(Written));
  return Text;
}

// Looks up the uniform of each slot of the stage's buffers: Prefix followed by the slot's
// number, counted across the buffers in order.
std::vector<GLint> SlotUniforms(GLuint Program, const std::vector<TGLConstantBuffer*>& Buffers, char Prefix) {
  std::vector<GLint> Locations;
  for (TGLConstantBuffer* B : Buffers)
    for (int32_t I = 0; I < B->Params().Count; ++I) {
      // The size of the list is the next slot number. Buffers of 3 and 2 slots with prefix p look
      // up p0 to p2, then p3 and p4. A missing uniform still adds its -1, so later slots keep
      // their numbers.
      const std::string Name = Prefix + std::to_string(Locations.size());
      Locations.push_back(glGetUniformLocation(Program, Name.c_str()));
    }
  return Locations;
}

// Hands each slot of the buffers to its uniform: a matrix as the 16 floats it stores, any
// other slot as a vec4 zero-padded from its values.
void UploadSlots(const std::vector<TGLConstantBuffer*>& Buffers, const std::vector<GLint>& Locations) {
  // N runs on across the buffers as in SlotUniforms, and advances for skipped slots too; otherwise
  // every later value would reach the wrong uniform. The program must already be in use, since
  // glUniform calls write to the current one.
  std::size_t N = 0;
  for (TGLConstantBuffer* B : Buffers) {
    const TGLParamsList& L = B->Params();
    const uint8_t* Bytes = B->Bytes().data();
    for (int32_t I = 0; I < L.Count; ++I, ++N) {
      const GLint Loc = N < Locations.size() ? Locations[N] : -1;
      if (Loc < 0 || !Bytes) continue;
      const uint8_t* P = Bytes + L.Offsets[I];
      switch (L.Types[I]) {
        case glpt_Matrix: {
          float M[16];
          std::memcpy(M, P, sizeof M);
          glUniformMatrix4fv(Loc, 1, GL_FALSE, M);
          break;
        }
        case glpt_Float:
        case glpt_Vector2:
        case glpt_Vector3:
        case glpt_Vector4: {
          // A Vector2 of (3, 4) arrives as (3, 4, 0, 0), so the GLSL declares even a single float
          // as a vec4.
          float V[4] = {0, 0, 0, 0};
          std::memcpy(V, P, static_cast<std::size_t>(ParamTypeSize(L.Types[I])));
          glUniform4fv(Loc, 1, V);
          break;
        }
        // A Word uploads nothing but still takes up a slot number.
        case glpt_Word: break;
      }
    }
  }
}

}  // namespace glshader_impl
}  // namespace

// Valid is set without looking at the text; bad or empty source only shows when a stage compiles
// it. Note that the pixel source comes first.
void ShadersCodeFromBytes(TShadersCode& Code, std::string_view PixelBytes, std::string_view VertexBytes) {
  Code.Valid = true;
  Code.PixelCode.assign(PixelBytes);
  Code.VertexCode.assign(VertexBytes);
}

// ---- input layouts

int32_t ParamTypeFormat(TGLParamType T) {
  switch (T) {
    case glpt_Float: return 1;
    case glpt_Vector2: return 2;
    case glpt_Vector3: return 3;
    case glpt_Vector4: return 4;
    default: break;
  }
  VYK_FAIL("ParamTypeFormat: no vertex format for this parameter type");
}

void SetInputElement(TGLInputLayoutDesc& Desc, int32_t Index, const std::u16string& Name, TGLParamType T,
                     int32_t Offset) {
  TGLInputElement& E = Desc.Elements.at(static_cast<std::size_t>(Index));
  E.Name.clear();
  // Only the low byte survives: U+0141 becomes 0x41, the letter A. Attribute names therefore have
  // to be plain ASCII to match the GLSL.
  for (char16_t C : Name) E.Name.push_back(static_cast<char>(C & 0xFF));
  E.Location = static_cast<uint32_t>(Index);
  E.Components = ParamTypeFormat(T);
  E.Offset = Offset;
}

void BuildInputLayoutDesc(TGLInputLayoutDesc& Desc, const TGLParamsList& Params) {
  Desc.Params = Params;
  // Sized before the loop because SetInputElement writes by index through at(), which throws
  // outside the list. A negative count gives an empty list.
  Desc.Elements.assign(static_cast<std::size_t>(std::max(Params.Count, 0)), TGLInputElement{});
  for (int32_t I = 0; I < Params.Count; ++I)
    SetInputElement(Desc, I, Params.Names[static_cast<std::size_t>(I)], Params.Types[static_cast<std::size_t>(I)],
                    Params.Offsets[static_cast<std::size_t>(I)]);
}

// Makes no GL object; the result only decides whether a vertex stage counts as valid.
bool CreateInputLayout(const TGLInputLayoutDesc& Desc) { return Desc.Params.Count >= 1; }

// ---- shader stages

TGLShaderParams::TGLShaderParams(TGLDevice* Device, std::span<TGLConstantBuffer* const> ConstBuffers)
    : TGLResource(Device), FConstBuffers(ConstBuffers.begin(), ConstBuffers.end()) {}

// Gives back the one reference taken over for each buffer. The shader name is set to 0 as it is
// handed on, so Shader() no longer returns it.
void TGLShaderParams::Dispose() {
  for (TGLConstantBuffer* B : FConstBuffers)
    if (B) B->Free();
  FConstBuffers.clear();
  GLDeleteName(TGLNameKind::Shader, std::exchange(FShader, 0));
  TGLResource::Dispose();
}

bool TGLShaderParams::Compile(uint32_t Kind, const std::string& Source) {
  // Leaves FShader at 0 and logs nothing.
  if (Source.empty()) return false;
  GLAssertThread("TGLShaderParams.Compile");
  TGLLockGuard G;
  FShader = glCreateShader(Kind);
  GLCountObjectMade();
  const char* Text = Source.c_str();
  const GLint Length = static_cast<GLint>(Source.size());
  glShaderSource(FShader, 1, &Text, &Length);
  glCompileShader(FShader);
  GLint Ok = GL_FALSE;
  glGetShaderiv(FShader, GL_COMPILE_STATUS, &Ok);
  if (Ok != GL_TRUE) {
    // The log has to be read before the shader is deleted, as it goes with the object.
    glshader_impl::LogShaderError(glshader_impl::ShaderLog(FShader));
    glDeleteShader(FShader);
    FShader = 0;
    return false;
  }
  return true;
}

TGLVertexShader::TGLVertexShader(TGLDevice* Device, const TGLParamsList& Layout, const std::string& Code,
                                 std::span<TGLConstantBuffer* const> ConstBuffers)
    : TGLShaderParams(Device, ConstBuffers) {
  BuildInputLayoutDesc(FLayoutDesc, Layout);
  // A stage whose source compiles is still invalid when its layout has no parameters.
  Valid = Compile(GL_VERTEX_SHADER, Code) && CreateInputLayout(FLayoutDesc);
}

TGLPixelShader::TGLPixelShader(TGLDevice* Device, const std::string& Code,
                               std::span<TGLConstantBuffer* const> ConstBuffers)
    : TGLShaderParams(Device, ConstBuffers) {
  Valid = Compile(GL_FRAGMENT_SHADER, Code);
}

bool TGLPixelShader::Bind() {
  if (!Valid) return false;
  // Without Params the blend and textures stay as the previous draw left them, and this counts as
  // success.
  if (!Params) return true;
  GLAssertThread("TGLPixelShader.Bind");
  TGLLockGuard G;
  GLSetBlendKind(Params->BlendKind());
  const auto& Textures = Params->Textures();
  for (std::size_t I = 0; I < Textures.size(); ++I) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(I));
    glBindTexture(Textures[I].Target, Textures[I].Texture);
    GLSetSampler(static_cast<GLuint>(I), Params->Samplers()[I]);
  }
  // Back to unit 0, so that a later glBindTexture does not replace the texture on the last unit
  // used here.
  if (!Textures.empty()) glActiveTexture(GL_TEXTURE0);
  return true;
}

// ---- pixel parameters

TGLPixelShaderParams::TGLPixelShaderParams(TGLDevice*, uint8_t BlendKind, std::span<const TShaderTextureParam> Textures) {
  Assign(BlendKind, Textures);
}

void TGLPixelShaderParams::Assign(uint8_t BlendKind, std::span<const TShaderTextureParam> Textures) {
  VYK_ASSERT(BlendKind <= 2, "TGLPixelShaderParams: Invalid blend kind");
  VYK_ASSERT(Textures.size() <= static_cast<std::size_t>(glshader_impl::TextureUnits),
             "TGLPixelShaderParams: too many textures");
  FBlendKind = BlendKind;
  FTextures.assign(Textures.begin(), Textures.end());
  FSamplers.clear();
  // Looks up or makes the sampler now, so Assign with textures must run on the GL thread.
  for (const TShaderTextureParam& T : FTextures) FSamplers.push_back(GLSamplerFor(T));
}

// ---- drawing states

TGLDrawingState::TGLDrawingState(TGLVertexShader* VertexShader, TGLPixelShader* PixelShader)
    : FVertexShader(VertexShader), FPixelShader(PixelShader) {
  // The order of the tests matters: null and invalid stages are ruled out before Link uses them.
  // The state owns both stages even when it ends up invalid.
  FValid = FVertexShader && FPixelShader && FVertexShader->Valid && FPixelShader->Valid && Link();
}

bool TGLDrawingState::Link() {
  using namespace glshader_impl;
  GLAssertThread("TGLDrawingState.Link");
  TGLLockGuard G;
  // Clears earlier errors so the check at the end speaks for this link alone.
  GLFlushErrors();
  FProgram = glCreateProgram();
  GLCountObjectMade();
  glAttachShader(FProgram, FVertexShader->Shader());
  glAttachShader(FProgram, FPixelShader->Shader());
  // Attribute and output locations only take effect at the next link, so they are set before it.
  // With the renderer's layout POSITION, TEXCOORD and COLOR get 0, 1 and 2.
  for (const TGLInputElement& E : FVertexShader->LayoutDesc().Elements)
    glBindAttribLocation(FProgram, E.Location, E.Name.c_str());
  glBindFragDataLocation(FProgram, 0, "Target0");
  glBindFragDataLocation(FProgram, 1, "Target1");
  glLinkProgram(FProgram);
  GLCountProgramLinked();
  GLint Ok = GL_FALSE;
  glGetProgramiv(FProgram, GL_LINK_STATUS, &Ok);
  if (Ok != GL_TRUE) {
    LogShaderError(ProgramLog(FProgram));
    glDeleteProgram(FProgram);
    FProgram = 0;
    return false;
  }
  // Samplers Texture0 ... Texture7 read units 0 ... 7, set once. The program stays in use:
  // every Apply sets its own, and the one before may be deleted by now.
  glUseProgram(FProgram);
  for (int I = 0; I < TextureUnits; ++I) {
    const std::string Name = "Texture" + std::to_string(I);
    const GLint Loc = glGetUniformLocation(FProgram, Name.c_str());
    if (Loc >= 0) glUniform1i(Loc, I);
  }
  // Locations are fixed once linked, so they are looked up here once and reused by each Apply.
  FVertexUniforms = SlotUniforms(FProgram, FVertexShader->ConstBuffers(), 'v');
  FPixelUniforms = SlotUniforms(FProgram, FPixelShader->ConstBuffers(), 'p');
  return !GLCheckError();
}

void TGLDrawingState::Dispose() {
  // The program goes before the stages whose shaders are attached to it.
  GLDeleteName(TGLNameKind::Program, std::exchange(FProgram, 0));
  FreeAndNil(FVertexShader);
  FreeAndNil(FPixelShader);
  FValid = false;
  TRefObject::Dispose();
}

bool TGLDrawingState::Apply(TGLPixelShaderParams* Params) {
  if (!FValid) return false;
  GLAssertThread("TGLDrawingState.Apply");
  TGLLockGuard G;
  GLDrainUrgent();
  if (!FVertexShader->Bind()) return false;
  // Must come before the uploads, which write to the program in use. The values are sent on every
  // call, so changes to a buffer's bytes need no extra notice.
  glUseProgram(FProgram);
  glBindVertexArray(GLSharedVertexArray());
  glshader_impl::UploadSlots(FVertexShader->ConstBuffers(), FVertexUniforms);
  glshader_impl::UploadSlots(FPixelShader->ConstBuffers(), FPixelUniforms);
  // Only the pointer is kept, so Params has to stay alive while this stage may be bound with it.
  FPixelShader->Params = Params;
  return FPixelShader->Bind();
}

TRef<TGLDrawingState> CreateDrawingState(TGLDevice* Device, const TShadersCode& Code, const TGLParamsList& Layout,
                                         std::span<TGLConstantBuffer* const> VSBuffers,
                                         std::span<TGLConstantBuffer* const> PSBuffers) {
  // The buffers are handed over whatever happens: those no stage takes are released here.
  auto ReleaseAll = [](std::span<TGLConstantBuffer* const> Buffers) {
    for (TGLConstantBuffer* B : Buffers)
      if (B) B->Free();
  };
  if (!Code.Valid) {
    ReleaseAll(VSBuffers);
    ReleaseAll(PSBuffers);
    return nullptr;
  }
  TRef<TGLVertexShader> VS(new TGLVertexShader(Device, Layout, Code.VertexCode, VSBuffers));
  if (!VS->Valid) {
    // The vertex stage already owns its buffers and releases them as VS goes; only the pixel
    // buffers are still unclaimed.
    ReleaseAll(PSBuffers);
    return nullptr;
  }
  TRef<TGLPixelShader> PS(new TGLPixelShader(Device, Code.PixelCode, PSBuffers));
  // Both stages own their buffers by now, so letting VS and PS go releases everything.
  if (!PS->Valid) return nullptr;
  // Detach passes the references on to the state. A failed link still returns an object, so
  // callers have to check Valid() as well as nil.
  return TRef<TGLDrawingState>(new TGLDrawingState(VS.Detach(), PS.Detach()));
}
