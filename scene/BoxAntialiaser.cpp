/*
 * Sets all four bytes of each pixel to 0xFF, row by row, and requests the device texture at
 * construction, once its size is known.
 */
#include "scene/BoxAntialiaser.h"

#include <cstring>

#include "imaging/SysBitmap.h"

void TBoxAntiTexture::FillLevel(TBitmap& Bitmap) {
  auto& B = static_cast<TSysBitmap&>(Bitmap);
  for (int32_t Y = 0; Y < B.Size().Y; ++Y) std::memset(B.ScanLine(Y), 0xFF, static_cast<std::size_t>(B.Size().X) * 4);
}

TBoxAntialiaser::TBoxAntialiaser(T3DScreen* Screen) : Texture(new TBoxAntiTexture(Screen)) {
  Texture->SetSize({Side, Side});
  Texture->GetTexture();
}

void TBoxAntialiaser::Dispose() {
  Texture = nullptr;
  TRefObject::Dispose();
}
