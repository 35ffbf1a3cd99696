#pragma once
// Pipeline state that the layer sets only when it changes: the blend kind, the sampler on
// each texture unit (samplers are cached per process), back-face culling and the viewport.
#include <cstdint>

struct TShaderTextureParam;

// The sampler of a texture's settings, made on first need and kept for the process.
uint32_t GLSamplerFor(const TShaderTextureParam& Texture);
// Samplers in the cache.
int GLSamplerCacheCount();
// Whether the driver offers anisotropic filtering (found with glGetStringi) that samples a 1:1
// footprint exactly (not on Mesa's software rasterizer, which blurs it).
bool GLHasAnisotropic();
// Sets blending for a blend kind (0 straight alpha, 1 premultiplied, 2 replace); another
// kind asserts.
void GLSetBlendKind(uint8_t Kind);
// Binds Sampler to a texture unit.
void GLSetSampler(uint32_t Unit, uint32_t Sampler);
// True draws both faces; false culls back faces (front faces are counter-clockwise in GL,
// clockwise on screen, with the layer's y flip).
void GLSetCullNone(bool CullNone);
// Sets the viewport when it changes.
void GLSetViewport(int32_t X, int32_t Y, int32_t W, int32_t H);
// Forgets what the layer believes is set, for code that changed GL state itself.
void GLForgetState();
