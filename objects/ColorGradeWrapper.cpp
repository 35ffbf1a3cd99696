/*
 * Caches one lookup texture and refills it lazily: SetFilters only marks it dirty, and GetTexture
 * does the work on the next request.
 */
#include "objects/ColorGradeWrapper.h"

#include "device3d/Screen3D.h"
#include "imaging/SysBitmap.h"
#include "show/FilterChain.h"

TColorGradeWrapper::TColorGradeWrapper(TObjectFilter* AFilters) {
  Dirty = true;
  SetFilters(AFilters);
}

void TColorGradeWrapper::Dispose() {
  Texture = nullptr;
  Filters = nullptr;
  TRefObject::Dispose();
}

void TColorGradeWrapper::SetFilters(TObjectFilter* AFilters) {
  TByteString Key = FilterChainRevisionKey(AFilters);
  // The same chain object under a changed key still counts as new; only an equal pointer with an
  // equal key leaves the texture alone.
  if (AFilters != Filters.Get()) {
    Filters = ShareRef(AFilters);
  } else if (Key.View() == FilterKey.View()) {
    return;
  }
  FilterKey = std::move(Key);
  Dirty = true;
}

TCustomColorGradeTexture* TColorGradeWrapper::GetTexture(T3DScreen* Screen, int32_t Level, TSysBitmap* ProfileLookup) {
  if (!Screen) return nullptr;
  const int32_t Kind = Level == 3 ? 1 : 0;
  if (!Texture || Texture->Kind != Kind || Texture->Screen != Screen) {
    Texture = MakeRef<TCustomColorGradeTexture>(Screen, Kind);
    Dirty = true;
  }
  if (Dirty) {
    // The source goes first because SetFilters fills the texture from it at once.
    if (ProfileLookup) Texture->SetSource(ShareRef(ProfileLookup));
    Texture->SetFilters(Filters.Get());
    Dirty = false;
  }
  return Texture.Get();
}
