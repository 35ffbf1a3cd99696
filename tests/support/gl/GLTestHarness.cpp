/*
 * Gives tests a current headless GL context, offscreen targets, textures and quads drawn through
 * the GL layer, then reads the results back as bitmaps to compare. The context comes first,
 * because the raw GL calls act on whatever context is current on the calling thread. Pixels travel
 * as BGRA bytes in both directions, which on a little-endian machine is a 32-bit ARGB value in
 * memory. Several helpers leave their bindings changed, so a caller must bind what it needs before
 * its own draws.
 */
#include "support/gl/GLTestHarness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "common/PamWriter.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Log.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"

void GLTestKeepMesaDriverLoaded() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    std::vector<std::string> Folders;
    if (const char* Env = std::getenv("LIBGL_DRIVERS_PATH")) Folders.push_back(Env);
    for (const char* F : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib64/dri",
                          "/usr/lib/dri"})
      Folders.push_back(F);
    // The results of dlopen are ignored, since a missing file just returns null. RTLD_NODELETE
    // holds a loaded library in memory even when another user of it closes its own handle.
    for (const std::string& F : Folders)
      for (const char* Name : {"/swrast_dri.so", "/kms_swrast_dri.so"})
        dlopen((F + Name).c_str(), RTLD_NOW | RTLD_NODELETE);
  });
}

// The driver is loaded and imaging and GL are initialised before the context is requested. Error
// is written only on the two failure paths, so it means nothing unless the result is null.
TGLContext* GLTestContextOrError(std::string& Error) {
  GLTestKeepMesaDriverLoaded();
  InitializeImaging();
  InitializeGL();
  TGLContext* Context = HeadlessGLContext();
  if (!Context) {
    Error = HeadlessGLError();
    return nullptr;
  }
  if (!Context->MakeCurrent()) {
    Error = "EGL: the headless context cannot be made current";
    return nullptr;
  }
  return Context;
}

// ADD_FAILURE is non-fatal, so the test goes on after a null result and the caller must check for
// it before making GL calls.
TGLContext* GLTestContext() {
  std::string Error;
  TGLContext* Context = GLTestContextOrError(Error);
  if (!Context) ADD_FAILURE() << "no GL context: " << Error;
  return Context;
}

TGLDevice* GLTestDevice() {
  static TGLDevice* Device = nullptr;  // kept for the process, like the context
  static std::once_flag Once;
  // The first call fixes the device for the process. With no context at that moment it gets a null
  // context and version 0, and later calls return that same device without trying again.
  std::call_once(Once, [] {
    TGLContext* Context = HeadlessGLContext();
    Device = new TGLDevice(Context, Context ? Context->Version() : 0);
  });
  return Device;
}

// ---- targets and textures

TGLTestTarget::TGLTestTarget(int32_t Width, int32_t Height) : FWidth(Width), FHeight(Height) {
  glGenTextures(1, &FTexture);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter uses mipmaps; limiting the texture to level 0 keeps it complete
  // when it is sampled with only this level present.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &FFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTexture, 0);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, Width, Height);
}

TGLTestTarget::~TGLTestTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &FFramebuffer);
  glDeleteTextures(1, &FTexture);
}

void TGLTestTarget::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glViewport(0, 0, FWidth, FHeight);
}

void TGLTestTarget::Clear(uint32_t Argb) {
  Bind();
  // 0x80FF4000 gives red 1.0, green 64/255 = 0.25, blue 0 and alpha 128/255 = 0.50. The clear
  // obeys the scissor box and colour mask, which are left as the caller set them.
  glClearColor(((Argb >> 16) & 0xFF) / 255.0f, ((Argb >> 8) & 0xFF) / 255.0f, (Argb & 0xFF) / 255.0f,
               (Argb >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

TRef<TDirectBitmap> TGLTestTarget::Read() {
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glFinish();
  TRef<TDirectBitmap> B = NewArgbBitmap(FWidth, FHeight);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // At four bytes a pixel each row already ends on a 4-byte boundary, so Pixels has no padding and
  // row Y starts at Y * FWidth * 4. Copying row by row through RowAddress avoids assuming that the
  // bitmap lays out its rows the same way.
  std::vector<uint8_t> Pixels(static_cast<std::size_t>(FWidth) * FHeight * 4);
  glReadPixels(0, 0, FWidth, FHeight, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
  // Row 0 of the framebuffer is the top (the layer's vertex shaders flip y).
  for (int32_t Y = 0; Y < FHeight; ++Y)
    std::memcpy(B->RowAddress(Y), Pixels.data() + static_cast<std::size_t>(Y) * FWidth * 4,
                static_cast<std::size_t>(FWidth) * 4);
  return B;
}

TRef<TDirectBitmap> NewArgbBitmap(int32_t Width, int32_t Height) {
  InitializeImaging();
  return TRef<TDirectBitmap>(new TDirectBitmap(Width, Height, PixelFormatA8R8G8B8));
}

// There is no bounds check: X and Y must lie inside a bitmap of four bytes a pixel, since the byte
// offset is 4 * X.
void SetArgbPixel(TDirectBitmap& Bitmap, int32_t X, int32_t Y, uint32_t Argb) {
  std::memcpy(Bitmap.RowAddress(Y) + 4 * X, &Argb, 4);
}

uint32_t GetArgbPixel(const TDirectBitmap& Bitmap, int32_t X, int32_t Y) {
  uint32_t V;
  std::memcpy(&V, const_cast<TDirectBitmap&>(Bitmap).RowAddress(Y) + 4 * X, 4);
  return V;
}

// Each level's bitmap must have the size GL expects: for an 8 x 4 level 0, level 1 is 4 x 2 and
// level 2 is 2 x 1. Another size leaves the texture incomplete for mipmapped filters.
void GLTestUploadLevel(GLuint Texture, int32_t Level, const TBitmap& Bitmap) {
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  // This vector goes to GL as BGRA bytes, so TFColorA must stay four bytes in the order blue,
  // green, red, alpha.
  std::vector<TFColorA> Pixels(static_cast<std::size_t>(W) * H);
  for (int32_t Y = 0; Y < H; ++Y)
    Bitmap.GetPixels32(std::span<TFColorA>(Pixels).subspan(static_cast<std::size_t>(Y) * W, W), 0, 0, Y, W);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, Level, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
}

GLuint GLTestTexture(const TBitmap& Bitmap, int32_t Levels) {
  GLuint T = 0;
  glGenTextures(1, &T);
  glBindTexture(GL_TEXTURE_2D, T);
  // Only the levels that exist: a mip-mapped filter on missing levels would read nothing.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, Levels - 1);
  GLTestUploadLevel(T, 0, Bitmap);
  return T;
}

TRef<TDirectBitmap> GLReadTexture(GLuint Texture) {
  glBindTexture(GL_TEXTURE_2D, Texture);
  GLint W = 0, H = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  std::vector<uint8_t> Pixels(static_cast<std::size_t>(W) * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
  for (int32_t Y = 0; Y < H; ++Y)
    std::memcpy(B->RowAddress(Y), Pixels.data() + static_cast<std::size_t>(Y) * W * 4, static_cast<std::size_t>(W) * 4);
  return B;
}

TRef<TDirectBitmap> GLReadTexture3D(GLuint Texture) {
  glBindTexture(GL_TEXTURE_3D, Texture);
  GLint W = 0, H = 0, D = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &W);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &H);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &D);
  // GL returns the slices one after another, so row Y of slice Z lands in bitmap row Z * H + Y.
  // With H = 16, row 3 of slice 2 is bitmap row 35.
  const int32_t Rows = H * D;
  TRef<TDirectBitmap> B = NewArgbBitmap(W, Rows);
  std::vector<uint8_t> Pixels(static_cast<std::size_t>(W) * Rows * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  for (int32_t Y = 0; Y < Rows; ++Y)
    std::memcpy(B->RowAddress(Y), Pixels.data() + static_cast<std::size_t>(Y) * W * 4, static_cast<std::size_t>(W) * 4);
  return B;
}

// ---- comparison

void ExpectImageNear(const TBitmap& Actual, const TBitmap& Expected, int Tolerance) {
  if (Actual.Width() != Expected.Width() || Actual.Height() != Expected.Height()) {
    ADD_FAILURE() << "image size " << Actual.Width() << " x " << Actual.Height() << ", expected "
                  << Expected.Width() << " x " << Expected.Height();
    return;
  }
  const int32_t W = Actual.Width(), H = Actual.Height();
  std::vector<TFColorA> A(static_cast<std::size_t>(W)), E(static_cast<std::size_t>(W));
  int Largest = 0;
  int FirstX = -1, FirstY = -1;
  TFColorA FirstA{}, FirstE{};
  for (int32_t Y = 0; Y < H; ++Y) {
    Actual.GetPixels32(A, 0, 0, Y, W);
    Expected.GetPixels32(E, 0, 0, Y, W);
    for (int32_t X = 0; X < W; ++X) {
      // A pixel's difference is its worst channel, not a sum. With Tolerance 2, values 100 and 103
      // give D = 3 and fail. Scanning goes on after the first bad pixel so that Largest covers the
      // whole image.
      const int D = std::max({std::abs(A[X].R - E[X].R), std::abs(A[X].G - E[X].G), std::abs(A[X].B - E[X].B),
                              std::abs(A[X].A - E[X].A)});
      Largest = std::max(Largest, D);
      if (D > Tolerance && FirstX < 0) {
        FirstX = X;
        FirstY = Y;
        FirstA = A[X];
        FirstE = E[X];
      }
    }
  }
  if (FirstX < 0) return;
  std::string Folder;
  const char* Base = std::getenv("TMPDIR");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/vyk-gltest-XXXXXX";
  // If no folder can be made, Folder stays empty and the difference is still reported, without
  // images.
  if (mkdtemp(Templ.data())) {
    Folder = Templ;
    std::ofstream(Folder + "/actual.pam", std::ios::binary) << BitmapToPam(Actual);
    std::ofstream(Folder + "/expected.pam", std::ios::binary) << BitmapToPam(Expected);
  }
  auto Rgba = [](const TFColorA& C) {
    std::ostringstream S;
    S << "(" << int(C.R) << ", " << int(C.G) << ", " << int(C.B) << ", " << int(C.A) << ")";
    return S.str();
  };
  ADD_FAILURE() << "images differ by up to " << Largest << " (tolerance " << Tolerance << "); first at ("
                << FirstX << ", " << FirstY << "): RGBA " << Rgba(FirstA) << ", expected " << Rgba(FirstE)
                << "; images in " << (Folder.empty() ? std::string("(no folder)") : Folder);
}

// ---- quads through the layer

namespace {
namespace gltestharness_impl {
// One name per entry of Types in the constructor, in the same order; Load fills the vectors at
// indexes 0, 1 and 2 accordingly.
const std::u16string QuadNames[] = {u"POSITION", u"TEXCOORD", u"COLOR"};
}  // namespace gltestharness_impl
}  // namespace

TGLQuadDrawer::TGLQuadDrawer(TGLDevice* Device, int32_t Capacity) : FDevice(Device), FCapacity(Capacity) {
  const TGLParamType Types[] = {glpt_Vector4, glpt_Vector4, glpt_Vector4};
  InitParamsList(FLayout, Types, gltestharness_impl::QuadNames);
  FVertices = new TGLVertexBuffer(Device, FLayout, Capacity * 6);
  FIndices = new TGLIndexBuffer(Device, Capacity * 6);
  TGLParamsList V;
  const TGLParamType VT[] = {glpt_Vector4};
  InitParamsList(V, VT);
  FViewport = new TGLConstantBuffer(Device, V);
  // Identity indices: quad i is vertices 6 i ... 6 i + 5.
  std::vector<uint16_t> Identity(static_cast<std::size_t>(Capacity) * 6);
  // Indices are 16-bit, so Capacity must not exceed 10922: its 65532 indices fit, while one more
  // quad would wrap round to vertex 0.
  for (std::size_t I = 0; I < Identity.size(); ++I) Identity[I] = static_cast<uint16_t>(I);
  FIndices->Map();
  FIndices->SetIndices(0, Identity, INT32_MAX);
  FIndices->Unmap();
}

TGLQuadDrawer::~TGLQuadDrawer() {
  FVertices->Free();
  FIndices->Free();
  FViewport->Free();
}

// The state gets the viewport buffer itself, so a size written by a later Load reaches states made
// before it.
TRef<TGLDrawingState> TGLQuadDrawer::MakeState(const std::string& PixelCode) {
  TShadersCode Code;
  ShadersCodeFromBytes(Code, PixelCode, ShaderVSViewport);
  RefAddRef(FViewport);  // the state takes over one reference
  TGLConstantBuffer* VS[] = {FViewport};
  return CreateDrawingState(FDevice, Code, FLayout, VS, {});
}

// Too many quads are refused before anything is written. A failure to map the vertices comes
// later, when the viewport size has already changed.
bool TGLQuadDrawer::Load(std::span<const TGLTestQuad> Quads, int32_t TargetWidth, int32_t TargetHeight) {
  if (static_cast<int32_t>(Quads.size()) > FCapacity) return false;
  if (!FViewport->Map()) return false;
  FViewport->SetVector4(0, GLVector4(static_cast<float>(TargetWidth), static_cast<float>(TargetHeight), 1, 0));
  FViewport->Unmap();
  std::vector<TGLVector4> Pos, Tex, Col;
  const float HW = TargetWidth / 2.0f, HH = TargetHeight / 2.0f;
  for (const TGLTestQuad& Q : Quads) {
    // (left, top), (left, bottom), (right, bottom), (left, top), (right, bottom), (right, top),
    // with the origin at the centre and y up.
    const float Xs[6] = {Q.Left, Q.Left, Q.Right, Q.Left, Q.Right, Q.Right};
    const float Ys[6] = {Q.Top, Q.Bottom, Q.Bottom, Q.Top, Q.Bottom, Q.Top};
    const float Us[6] = {Q.U0, Q.U0, Q.U1, Q.U0, Q.U1, Q.U1};
    const float Vs[6] = {Q.V0, Q.V1, Q.V1, Q.V0, Q.V1, Q.V0};
    for (int I = 0; I < 6; ++I) {
      // Moves the origin to the centre and flips y. On a 200 x 100 target a corner at (50, 10)
      // becomes (50 - 100, 50 - 10) = (-50, 40).
      Pos.push_back(GLVector4(Xs[I] - HW, HH - Ys[I], 0, 1));
      Tex.push_back(GLVector4(Us[I], Vs[I], 0, 0));
      Col.push_back(Q.Color);
    }
  }
  if (!FVertices->Map()) return false;
  FVertices->SetVectors(0, 0, Pos, INT32_MAX);
  FVertices->SetVectors(0, 1, Tex, INT32_MAX);
  FVertices->SetVectors(0, 2, Col, INT32_MAX);
  return FVertices->Unmap();
}

bool TGLQuadDrawer::Draw(TGLDrawingState* State, TGLPixelShaderParams* Params, std::span<const TGLTestQuad> Quads,
                         int32_t TargetWidth, int32_t TargetHeight) {
  if (!State || !Load(Quads, TargetWidth, TargetHeight)) return false;
  if (!State->Apply(Params) || !FVertices->Bind() || !FIndices->Bind()) return false;
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Quads.size() * 6), GL_UNSIGNED_SHORT, nullptr);
  // An error still pending from an earlier GL call also makes this false, even when the draw
  // itself succeeded.
  return glGetError() == GL_NO_ERROR;
}
