/*
 * Keeps a record of the blend, culling, viewport and sampler bindings last set, and skips GL calls
 * that would set the same again. Sampler objects are made once for each distinct way of sampling
 * and then shared. The record holds only while these settings change through this code; after any
 * other change GLForgetState must run, or a needed call would be skipped. The context lock has to
 * be re-entrant, because GLSamplerFor calls GLHasAnisotropic while holding it.
 */
#include "device3d/gl/GLState.h"

#include <cstring>
#include <map>
#include <tuple>

#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLClasses.h"
#include "device3d/gl/GLShader.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Assert.h"

namespace {
namespace glstate_impl {

// What the layer set last; -1 / 0xFFFFFFFF stand for unknown. Guarded by the context lock.
int LastBlend = -1;
// Bindings are remembered for this many units; a higher unit is bound on every call.
constexpr int Units = 32;
GLuint LastSampler[Units];
// While false, LastSampler is ignored: its initial zeros would otherwise pass for sampler 0 being
// bound.
bool SamplersKnown = false;
int LastCull = -1;
bool ViewportKnown = false;
int32_t LastViewport[4] = {0, 0, 0, 0};
// -1 until first asked, then 0 or 1. GLForgetState leaves it alone, as it describes the driver and
// not the current state.
int Anisotropic = -1;

using TSamplerKey = std::tuple<bool, uint8_t, uint8_t, uint32_t, bool>;
std::map<TSamplerKey, GLuint> Samplers;

GLint AddressMode(uint8_t Mode) {
  switch (Mode) {
    case 1: return GL_CLAMP_TO_EDGE;
    case 2: return GL_MIRRORED_REPEAT;
    // Mode 0 and any unknown value repeat.
    default: return GL_REPEAT;
  }
}

// Alpha has its own factors so that straight alpha is not multiplied by itself: a source alpha of
// 0.5 over an empty target leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
struct TBlendFactors {
  GLenum SrcColor, DstColor, SrcAlpha, DstAlpha;
};
// By blend kind: straight alpha, premultiplied, replace.
constexpr TBlendFactors BlendTable[] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
};

}  // namespace glstate_impl
}  // namespace

bool GLHasAnisotropic() {
  using namespace glstate_impl;
  GLAssertThread("GLHasAnisotropic");
  TGLLockGuard G;
  if (Anisotropic < 0) {
    Anisotropic = 0;
    GLint N = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &N);
    for (GLint I = 0; I < N; ++I) {
      const char* Name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(I)));
      if (Name && (std::strcmp(Name, "GL_ARB_texture_filter_anisotropic") == 0 ||
                   std::strcmp(Name, "GL_EXT_texture_filter_anisotropic") == 0))
        Anisotropic = 1;
    }
    // Mesa's software rasterizer filters anisotropic samples with a Gaussian footprint that is
    // never narrower than about three texels: an image drawn 1:1 comes out blurred (a one-pixel
    // line spreads to its neighbours by a fifth). Hardware samples a 1:1 footprint exactly, so
    // only there is the extension used.
    const char* Renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (Renderer && std::strstr(Renderer, "llvmpipe")) Anisotropic = 0;
  }
  return Anisotropic == 1;
}

uint32_t GLSamplerFor(const TShaderTextureParam& T) {
  using namespace glstate_impl;
  GLAssertThread("GLSamplerFor");
  TGLLockGuard G;
  uint32_t BiasBits;
  // The bias is compared by its bits, which gives the map a strict order for any float; 0 and -0
  // count as different keys.
  std::memcpy(&BiasBits, &T.LODBias, sizeof BiasBits);
  // Anisotropy only counts with linear filtering, so point sampling shares one sampler whether or
  // not it was asked for.
  const bool Aniso = T.Filtering && T.Anisotropic;
  const TSamplerKey Key{T.Filtering, T.AddressU, T.AddressV, BiasBits, Aniso};
  auto It = Samplers.find(Key);
  if (It != Samplers.end()) return It->second;
  GLuint S = 0;
  glGenSamplers(1, &S);
  GLCountObjectMade();
  // The minifying filters read mip levels, so a texture must have all levels up to its maximum
  // level or GL treats it as incomplete.
  glSamplerParameteri(S, GL_TEXTURE_MIN_FILTER, T.Filtering ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(S, GL_TEXTURE_MAG_FILTER, T.Filtering ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(S, GL_TEXTURE_WRAP_S, AddressMode(T.AddressU));
  glSamplerParameteri(S, GL_TEXTURE_WRAP_T, AddressMode(T.AddressV));
  // The third axis of a volume texture follows AddressV.
  glSamplerParameteri(S, GL_TEXTURE_WRAP_R, AddressMode(T.AddressV));
  glSamplerParameterf(S, GL_TEXTURE_LOD_BIAS, T.LODBias);
  glSamplerParameterf(S, GL_TEXTURE_MIN_LOD, -999.0f);
  glSamplerParameterf(S, GL_TEXTURE_MAX_LOD, 999.0f);
  if (Aniso && GLHasAnisotropic()) glSamplerParameterf(S, GL_TEXTURE_MAX_ANISOTROPY, 4.0f);
  GLCheckError();
  Samplers.emplace(Key, S);
  return S;
}

int GLSamplerCacheCount() {
  TGLLockGuard G;
  return static_cast<int>(glstate_impl::Samplers.size());
}

void GLSetBlendKind(uint8_t Kind) {
  using namespace glstate_impl;
  VYK_ASSERT(Kind <= 2, "GLSetBlendKind: Invalid blend kind");
  GLAssertThread("GLSetBlendKind");
  TGLLockGuard G;
  // The unknown value -1 equals no kind, so the first call after GLForgetState always sets the
  // blend.
  if (LastBlend == Kind) return;
  const TBlendFactors& F = BlendTable[Kind];
  // Blending stays on even for kind 2, whose factors ONE and ZERO simply give the source.
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(F.SrcColor, F.DstColor, F.SrcAlpha, F.DstAlpha);
  LastBlend = Kind;
}

void GLSetSampler(uint32_t Unit, uint32_t Sampler) {
  using namespace glstate_impl;
  GLAssertThread("GLSetSampler");
  TGLLockGuard G;
  if (!SamplersKnown) {
    // 0 is a real request (no sampler), so unknown needs a value of its own.
    for (GLuint& S : LastSampler) S = 0xFFFFFFFF;
    SamplersKnown = true;
  }
  if (Unit < static_cast<uint32_t>(Units) && LastSampler[Unit] == Sampler) return;
  glBindSampler(Unit, Sampler);
  if (Unit < static_cast<uint32_t>(Units)) LastSampler[Unit] = Sampler;
}

void GLSetCullNone(bool CullNone) {
  using namespace glstate_impl;
  GLAssertThread("GLSetCullNone");
  TGLLockGuard G;
  if (LastCull == static_cast<int>(CullNone)) return;
  if (CullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Counter-clockwise triangles face front; clockwise ones are dropped.
    glFrontFace(GL_CCW);
  }
  LastCull = CullNone;
}

void GLForgetState() {
  using namespace glstate_impl;
  TGLLockGuard G;
  LastBlend = -1;
  // Clearing the flag is enough: the stored samplers, like the stored viewport, are not read while
  // theirs is false.
  SamplersKnown = false;
  LastCull = -1;
  ViewportKnown = false;
}

void GLSetViewport(int32_t X, int32_t Y, int32_t W, int32_t H) {
  using namespace glstate_impl;
  GLAssertThread("GLSetViewport");
  TGLLockGuard G;
  // All four values must match; a change of the height alone sets the viewport again.
  if (ViewportKnown && LastViewport[0] == X && LastViewport[1] == Y && LastViewport[2] == W && LastViewport[3] == H)
    return;
  glViewport(X, Y, W, H);
  LastViewport[0] = X, LastViewport[1] = Y, LastViewport[2] = W, LastViewport[3] = H;
  ViewportKnown = true;
}
