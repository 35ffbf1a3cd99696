#pragma once
// The GL test harness: the headless context made current on the test's thread, offscreen
// RGBA8 targets, textures from "A8R8G8B8" bitmaps and read-back into them (all in raw GL),
// a drawer of quads through the GL layer, and image comparison with a tolerance.
#include <cstdint>
#include <span>
#include <string>

#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuffers.h"
#include "device3d/gl/GLClasses.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLShader.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"

// Keeps Mesa's software driver loaded to the end of the process: were it unloaded, the leak
// checker would find its allocations without the code that holds them. GLTestContext does
// this; tools that make their context otherwise (through SDL) call it first.
void GLTestKeepMesaDriverLoaded();

// Makes the headless context current on this thread (which becomes the GL thread) and keeps
// Mesa's driver loaded for the rest of the process. Nil when there is none, and then the
// test fails with the logged reason.
TGLContext* GLTestContext();
// The same without touching the test's result; Error receives the reason (for tools).
TGLContext* GLTestContextOrError(std::string& Error);
// A device record on the harness context, kept for the process.
TGLDevice* GLTestDevice();

// A Width x Height RGBA8 texture with its framebuffer.
class TGLTestTarget {
 public:
  TGLTestTarget(int32_t Width, int32_t Height);
  ~TGLTestTarget();
  TGLTestTarget(const TGLTestTarget&) = delete;
  TGLTestTarget& operator=(const TGLTestTarget&) = delete;

  // Draws go to the target, over all of it.
  void Bind();
  // Fills the target with an ARGB colour.
  void Clear(uint32_t Argb);
  // The pixels as "A8R8G8B8", rows top to bottom.
  TRef<TDirectBitmap> Read();

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  GLuint Texture() const { return FTexture; }

 private:
  int32_t FWidth, FHeight;
  GLuint FTexture = 0;
  GLuint FFramebuffer = 0;
};

// A 2D texture of an "A8R8G8B8" bitmap as level 0 (uploaded as BGRA, row 0 at v = 0), with
// Levels levels in all (the others must be uploaded with GLTestUploadLevel).
GLuint GLTestTexture(const TBitmap& Bitmap, int32_t Levels = 1);
void GLTestUploadLevel(GLuint Texture, int32_t Level, const TBitmap& Bitmap);
// Level 0 of a 2D texture, rows top to bottom.
TRef<TDirectBitmap> GLReadTexture(GLuint Texture);
// Level 0 of a 3D texture W x H x D as a W x (H * D) bitmap: slice after slice, rows top to
// bottom.
TRef<TDirectBitmap> GLReadTexture3D(GLuint Texture);
// A new "A8R8G8B8" bitmap, all zero.
TRef<TDirectBitmap> NewArgbBitmap(int32_t Width, int32_t Height);
void SetArgbPixel(TDirectBitmap& Bitmap, int32_t X, int32_t Y, uint32_t Argb);
uint32_t GetArgbPixel(const TDirectBitmap& Bitmap, int32_t X, int32_t Y);

// Compares two "A8R8G8B8" bitmaps channel by channel. On failure the test fails with the
// largest difference and the first pixel beyond Tolerance, and both images are written as
// PAM files into a temporary folder named in the message.
void ExpectImageNear(const TBitmap& Actual, const TBitmap& Expected, int Tolerance);

// One quad in target pixels (y down), its texture coordinates and its vertex colour.
struct TGLTestQuad {
  float Left, Top, Right, Bottom;
  float U0, V0, U1, V1;
  TGLVector4 Color;  // red, green, blue, alpha from 0 to 1
};

// Draws quads through the GL layer: a vertex buffer of POSITION, TEXCOORD and COLOR (three
// Vector4), six indices per quad and ShaderVSViewport with the target's size.
class TGLQuadDrawer {
 public:
  TGLQuadDrawer(TGLDevice* Device, int32_t Capacity);
  ~TGLQuadDrawer();
  TGLQuadDrawer(const TGLQuadDrawer&) = delete;
  TGLQuadDrawer& operator=(const TGLQuadDrawer&) = delete;

  // A drawing state of ShaderVSViewport and PixelCode, reading this drawer's viewport size.
  TRef<TGLDrawingState> MakeState(const std::string& PixelCode);
  // The vertex layout of the drawer's buffer.
  const TGLParamsList& Layout() const { return FLayout; }
  // Loads the quads, applies the state with Params and draws them onto a target of
  // TargetWidth x TargetHeight; false when something failed.
  bool Draw(TGLDrawingState* State, TGLPixelShaderParams* Params, std::span<const TGLTestQuad> Quads,
            int32_t TargetWidth, int32_t TargetHeight);
  // Loads the quads without drawing (for code that draws them itself).
  bool Load(std::span<const TGLTestQuad> Quads, int32_t TargetWidth, int32_t TargetHeight);
  TGLVertexBuffer* Vertices() const { return FVertices; }
  TGLIndexBuffer* Indices() const { return FIndices; }

 private:
  TGLDevice* FDevice;
  int32_t FCapacity;
  TGLParamsList FLayout;
  TGLVertexBuffer* FVertices;
  TGLIndexBuffer* FIndices;
  TGLConstantBuffer* FViewport;
};
