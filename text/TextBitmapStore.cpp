#include "text/TextBitmapStore.h"

#include <algorithm>
#include <utility>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/SysBitmap.h"
#include "text/RectList.h"
#include "text/TextProducer.h"

namespace {

// Text objects are drawn in opaque white over a transparent background; the scene colours them.
constexpr uint32_t TextBitmapColor = 0xFFFFFFFF;
constexpr uint8_t TextBitmapUnderline = 4;
constexpr uint8_t TextBitmapStrikeOut = 8;
// The level bitmap of a split render: the glyph images carry the text.
constexpr int32_t TextBitmapSplitSide = 8;

}  // namespace

TTextBitmapStore::TTextBitmapStore(const std::u16string& Name, TPoint Size, TPixelFormat* PixelFormat,
                                   TProgressEvent OnProgress, TRef<TVectorText> VectorText,
                                   const TTextParams& Params, bool SplitGlyphs)
    : TSysBitmapStore(Name, Size, PixelFormat, TLevelHookFactory()) {
  SetOnProgress(std::move(OnProgress));
  Store.Text = Name;
  Store.VectorText = std::move(VectorText);
  Store.Params = Params;
  Store.SplitGlyphs = SplitGlyphs;
  Store.PixelSize = Size;
}

void TTextBitmapStore::Dispose() {
  TxtBmpListClear(Glyphs);
  GlyphImages.clear();
  VectorTextStoreClear(Store);
  TSysBitmapStore::Dispose();
}

void TTextBitmapStore::LoadLevel(TMipLevel& Result, int32_t Level) {
  Result = {nullptr, false, Level};
  if (Level != 0) return;
  const TTextParams& P = Store.Params;
  TRef<TTextProducer> Producer = NewTextProducer();
  TRef<TBitmap> Bitmap;
  if (!Store.VectorText) {
    // Nothing to draw (no outlines could be had): a transparent image of the store's size.
    Bitmap = CreateSysBitmap(std::max(FParams.Size.X, 1), std::max(FParams.Size.Y, 1), PixelFormatA8R8G8B8);
  } else {
    Producer->SetVectorText(Store.VectorText.Get(), false);
    Producer->Alignment = P.Alignment;
    Producer->LineSpacing = static_cast<float>(P.LineSpacing);
    const uint32_t BackColor = MakeARGB(255, 255, 255, 0);
    const bool Underline = (P.Style & TextBitmapUnderline) != 0;
    const bool StrikeOut = (P.Style & TextBitmapStrikeOut) != 0;
    try {
      if (Store.SplitGlyphs) {
        // The glyph images move one by one, so a line under them would not follow: the split
        // draws neither underline nor strike-out.
        TxtBmpListClear(Glyphs);
        GlyphImages.clear();
        Producer->CreateGlyphBitmaps(TextBitmapColor, BackColor, P.Scale, Underline, StrikeOut, P.Offset, Glyphs);
        GlyphImages.reserve(static_cast<size_t>(TxtBmpListCount(Glyphs)));
        for (int32_t I = 0; I < TxtBmpListCount(Glyphs); ++I) {
          TTxtBmpItem* Item = TxtBmpListItem(Glyphs, I);
          GlyphImages.push_back(Item && Item->Image ? Item->Image->Clone() : nullptr);
        }
        Bitmap = CreateSysBitmap(TextBitmapSplitSide, TextBitmapSplitSide, PixelFormatA8R8G8B8);
      } else {
        TRef<TImage> Image = Producer->CreateBitmapEx(TextBitmapColor, BackColor, P.Scale, Underline, StrikeOut,
                                                      P.Offset, u"txtbitmapstore");
        Bitmap = Image->GetBitmap()->Clone();
      }
    } catch (const EBitmapAllocError&) {
      // Refused (the text layer logged why): nothing to draw, nothing to hit.
      TxtBmpListClear(Glyphs);
      GlyphImages.clear();
      RectListClear(Producer->LineRects);
      Bitmap = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
    }
  }
  AddTag(MakeRef<TRectListWrapper>(Producer->LineRects).Detach());
  Producer->SetVectorText(nullptr, false);
  Result = {std::move(Bitmap), true, 0};
}
