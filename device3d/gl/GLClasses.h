#pragma once
// The base of the GL layer's device objects: the device record, the resource base, the
// error check, 4-component values, matrix transpose and product, and the layer's counters.
#include <cstdint>

#include "device3d/Device3DTypes.h"
#include "foundation/RefObject.h"

class TGLContext;

// The device record every GL object reaches its context through; the renderer fills it.
class TGLDevice : public TRefObject {
 public:
  TGLDevice(TGLContext* Context, int32_t Version) : Context(Context), Version(Version) {}
  TGLContext* Context;  // not counted: the context outlives its devices
  int32_t Version;      // 10 x major + minor
};

// Base of the layer's device objects: the device it was made on (not counted) and whether
// its GL objects were made.
class TGLResource : public TRefObject {
 public:
  explicit TGLResource(TGLDevice* Device) : Device(Device) {}
  // Binds the resource for the next draw; false when it cannot.
  virtual bool Bind() = 0;

  TGLDevice* Device;
  bool Valid = false;
};

// Four Singles: red, green, blue, alpha or x, y, z, w.
struct TGLVector4 {
  float X, Y, Z, W;
};
inline TGLVector4 GLColorValue(float R, float G, float B, float A) { return {R, G, B, A}; }
inline TGLVector4 GLVector4(float X, float Y, float Z, float W) { return {X, Y, Z, W}; }

// 0 writes nothing and answers false; any other GL error number writes "GLError code= " and
// the number in decimal to the log and answers true.
bool GLCheck(uint32_t Error);
// GLCheck of the context's pending error (glGetError).
bool GLCheckError();
// Logs and clears errors left pending by earlier calls, so that the check after the next
// step reports that step's own error.
void GLFlushErrors();

// Dest[r][c] = Src[c][r]; Dest and Src must not overlap.
void MatrixTranspose(T3DMatrix& Dest, const T3DMatrix& Src);
// Dest[r][c] = sum of A[r][k] x B[k][c]: each product in single precision, the four summed
// in double precision.
void MatrixMultiply(T3DMatrix& Dest, const T3DMatrix& A, const T3DMatrix& B);

// Counters of GL objects the layer made and programs it linked, for tests and benchmarks.
void GLCountObjectMade();
int64_t GLObjectsMade();
void GLCountProgramLinked();
int64_t GLProgramsLinked();

// Floating-point exceptions: Linux x86-64 starts every thread with all of them masked, which
// is what GL drivers expect, so the layer changes nothing (and never enables one).
