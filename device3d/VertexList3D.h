#pragma once
// The vertex-list interface: vertices loaded for the next draws of one renderer.
#include <cstdint>
#include <span>

#include "device3d/Device3DTypes.h"
#include "foundation/RefObject.h"

// Vertices of one renderer and what the next draw with them draws.
class T3DVertexList : public TRefObject {
 public:
  // Kind 3 is a triangle list (the only kind the program passes).
  virtual bool SetPrimitives(int32_t FirstIndex, int32_t TriangleCount, uint8_t Kind) = 0;
  // Loads Count vertices beginning at Vertices[First] at position Start.
  virtual bool SetVertices(int32_t Start, std::span<const TVertexParams> Vertices, int32_t First, int32_t Count) = 0;

  // Set by the list's owner to hear that the device objects were destroyed.
  T3DLostEvent OnLost;
};
