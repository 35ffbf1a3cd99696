#include "scene/RenderTargetPool.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/BitUtils.h"

TRenderTargetTexture::TRenderTargetTexture(T3DScreen* Screen, const TPoint& Size, bool Premultiplied,
                                           bool HighPrecision, bool UseKind3)
    : TCustomTexture(Screen), HighPrecision(HighPrecision), UseKind3(UseKind3) {
  SetSize(Size);
  SetFormat(HighPrecision ? tkTarget64 : !Premultiplied ? tkTarget1 : UseKind3 ? tkTarget3 : tkTarget2);
  SetPremultiplied(Premultiplied);
  // Render targets are drawn into, never uploaded.
  Uploaded = true;
}

void TRenderTargetTexture::Dispose() {
  // An object cannot come back from its teardown: a new target takes over the device texture
  // and goes onto the pool's free stack in this one's place.
  // A target of a size or flag the pool no longer keeps simply goes (a teardown must not fail
  // the size check of Release).
  TRef<TRenderTargetManager> Pool = std::move(Owner);
  if (Pool && Screen && Width == Pool->Size.X && Height == Pool->Size.Y && Premultiplied == Pool->Premultiplied) {
    TRef<TRenderTargetTexture> Heir(
        new TRenderTargetTexture(Screen, {Width, Height}, Premultiplied, HighPrecision, UseKind3));
    Heir->AdoptTexture(*this);
    Heir->Uploaded = true;
    Pool->Release(std::move(Heir));
  }
  TCustomTexture::Dispose();
}

TRenderTargetManager::TRenderTargetManager(bool Premultiplied, bool HighPrecision, bool UseKind3)
    : Premultiplied(Premultiplied), HighPrecision(HighPrecision), UseKind3(UseKind3) {}

void TRenderTargetManager::SetSize(const TPoint& Value) {
  const TPoint Rounded{static_cast<int32_t>(NextPow2(static_cast<uint32_t>(Value.X))),
                       static_cast<int32_t>(NextPow2(static_cast<uint32_t>(Value.Y)))};
  if (Rounded.X != Size.X || Rounded.Y != Size.Y) Targets.clear();
  Size = Rounded;
}

TRef<TRenderTargetTexture> TRenderTargetManager::Acquire(T3DScreen* Screen) {
  TRef<TRenderTargetTexture> T;
  if (!Targets.empty()) {
    T = std::move(Targets.back());
    Targets.pop_back();
  } else {
    T = TRef<TRenderTargetTexture>(new TRenderTargetTexture(Screen, Size, Premultiplied, HighPrecision, UseKind3));
  }
  T->Owner = ShareRef(this);
  T->GetTexture();
  return T;
}

void TRenderTargetManager::Release(TRef<TRenderTargetTexture> Target) {
  if (!Target) return;
  VYK_ASSERT(Target->Width == Size.X && Target->Height == Size.Y, "");
  VYK_ASSERT(Target->Premultiplied == Premultiplied, "");
  Target->Owner = nullptr;
  Targets.push_back(std::move(Target));
}

void TRenderTargetManager::Dispose() {
  Targets.clear();
  TRefObject::Dispose();
}
