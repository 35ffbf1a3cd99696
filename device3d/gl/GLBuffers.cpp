/*
 * Lays out typed parameters as bytes and moves them from a CPU copy into GL buffer objects.
 * InitParamsList turns types into offsets and an element size. Writing goes in the order Map,
 * setters, Unmap: Map exposes the CPU bytes, and Unmap uploads the whole copy for vertex and index
 * buffers, while constant buffers stay on the CPU. Bind attaches a vertex or index buffer to the
 * one vertex array they share. Creating, uploading and binding GL buffers assert the GL thread.
 */
#include "device3d/gl/GLBuffers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLShader.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Assert.h"

namespace {
namespace glbuffers_impl {
// Attribute locations the layer may have enabled.
constexpr GLuint MaxAttributes = 8;
}  // namespace glbuffers_impl
}  // namespace

int32_t ParamTypeSize(TGLParamType T) {
  switch (T) {
    case glpt_Float: return 4;
    case glpt_Vector2: return 8;
    case glpt_Vector3: return 12;
    case glpt_Vector4: return 16;
    case glpt_Matrix: return 64;
    case glpt_Word: return 2;
  }
  VYK_FAIL("ParamTypeSize: unknown parameter type");
}

int32_t InitParamsList(TGLParamsList& List, std::span<const TGLParamType> Types,
                       std::span<const std::u16string> Names) {
  List.Count = static_cast<int32_t>(Types.size());
  List.Types.assign(Types.begin(), Types.end());
  List.Names.assign(Types.size(), std::u16string());
  for (std::size_t I = 0; I < Types.size() && I < Names.size(); ++I) List.Names[I] = Names[I];
  // Offsets are running sums with one extra entry, so a slot's size is the difference to the next
  // entry. Vector3, Float, Vector4 give 0, 12, 16, 32, and the last is Size.
  List.Offsets.assign(Types.size() + 1, 0);
  for (std::size_t I = 0; I < Types.size(); ++I) List.Offsets[I + 1] = List.Offsets[I] + ParamTypeSize(Types[I]);
  List.Size = List.Offsets[Types.size()];
  return List.Size;
}

// Made on the first call, then reused. The Bind methods call this while holding their own
// TGLLockGuard, so the guard has to nest on one thread.
uint32_t GLSharedVertexArray() {
  static GLuint Array = 0;
  GLAssertThread("GLSharedVertexArray");
  TGLLockGuard G;
  if (Array == 0) {
    glGenVertexArrays(1, &Array);
    GLCountObjectMade();
  }
  return Array;
}

// ---- TGLBuffer

TGLBuffer::TGLBuffer(TGLDevice* Device, const TGLParamsList& Params, int32_t BindFlags, int32_t Count)
    : TGLResource(Device), FParams(Params), FBindFlags(BindFlags), FCount(std::max(Count, 1)) {
  CreateDeviceBuffer();
}

void TGLBuffer::CreateDeviceBuffer() {
  if (!Device) return;
  // Computed in 64 bits so that a large product is refused rather than wrapped: 134217728 elements
  // of 16 bytes are 2147483648, one more than INT32_MAX.
  const int64_t Bytes = static_cast<int64_t>(FCount) * FParams.Size;
  if (Bytes <= 0 || Bytes > INT32_MAX) {
    GLCheck(GL_INVALID_VALUE);
    return;
  }
  // 80 bytes of parameters take 128, since (80 + 63) / 64 is 2 blocks. FBuffer stays 0 here, which
  // makes Unmap skip the upload.
  if (FBindFlags == glbfConstant) {
    // Constant buffers keep their bytes on the CPU, in whole 64-byte blocks.
    FBytes.assign(static_cast<std::size_t>((Bytes + 63) / 64 * 64), 0);
    Valid = true;
    return;
  }
  GLAssertThread("TGLBuffer.CreateDeviceBuffer");
  TGLLockGuard G;
  FBytes.assign(static_cast<std::size_t>(Bytes), 0);
  // GL keeps an error until it is read, so older ones are cleared first; otherwise the check below
  // could mark this buffer invalid for an earlier call's error.
  GLFlushErrors();
  glGenBuffers(1, &FBuffer);
  GLCountObjectMade();
  // The copy-write target leaves the array and element bindings of the draws alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, FBuffer);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(Bytes), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  Valid = !GLCheckError();
}

void TGLBuffer::Dispose() {
  Valid = false;
  FData = nullptr;
  GLDeleteName(TGLNameKind::Buffer, std::exchange(FBuffer, 0));
  TGLResource::Dispose();
}

// Makes no GL call: FData points at the CPU copy, which still holds what was last written. Slots
// that aren't rewritten keep their values and are uploaded again at Unmap.
bool TGLBuffer::Map() {
  if (!Valid || FData || !Device) return false;
  TGLLockGuard G;
  FData = FBytes.data();
  return true;
}

bool TGLBuffer::Unmap() {
  if (!Valid || !FData || !Device) return false;
  TGLLockGuard G;
  if (FBuffer) {
    GLAssertThread("TGLBuffer.Unmap");
    // A new data store for the same name (orphaning): the GPU keeps reading the old one, so
    // nothing waits for it.
    GLFlushErrors();
    glBindBuffer(GL_COPY_WRITE_BUFFER, FBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(FBytes.size()), FBytes.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    GLCheckError();
  }
  FData = nullptr;
  return true;
}

int32_t TGLBuffer::GetParamPtr(int32_t Slot, void*& P) const {
  // The cast turns a negative slot into a large number, so one comparison refuses both ends; -1
  // becomes 4294967295.
  if (FData && static_cast<uint32_t>(Slot) < static_cast<uint32_t>(FParams.Count)) {
    P = FData + FParams.Offsets[Slot];
    return FParams.Offsets[Slot + 1] - FParams.Offsets[Slot];
  }
  P = nullptr;
  return 0;
}

// ---- TGLConstantBuffer

void TGLConstantBuffer::SetMatrix(int32_t Slot, const T3DMatrix& M, bool Transpose) {
  void* P = nullptr;
  // The condition also fetches P, so it has to be evaluated in every build. The size test comes
  // first, which keeps an out-of-range slot from indexing Types.
  VYK_ASSERT(GetParamPtr(Slot, P) > 0 && Params().Types[Slot] == glpt_Matrix,
             "TGLConstantBuffer.SetMatrix: Invalid Parameters");
  if (Transpose) {
    T3DMatrix T;
    MatrixTranspose(T, M);
    std::memcpy(P, &T, sizeof T);
  } else {
    std::memcpy(P, &M, sizeof M);
  }
}

void TGLConstantBuffer::SetFloat(int32_t Slot, float Value) {
  void* P = nullptr;
  VYK_ASSERT(GetParamPtr(Slot, P) > 0 && Params().Types[Slot] == glpt_Float, "");
  std::memcpy(P, &Value, sizeof Value);
}

void TGLConstantBuffer::SetVector2(int32_t Slot, const float (&V)[2]) {
  void* P = nullptr;
  VYK_ASSERT(GetParamPtr(Slot, P) > 0 && Params().Types[Slot] == glpt_Vector2, "");
  std::memcpy(P, V, sizeof V);
}

void TGLConstantBuffer::SetVector3(int32_t Slot, const float (&V)[3]) {
  void* P = nullptr;
  VYK_ASSERT(GetParamPtr(Slot, P) > 0 && Params().Types[Slot] == glpt_Vector3, "");
  std::memcpy(P, V, sizeof V);
}

void TGLConstantBuffer::SetVector4(int32_t Slot, const TGLVector4& V) {
  void* P = nullptr;
  VYK_ASSERT(GetParamPtr(Slot, P) > 0 && Params().Types[Slot] == glpt_Vector4, "");
  std::memcpy(P, &V, sizeof V);
}

// ---- TGLVertexBuffer

void TGLVertexBuffer::SetVectors(int32_t Start, int32_t Slot, std::span<const TGLVector4> Values, int32_t Count) {
  VYK_ASSERT(Start >= 0, "TGLVertexBuffer.SetVectors: negative start");
  void* P = nullptr;
  if (GetParamPtr(Slot, P) <= 0 || Params().Types[Slot] != glpt_Vector4) return;
  // Values past the end are dropped: 5 values from Start 98 in a buffer of 100 write 2, and a
  // Start of 100 or more writes none.
  const int64_t N = std::min<int64_t>({Count, static_cast<int64_t>(Values.size()), static_cast<int64_t>(this->Count()) - Start});
  if (N <= 0) return;
  const int32_t Stride = Params().Size;
  // P is the slot in element 0, so whole elements are added to it: with a stride of 32 and an
  // offset of 16, element 3 is written at byte 112.
  for (int64_t I = 0; I < N; ++I)
    std::memcpy(static_cast<uint8_t*>(P) + (Start + I) * Stride, &Values[static_cast<std::size_t>(I)], sizeof(TGLVector4));
}

bool TGLVertexBuffer::Bind() {
  if (!Valid || !Device) return false;
  GLAssertThread("TGLVertexBuffer.Bind");
  TGLLockGuard G;
  // The vertex array comes first because it records the attribute settings; each
  // glVertexAttribPointer call then takes the buffer bound to GL_ARRAY_BUFFER at that moment.
  glBindVertexArray(GLSharedVertexArray());
  glBindBuffer(GL_ARRAY_BUFFER, Buffer());
  const TGLParamsList& L = Params();
  for (int32_t I = 0; I < L.Count && I < static_cast<int32_t>(glbuffers_impl::MaxAttributes); ++I) {
    glEnableVertexAttribArray(static_cast<GLuint>(I));
    glVertexAttribPointer(static_cast<GLuint>(I), ParamTypeFormat(L.Types[I]), GL_FLOAT, GL_FALSE, L.Size,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(L.Offsets[I])));
  }
  // A longer layout bound earlier may have left attributes enabled in the shared vertex array,
  // pointing into another buffer. With 3 parameters, attributes 3 to 7 are switched off.
  for (GLuint I = static_cast<GLuint>(std::max(L.Count, 0)); I < glbuffers_impl::MaxAttributes; ++I)
    glDisableVertexAttribArray(I);
  return true;
}

// ---- TGLIndexBuffer

namespace {
namespace glbuffers_impl {
TGLParamsList WordList() {
  TGLParamsList L;
  const TGLParamType T[] = {glpt_Word};
  InitParamsList(L, T);
  return L;
}
}  // namespace glbuffers_impl
}  // namespace

TGLIndexBuffer::TGLIndexBuffer(TGLDevice* Device, int32_t Count)
    : TGLBuffer(Device, glbuffers_impl::WordList(), glbfIndex, Count) {}

int32_t TGLIndexBuffer::SetIndices(int32_t Start, std::span<const uint16_t> Indices, int32_t Count) {
  VYK_ASSERT(Start >= 0, "TGLIndexBuffer.SetIndices: negative start");
  if (!Valid || !Data()) return 0;
  const int64_t N = std::min<int64_t>({Count, static_cast<int64_t>(Indices.size()), static_cast<int64_t>(this->Count()) - Start});
  if (N <= 0) return 0;
  std::memcpy(Data() + 2 * static_cast<std::size_t>(Start), Indices.data(), static_cast<std::size_t>(N) * 2);
  return static_cast<int32_t>(N);
}

// Vertex and index buffers can be bound in either order, since both select the same vertex array
// and neither replaces the other's binding.
bool TGLIndexBuffer::Bind() {
  if (!Valid || !Device) return false;
  GLAssertThread("TGLIndexBuffer.Bind");
  TGLLockGuard G;
  // The element binding belongs to the vertex array; the topology is the draw's (triangles).
  glBindVertexArray(GLSharedVertexArray());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffer());
  return true;
}
