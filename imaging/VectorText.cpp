/*
 * Defines the three text hooks, nil until installed, and the part of the producer that manages its
 * text's ownership.
 */
#include "imaging/VectorText.h"

#include "imaging/Image.h"

TCreateVectorTextProc CreateVectorText = nullptr;
TMeasureVectorTextProc MeasureVectorText = nullptr;
TCreateTextProducerProc CreateTextProducer = nullptr;

void TTextProducer::Dispose() {
  if (OwnsVectorText && VectorText) VectorText->Free();
  VectorText = nullptr;
  OwnsVectorText = false;
  Raster.Reset();
  TRefObject::Dispose();
}

void TTextProducer::SetVectorText(TVectorText* Text, bool Owns) {
  // The old text is freed last, once the fields hold the new one. A null Text is never marked as
  // owned.
  TVectorText* Owned = OwnsVectorText ? VectorText : nullptr;
  VectorText = Text;
  OwnsVectorText = Owns && Text;
  if (Owned) Owned->Free();
}

TRef<TImage> TTextProducer::CreateBitmap(uint32_t Color, uint32_t BackColor, double Scale) {
  return CreateBitmapEx(Color, BackColor, Scale, false, false, TFloatPoint{0, 0}, u"");
}
