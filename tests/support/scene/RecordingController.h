#pragma once
// A tile controller for tests: its tiles log every operation with its arguments, and the
// test sets the clip rectangle. Shared by the scene tests and the meshdump tool.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/transitions/TriController.h"

// One logged tile operation.
struct TTileOp {
  enum TKind { BeginDraw, AddTriangle, AddColoredTriangle, AddTexturedTriangle, AddColoredTriangle3D,
               AddTexturedTriangle3D, EndDraw };
  TKind Kind;
  TPoint Index;            // the tile's column and row
  bool Textured = false;   // BeginDraw
  bool AltShader = false;  // BeginDraw
  std::vector<TPointInfo> V;      // AddTriangle's vertices; the source of the textured ones
  std::vector<TPointInfo> Dst;    // AddTexturedTriangle
  std::vector<T3DPointInfo> P;    // the 3D operations' points
  std::vector<TFColorA> Colors;   // the coloured operations
};

const char* TileOpName(TTileOp::TKind Kind);

class TRecordingController : public TEffController {
 public:
  TRef<TEffTile> CreateTile(const TRect& Rect, TPoint Index) override;
  void GetClipRect(TRect& R) override { R = Clip; }

  // The operations of every tile, in the order they happened.
  std::vector<TTileOp> Ops;
  TRect Clip{};
  int32_t CreateTileCalls = 0;
};

// A tile that appends its operations to its controller's log.
class TRecordingTile : public TEffTile {
 public:
  TRecordingTile(TRecordingController* Owner, const TRect& Rect, TPoint Index);
  void BeginDraw(bool Textured, bool AltShader) override;
  void AddTriangle(TTriangle V) override;
  void AddColoredTriangle(TTriangle V, TTriangleColors Colors) override;
  void AddTexturedTriangle(TTriangle Src, TTriangle Dst) override;
  void AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) override;
  void AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) override;
  void EndDraw() override;

 private:
  TTileOp& Log(TTileOp::TKind Kind);
  TRecordingController* FOwner;
};

// The triangles (three vertices each) that AddTriangle gave the tile at Index.
std::vector<std::vector<TPointInfo>> TrianglesOfTile(const std::vector<TTileOp>& Ops, TPoint Index);
// Every AddTriangle triangle of every tile.
std::vector<std::vector<TPointInfo>> AllTriangles(const std::vector<TTileOp>& Ops);
// The operations as a JSON array of objects {"op", "tile", ...}.
std::string TileOpsToJson(const std::vector<TTileOp>& Ops);
