#pragma once
// Viewports (mask groups): TVykViewPort shows one subtree, its TVykMaskContent child, through
// the shape of another, its TVykMaskStencil child, with the drawer's masked drawing. Colours
// inside a stencil are never converted into the output profile: a stencil is a mask, not a
// picture.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "objects/VykObject.h"

class TVykMaskStencil;
class TVykMaskContent;

// The root of a mask group: draws its content through its stencil, never its children
// through the ordinary path.
class TVykViewPort : public TVykObject {
 public:
  // With the last stencil and the last content among the children, DrawContent and the commit
  // (only the commit when not shown); without either nothing, not even the commit.
  void Draw(T3DDrawer* Drawer) override;
  // Size (1, 1).
  void SetDefaults(bool Flag) override;
  // The masked drawing of the stencil and the content, displaced by (D, D) with D = slide
  // height x DispStrength x 0.001.
  void DrawContent(T3DDrawer* Drawer) override;
  // "MaskMode", "DispStrength", "Size" (in design pixels), then the keys every kind shares;
  // one of the design screen's size fills the slide (FillSlideWhenDesignSized).
  void LoadProps(TVykObjectProps* Node) override;

  // Fields, in the order of the object record.
  int32_t MaskMode = 0;
  double DispStrength = 100;
  // The host's shared viewport resource while the content has no children; else nil.
  TRef<TRefObject> Shared;
  // The last stencil and content children found by Draw (plain links).
  TVykMaskStencil* Stencil = nullptr;
  TVykMaskContent* Content = nullptr;
};

// The shape of a mask group: its operations run under the sRGB output profile.
class TVykMaskStencil : public TVykObject {
 public:
  // Asked from the parent once and kept.
  TVykSlideHost* GetHost() override;
  // The keys every kind shares under sRGB; then the parent's Size and "TranspForClick"
  // (default true).
  void LoadProps(TVykObjectProps* Node) override;
  // Under sRGB too: the children read their colours as they are made.
  void CreateChildren() override;
  void Draw(T3DDrawer* Drawer) override;
  void UpdateLayout(bool Recursive) override;
  void Preload(T3DDrawer* Drawer) override;

  TVykSlideHost* CachedHost = nullptr;
  bool HostCached = false;
};

// The content of a mask group.
class TVykMaskContent : public TVykObject {
 public:
  // The keys every kind shares; then the parent's Size and "TranspForClick" (default true).
  void LoadProps(TVykObjectProps* Node) override;
};

// Kinds 9, 10 and 11 make the three classes; every other kind goes to the factory found at
// installation.
TRef<TVykObject> CreateViewPortObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props);
// Puts CreateViewPortObject in front of ObjectFactoryHook, keeping the hook it finds; only the
// first call does anything.
void InstallViewPortFactory();
