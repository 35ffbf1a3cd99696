#pragma once
// Tiles and the tile controller that transition filters draw into. The controller divides
// the transition area into a grid of tiles made on demand; its multi-tile accepts triangles
// anywhere in the area and hands each tile the pieces inside its cell.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"
#include "scene/transitions/MeshSeparator.h"

// A vertex of the 3D tile operations; W is carried along and read by no tile.
struct T3DPointInfo {
  float X;
  float Y;
  float Z;
  float W;
};

// Every tile operation takes exactly one triangle.
using TTriangle = std::span<const TPointInfo, 3>;
using T3DTriangle = std::span<const T3DPointInfo, 3>;
using TTriangleColors = std::span<const TFColorA, 3>;

class TEffController;
class TMultiTile;

// One rectangle of the output that turns triangles into draw calls.
class TEffTile : public TRefObject {
 public:
  TEffTile(TEffController* Controller, const TRect& Rect, TPoint Index);

  // Opens a batch; textured batches sample the effect image, untextured ones draw vertex
  // colours only.
  virtual void BeginDraw(bool Textured, bool AltShader) = 0;
  // The effect image at the vertices' own positions, with opacity Alpha.
  virtual void AddTriangle(TTriangle V) = 0;
  // Untextured, positions from V (its alpha ignored), one colour per vertex.
  virtual void AddColoredTriangle(TTriangle V, TTriangleColors Colors) = 0;
  // The image sampled at Src drawn at Dst; Src's alpha gives the grey that multiplies it.
  virtual void AddTexturedTriangle(TTriangle Src, TTriangle Dst) = 0;
  virtual void AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) = 0;
  virtual void AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) = 0;
  // Closes the batch and draws it.
  virtual void EndDraw() = 0;

  TEffController* Controller;  // not owned
  TRect Rect;                  // the tile's cell
  TPoint Index;                // column, row
};

// Divides the transition area into a grid of tiles and makes them on demand.
class TEffController : public TRefObject {
 public:
  // Releases every tile and the multi-tile.
  void Dispose() override;

  // Makes the tile of one grid cell.
  virtual TRef<TEffTile> CreateTile(const TRect& Rect, TPoint Index) = 0;
  // The rectangle drawing is limited to.
  virtual void GetClipRect(TRect& R) = 0;

  // Releases all tiles and the multi-tile, then takes the ascending column and row bounds
  // (Cols + 1 and Rows + 1 entries).
  void SetGrid(std::span<const float> XB, std::span<const float> YB);
  // The tile of column IX and row IY, made on first request. Indices outside the grid are an
  // assertion failure.
  TEffTile* GetTile(int32_t IX, int32_t IY);
  // The grid's outer rectangle, or the inverted empty rectangle without a grid.
  TRect GetBounds() const;
  // The multi-tile over the whole grid, made on first request.
  TMultiTile* GetMultiTile();

  TRef<TMultiTile> MultiTile;
  std::vector<float> XBounds;
  std::vector<float> YBounds;
  int32_t Cols = 0;
  int32_t Rows = 0;
  // [Cols][Rows], nil until requested.
  std::vector<std::vector<TRef<TEffTile>>> Tiles;

 private:
  void ReleaseTiles();
};

// Accepts triangles anywhere in the controller's area and, at EndDraw, gives every tile of
// the grid the pieces inside its cell as triangle fans.
class TMultiTile : public TEffTile {
 public:
  // A nil controller is an assertion failure.
  explicit TMultiTile(TEffController* Controller);
  void Dispose() override;

  // Both flags are ignored: the tiles get textured batches.
  void BeginDraw(bool Textured, bool AltShader) override;
  void AddTriangle(TTriangle V) override;
  // The other four operations are not supported ("Not Supported Yet").
  void AddColoredTriangle(TTriangle V, TTriangleColors Colors) override;
  void AddTexturedTriangle(TTriangle Src, TTriangle Dst) override;
  void AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) override;
  void AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) override;
  // Opens and closes every tile of the grid, rows first, columns within a row.
  void EndDraw() override;

  TEffController* Owner;  // not owned
  TRef<T2DSeparator> Separator;
};
