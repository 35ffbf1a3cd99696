#include "scene/transitions/RandomFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/FloatTypes.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "scene/transitions/Random.h"
#include "scene/transitions/TriController.h"

namespace {
namespace randomfilter_impl {
// A block count from the show within 0 .. the rectangle's size in pixels (at least 1).
int32_t LimitCount(int32_t Asked, int64_t Pixels) {
  if (Asked <= 0) return 0;
  const int64_t Most = std::max<int64_t>(Pixels, 1);
  return static_cast<int32_t>(std::min<int64_t>(Asked, Most));
}

// Keeps a grid of Cols x Rows (each at least 1) within MaxMosaicBlocks: blocks of at least
// MosaicCappedBlockSide pixels a side over W x H where the area allows, then both counts cut
// in proportion.
void CapMosaicGrid(int32_t& Cols, int32_t& Rows, int64_t W, int64_t H) {
  if (int64_t{Cols} * Rows <= MaxMosaicBlocks) return;
  Cols = static_cast<int32_t>(std::min<int64_t>(Cols, std::max<int64_t>(W / MosaicCappedBlockSide, 1)));
  Rows = static_cast<int32_t>(std::min<int64_t>(Rows, std::max<int64_t>(H / MosaicCappedBlockSide, 1)));
  const int64_t Blocks = int64_t{Cols} * Rows;
  if (Blocks <= MaxMosaicBlocks) return;
  const double F = std::sqrt(static_cast<double>(MaxMosaicBlocks) / static_cast<double>(Blocks));
  Cols = std::max(1, static_cast<int32_t>(Cols * F));
  Rows = std::max(1, static_cast<int32_t>(Rows * F));
  Cols = std::min<int32_t>(Cols, static_cast<int32_t>(MaxMosaicBlocks / Rows));
}
}  // namespace randomfilter_impl
}  // namespace

TRandomFilter::TRandomFilter(int32_t ACols, int32_t ARows, int32_t ASeed)
    : Cols(ACols), Rows(ARows), Seed(ASeed), FAskedCols(ACols), FAskedRows(ARows) {}

void TRandomFilter::Init(const TRect& ARect, float ADuration, float AEdgeWidth) {
  TDrawFilter::Init(ARect, ADuration, AEdgeWidth);
  // A damaged show may ask for any count: more blocks than pixels only cost memory.
  Cols = randomfilter_impl::LimitCount(FAskedCols, static_cast<int64_t>(Rect.Right) - Rect.Left);
  Rows = randomfilter_impl::LimitCount(FAskedRows, static_cast<int64_t>(Rect.Bottom) - Rect.Top);
  // Every block is drawn each frame: millions of them would stall the frame.
  if (Cols > 0 && Rows > 0)
    randomfilter_impl::CapMosaicGrid(Cols, Rows, static_cast<int64_t>(Rect.Right) - Rect.Left,
                                     static_cast<int64_t>(Rect.Bottom) - Rect.Top);
  if (Cols != FAskedCols || Rows != FAskedRows)
    GetLog()->Log(u"Mosaic transition: block grid of " + IntToStr(FAskedCols) + u" x " + IntToStr(FAskedRows) +
                  u" limited to " + IntToStr(Cols) + u" x " + IntToStr(Rows) + u" for the area");
  const float Limit = static_cast<float>(TruncToInt32(Spread * 100.0f));
  Values.assign(Cols, std::vector<int32_t>(Rows, 0));
  SetGlobalSeed(Seed);
  for (int32_t IY = 0; IY < Rows; ++IY)
    for (int32_t IX = 0; IX < Cols; ++IX) Values[IX][IY] = TruncToInt32(NextGlobalFloat() * Limit);
}

void TRandomFilter::Draw(TEffController* Controller) {
  if (!Controller) return;
  const int32_t Threshold =
      TruncToInt32(static_cast<float>(static_cast<double>(Spread * 100.0f + 256.0f) * Progress() - 256.0));
  TMultiTile* Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  if (Cols > 0 && Rows > 0 && static_cast<int32_t>(Values.size()) == Cols) {
    const float CellW = static_cast<float>(static_cast<double>(static_cast<int64_t>(OutRect.Right) - OutRect.Left) / Cols);
    const float CellH = static_cast<float>(static_cast<double>(static_cast<int64_t>(OutRect.Bottom) - OutRect.Top) / Rows);
    const float Left = static_cast<float>(OutRect.Left), Top = static_cast<float>(OutRect.Top);
    for (int32_t IY = 0; IY < Rows; ++IY) {
      for (int32_t IX = 0; IX < Cols; ++IX) {
        const int64_t D = static_cast<int64_t>(Values[IX][IY]) - Threshold;
        if (D >= 255) continue;
        const float A = D < 0 ? 255.0f : static_cast<float>(255 - D);
        const float X1 = IX * CellW + Left, Y1 = IY * CellH + Top;
        const float X2 = (IX + 1) * CellW + Left, Y2 = (IY + 1) * CellH + Top;
        const std::array<TPointInfo, 3> First{PointInfo(X1, Y1, A), PointInfo(X2, Y1, A), PointInfo(X1, Y2, A)};
        const std::array<TPointInfo, 3> Second{PointInfo(X2, Y1, A), PointInfo(X2, Y2, A), PointInfo(X1, Y2, A)};
        Tile->AddTriangle(First);
        Tile->AddTriangle(Second);
      }
    }
  }
  Tile->EndDraw();
}
