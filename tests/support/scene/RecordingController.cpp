/*
 * Records what transition code draws: the controller hands out tiles that append each operation
 * with its arguments to the controller's Ops list instead of drawing it. Operations from all its
 * tiles therefore stand in one list in call order, each marked with its tile's index. The list can
 * then be filtered for plain triangles or written out as JSON.
 */
#include "support/scene/RecordingController.h"

#include <cstdio>

const char* TileOpName(TTileOp::TKind Kind) {
  static const char* const Names[] = {"BeginDraw", "AddTriangle", "AddColoredTriangle", "AddTexturedTriangle",
                                      "AddColoredTriangle3D", "AddTexturedTriangle3D", "EndDraw"};
  // Kind is the index, so Names must follow the order of TKind; a kind added to the enum needs its
  // name at the same position.
  return Names[Kind];
}

TRef<TEffTile> TRecordingController::CreateTile(const TRect& Rect, TPoint Index) {
  ++CreateTileCalls;
  return MakeRef<TRecordingTile>(this, Rect, Index);
}

// FOwner is a plain pointer, so the controller must still exist whenever an operation is called on
// the tile.
TRecordingTile::TRecordingTile(TRecordingController* Owner, const TRect& Rect, TPoint Index)
    : TEffTile(Owner, Rect, Index), FOwner(Owner) {}

// The returned reference points into Ops and may dangle after the next push_back, so callers fill
// in the entry at once and don't keep it.
TTileOp& TRecordingTile::Log(TTileOp::TKind Kind) {
  TTileOp Op{};
  Op.Kind = Kind;
  Op.Index = Index;
  FOwner->Ops.push_back(std::move(Op));
  return FOwner->Ops.back();
}

void TRecordingTile::BeginDraw(bool Textured, bool AltShader) {
  TTileOp& Op = Log(TTileOp::BeginDraw);
  Op.Textured = Textured;
  Op.AltShader = AltShader;
}

void TRecordingTile::AddTriangle(TTriangle V) { Log(TTileOp::AddTriangle).V.assign(V.begin(), V.end()); }

void TRecordingTile::AddColoredTriangle(TTriangle V, TTriangleColors Colors) {
  TTileOp& Op = Log(TTileOp::AddColoredTriangle);
  Op.V.assign(V.begin(), V.end());
  Op.Colors.assign(Colors.begin(), Colors.end());
}

void TRecordingTile::AddTexturedTriangle(TTriangle Src, TTriangle Dst) {
  TTileOp& Op = Log(TTileOp::AddTexturedTriangle);
  Op.V.assign(Src.begin(), Src.end());
  Op.Dst.assign(Dst.begin(), Dst.end());
}

void TRecordingTile::AddColoredTriangle3D(T3DTriangle P, TTriangleColors Colors) {
  TTileOp& Op = Log(TTileOp::AddColoredTriangle3D);
  Op.P.assign(P.begin(), P.end());
  Op.Colors.assign(Colors.begin(), Colors.end());
}

// The 3D destination goes to P, whereas the flat textured triangle puts its destination in Dst; V
// holds the source in both.
void TRecordingTile::AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) {
  TTileOp& Op = Log(TTileOp::AddTexturedTriangle3D);
  Op.V.assign(Src.begin(), Src.end());
  Op.P.assign(Dst.begin(), Dst.end());
}

void TRecordingTile::EndDraw() { Log(TTileOp::EndDraw); }

std::vector<std::vector<TPointInfo>> TrianglesOfTile(const std::vector<TTileOp>& Ops, TPoint Index) {
  std::vector<std::vector<TPointInfo>> Result;
  for (const TTileOp& Op : Ops)
    if (Op.Kind == TTileOp::AddTriangle && Op.Index.X == Index.X && Op.Index.Y == Index.Y) Result.push_back(Op.V);
  return Result;
}

std::vector<std::vector<TPointInfo>> AllTriangles(const std::vector<TTileOp>& Ops) {
  std::vector<std::vector<TPointInfo>> Result;
  for (const TTileOp& Op : Ops)
    if (Op.Kind == TTileOp::AddTriangle) Result.push_back(Op.V);
  return Result;
}

namespace {
namespace recording_json {
std::string Num(double V) {
  char Buf[32];
  // Nine significant digits are enough to tell any two floats apart: 0.1f is written as
  // 0.100000001.
  std::snprintf(Buf, sizeof Buf, "%.9g", V);
  std::string S = Buf;
  // JSON has no names for the values a damaged computation may produce.
  if (S == "nan" || S == "-nan" || S == "inf" || S == "-inf") return "null";
  return S;
}

std::string Points(const std::vector<TPointInfo>& V) {
  std::string S = "[";
  for (size_t I = 0; I < V.size(); ++I) {
    if (I) S += ",";
    S += "[" + Num(V[I].X) + "," + Num(V[I].Y) + "," + Num(V[I].Alpha) + "]";
  }
  return S + "]";
}

std::string Points3D(const std::vector<T3DPointInfo>& V) {
  std::string S = "[";
  for (size_t I = 0; I < V.size(); ++I) {
    if (I) S += ",";
    S += "[" + Num(V[I].X) + "," + Num(V[I].Y) + "," + Num(V[I].Z) + "]";
  }
  return S + "]";
}

std::string Colors(const std::vector<TFColorA>& V) {
  std::string S = "[";
  for (size_t I = 0; I < V.size(); ++I) {
    if (I) S += ",";
    // Writes 0xAARRGGBB as a decimal number: opaque red becomes 4294901760. The widening to
    // uint32_t comes first because 255 << 24 does not fit in a 32-bit int.
    S += std::to_string((uint32_t(V[I].A) << 24) | (uint32_t(V[I].R) << 16) | (uint32_t(V[I].G) << 8) | V[I].B);
  }
  return S + "]";
}
}  // namespace recording_json
}  // namespace

std::string TileOpsToJson(const std::vector<TTileOp>& Ops) {
  using namespace recording_json;
  std::string S = "[";
  for (size_t I = 0; I < Ops.size(); ++I) {
    const TTileOp& Op = Ops[I];
    if (I) S += ",\n ";
    S += std::string("{\"op\":\"") + TileOpName(Op.Kind) + "\",\"tile\":[" + std::to_string(Op.Index.X) + "," +
         std::to_string(Op.Index.Y) + "]";
    if (Op.Kind == TTileOp::BeginDraw)
      S += std::string(",\"textured\":") + (Op.Textured ? "true" : "false") + ",\"alt\":" + (Op.AltShader ? "true" : "false");
    // Keys without data are left out, so EndDraw yields just "op" and "tile", and a reader must
    // not expect every key in every object.
    if (!Op.V.empty()) S += ",\"v\":" + Points(Op.V);
    if (!Op.Dst.empty()) S += ",\"dst\":" + Points(Op.Dst);
    if (!Op.P.empty()) S += ",\"p\":" + Points3D(Op.P);
    if (!Op.Colors.empty()) S += ",\"colors\":" + Colors(Op.Colors);
    S += "}";
  }
  return S + "]";
}
