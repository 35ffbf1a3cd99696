#pragma once
// The glyph images of a split text render: one item per glyph that has pixels, in the order
// the glyphs were drawn, with where it sits in the whole text and which line, word and glyph
// it was.
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"

// One glyph of a split render: its bitmap, the image over it and its place in the text.
class TTxtBmpItem : public TRefObject {
 public:
  void Dispose() override;

  TRef<TDirectBitmap> Bitmap;  // "A8R8G8B8"
  TRef<TImage> Image;          // over Bitmap; nil when the item has no bitmap
  TPoint Pos{};                // the bitmap's top-left corner in the pixels of the whole text
  TFloatPoint CellTopLeft{};   // the glyph cell's corners, transformed as the glyph was
  TFloatPoint CellBottomRight{};
  int32_t Line = 0;
  int32_t Word = 0;  // running word number over the whole text
  int32_t Glyph = 0;  // index in the line
};

// Items is the capacity; the first Count are in use.
struct TTxtBmpList {
  std::vector<TRef<TTxtBmpItem>> Items;
  int32_t Count = 0;
};

// Appends Item (one more reference) and answers its index. The capacity becomes 16 when
// empty and doubles when full.
int32_t TxtBmpListAdd(TTxtBmpList& List, TTxtBmpItem* Item);
// Nil outside 0..Count-1.
TTxtBmpItem* TxtBmpListItem(const TTxtBmpList& List, int32_t Index);
inline int32_t TxtBmpListCount(const TTxtBmpList& List) { return List.Count; }
// Releases every item and empties the list.
void TxtBmpListClear(TTxtBmpList& List);
