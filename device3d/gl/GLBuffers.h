#pragma once
// Typed parameter lists (the bytes of a constant buffer or of a vertex) and the buffers laid
// out by them: constant buffers (packed bytes on the CPU, handed to programs as uniforms),
// vertex and index buffers (GL buffer objects rewritten by map with discard).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device3d/Device3DTypes.h"
#include "device3d/gl/GLClasses.h"

// Parameter types, with their sizes: 4, 8, 12, 16, 64 and 2 bytes.
enum TGLParamType : uint8_t { glpt_Float, glpt_Vector2, glpt_Vector3, glpt_Vector4, glpt_Matrix, glpt_Word };

// Parameters packed back to back: Offsets has Count + 1 entries, the last one Size.
struct TGLParamsList {
  std::vector<TGLParamType> Types;
  std::vector<std::u16string> Names;  // empty where fewer names than types were given
  std::vector<int32_t> Offsets;
  int32_t Count = 0;
  int32_t Size = 0;  // total bytes; the stride of a vertex or index buffer
};

// Fills List from the types (and as many names as given); answers Size.
int32_t InitParamsList(TGLParamsList& List, std::span<const TGLParamType> Types,
                       std::span<const std::u16string> Names = {});
// Byte size of a type; a value outside the enumeration asserts.
int32_t ParamTypeSize(TGLParamType T);

// Bind flags of the buffers.
enum : int32_t { glbfVertex = 1, glbfIndex = 2, glbfConstant = 4 };

// A buffer of Count elements laid out by Params, written while mapped.
class TGLBuffer : public TGLResource {
 public:
  // Count below 1 becomes 1; then CreateDeviceBuffer.
  TGLBuffer(TGLDevice* Device, const TGLParamsList& Params, int32_t BindFlags, int32_t Count);
  void Dispose() override;

  // Hands out the bytes to write (discarding what they held); false when invalid or mapped.
  bool Map();
  // Ends the writing (vertex and index buffers upload by orphaning); false when not mapped.
  bool Unmap();
  // While mapped and 0 <= Slot < Params.Count: P at the slot in the first element, answers
  // the slot's size. Otherwise P nil and 0.
  int32_t GetParamPtr(int32_t Slot, void*& P) const;

  const TGLParamsList& Params() const { return FParams; }
  int32_t BindFlags() const { return FBindFlags; }
  int32_t Count() const { return FCount; }
  // The GL buffer object (0 for a constant buffer or when none was made).
  uint32_t Buffer() const { return FBuffer; }
  // The mapped bytes; nil while unmapped.
  uint8_t* Data() const { return FData; }
  // The CPU copy of the whole buffer.
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 protected:
  // Makes the storage of Count x Params.Size bytes (a constant buffer's rounded up to a
  // multiple of 64) and, for vertex and index buffers, the GL buffer object. Nothing is made
  // for 0 bytes or less: the buffer stays invalid and the failure is logged.
  void CreateDeviceBuffer();

 private:
  TGLParamsList FParams;
  int32_t FBindFlags;
  int32_t FCount;
  uint32_t FBuffer = 0;
  uint8_t* FData = nullptr;
  std::vector<uint8_t> FBytes;
};

// Parameters of one shader stage: packed bytes on the CPU; binding a program hands slot i to
// it as the uniform v<i> or p<i>.
class TGLConstantBuffer : public TGLBuffer {
 public:
  TGLConstantBuffer(TGLDevice* Device, const TGLParamsList& Params) : TGLBuffer(Device, Params, glbfConstant, 1) {}
  // The slot must be mapped and a matrix ("TGLConstantBuffer.SetMatrix: Invalid Parameters").
  void SetMatrix(int32_t Slot, const T3DMatrix& M, bool Transpose);
  // The slot must be mapped and of the setter's type, else assertion failure.
  void SetFloat(int32_t Slot, float Value);
  void SetVector2(int32_t Slot, const float (&V)[2]);
  void SetVector3(int32_t Slot, const float (&V)[3]);
  void SetVector4(int32_t Slot, const TGLVector4& V);
  bool Bind() override { return Valid; }
};

// Vertices laid out by a parameter list: attribute i is parameter i, at location i.
class TGLVertexBuffer : public TGLBuffer {
 public:
  TGLVertexBuffer(TGLDevice* Device, const TGLParamsList& Params, int32_t Count)
      : TGLBuffer(Device, Params, glbfVertex, Count) {}
  // Writes Values into Slot (a Vector4 slot of a mapped buffer) of elements Start, Start + 1,
  // ...: min(Count, Values, elements from Start) of them. Start must not be negative.
  void SetVectors(int32_t Start, int32_t Slot, std::span<const TGLVector4> Values, int32_t Count);
  // Binds the buffer and points the attributes at it.
  bool Bind() override;
};

// 16-bit indices of a triangle list.
class TGLIndexBuffer : public TGLBuffer {
 public:
  TGLIndexBuffer(TGLDevice* Device, int32_t Count);
  // Copies min(Count, Indices, elements from Start) indices to element Start on; answers how
  // many. Start must not be negative.
  int32_t SetIndices(int32_t Start, std::span<const uint16_t> Indices, int32_t Count);
  bool Bind() override;
};

// The vertex array object every draw of the layer uses (made once, on the GL thread).
uint32_t GLSharedVertexArray();
