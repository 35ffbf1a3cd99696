#pragma once
// TColorGradeWrapper: the colour-grade lookup texture of one key frame of an object, made
// again when the key frame's colour-filter chain changes.
#include <cstdint>

#include "foundation/ByteString.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "objects/ColorGradeTexture.h"
#include "show/ObjectFilter.h"

class T3DScreen;
class TSysBitmap;

// Keeps the lookup texture of one key frame's filter chain.
class TColorGradeWrapper : public TRefObject {
 public:
  // Dirty, then SetFilters(Filters).
  explicit TColorGradeWrapper(TObjectFilter* Filters);
  // Releases the texture and the chain.
  void Dispose() override;

  // Holds Filters (nil allowed); dirty when the chain or its revision key changed.
  void SetFilters(TObjectFilter* Filters);
  // The texture for Screen at Level (3: the volume table, else the grey ramp), made again
  // when missing, of the other kind or of another screen; a dirty one gets ProfileLookup
  // (when given) as its source and the chain. Nil while the screen is not ready.
  TCustomColorGradeTexture* GetTexture(T3DScreen* Screen, int32_t Level, TSysBitmap* ProfileLookup);

  TRef<TCustomColorGradeTexture> Texture;
  // The chain's revision key.
  TByteString FilterKey;
  TRef<TObjectFilter> Filters;
  bool Dirty = true;
};
