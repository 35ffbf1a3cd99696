#pragma once
// The opaque white texture through which antialiased and graded boxes are drawn: the corner
// colours tint it, and the antialiased quad fades its outer ring.
#include "device3d/CustomTexture.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class T3DScreen;

// 256 x 256 opaque white, "A8R8G8B8".
class TBoxAntiTexture : public TCustomTexture {
 public:
  explicit TBoxAntiTexture(T3DScreen* Screen) : TCustomTexture(Screen) {}
  void FillLevel(TBitmap& Bitmap) override;
};

// Owns the white texture; its device texture is made at construction.
class TBoxAntialiaser : public TRefObject {
 public:
  static constexpr int32_t Side = 256;
  explicit TBoxAntialiaser(T3DScreen* Screen);
  void Dispose() override;

  TRef<TBoxAntiTexture> Texture;
};
