#pragma once
// A batch of textured, coloured triangles of a 3D screen, drawn with one renderer call.
#include <cstdint>
#include <span>
#include <vector>

#include "device3d/Device3DTypes.h"
#include "device3d/Object3D.h"
#include "device3d/VertexList3D.h"
#include "foundation/FloatTypes.h"

class TCustomTexture;
class T3DTexture;

// Collects triangles for the textures of one batch and draws them at Flush.
class TVertexBuffer : public T3DObject {
 public:
  explicit TVertexBuffer(T3DScreen* Screen) : T3DObject(Screen) {}
  // Releases the vertex list and empties the batch.
  void ReleaseDeviceResource() override;

  // Flushes, then sets the batch limit to N triangles (making the vertex list when needed).
  void Reserve(int32_t N, int32_t Extra);
  // Starts a batch drawn with the first Count textures.
  void SetTextures(std::span<TCustomTexture* const> Textures, int32_t Count);
  // Adds one triangle with Count coordinate sets (pixel coordinates of each texture).
  void AddTriangle(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, std::span<const TFloatPoint> UV1,
                   std::span<const TFloatPoint> UV2, std::span<const TFloatPoint> UV3, uint32_t C1, uint32_t C2,
                   uint32_t C3, int32_t Count);
  // Stores positions, colours and (already scaled) set 0; a full single-texture batch is
  // drawn and restarted.
  void PutTriangle(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const TTexCoord& T1,
                   const TTexCoord& T2, const TTexCoord& T3, uint32_t C1, uint32_t C2, uint32_t C3);
  // Writes set I of the three vertices of triangle TriangleCount.
  void PutTexCoords(const TTexCoord& T1, const TTexCoord& T2, const TTexCoord& T3, int32_t I);
  // Draws the batch (when there is one) and empties it.
  void Flush();

  TRef<T3DVertexList> VertexList;
  int32_t Capacity = 0;
  int32_t Limit = 0;
  int32_t TriangleCount = 0;
  std::vector<TCustomTexture*> Textures;
  int32_t TextureCount = 0;
  std::vector<TVertexParams> Vertices;
  uint8_t ColorModulate = 0;

 private:
  void LostList(TRefObject*) { ReleaseDeviceResource(); }
  // The device textures of the batch being drawn, kept for the next batch.
  std::vector<T3DTexture*> FDeviceTextures;
};
