#include "objects/VykViewPort.h"

#include <cmath>
#include <limits>

#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "imaging/ColorProfile.h"
#include "imaging/Image.h"
#include "objects/OutputProfileOverride.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/Drawer3D.h"

namespace {

// The factory that was installed before the viewport kinds.
TObjectFactoryFunc ViewPortNextFactory = nullptr;

// Size = the parent's Size and "TranspForClick" true unless the node says otherwise.
void FitMaskPart(TVykObject& Object, TVykObjectProps* Node) {
  if (Object.Parent) Object.SetSize(Object.Parent->Size);
  Object.TranspForClick = TIniItem::GetBool(Node->FindItem(u"TranspForClick"), true);
}

// Runs Action with the stencil's host converting into sRGB on this thread.
template <class TAction>
void UnderSRGB(TVykMaskStencil& Stencil, TAction Action) {
  TOutputProfileOverride Override(Stencil.GetHost(), ColorProfileSRGB);
  Action();
}

}  // namespace

// ---- TVykViewPort

void TVykViewPort::SetDefaults(bool Flag) {
  TVykObject::SetDefaults(Flag);
  SetSize({1, 1});
}

void TVykViewPort::LoadProps(TVykObjectProps* Node) {
  if (!Node) return;
  MaskMode = TIniItem::GetInt(Node->FindItem(u"MaskMode"), 0);
  // The displacement is drawn as a single: a value that is no finite number there is the default.
  const double Strength = TIniItem::GetFloat(Node->FindItem(u"DispStrength"), 100);
  DispStrength = std::isfinite(Strength) && std::fabs(Strength) <= std::numeric_limits<float>::max() ? Strength : 100;
  TCommaList SizeList;
  TIniItem::GetList(Node->FindItem(u"Size"), SizeList);
  // Like a box: in design pixels, scaled to the slide by the layout.
  SetSize({static_cast<float>(SizeList.GetInt(0, 0)), static_cast<float>(SizeList.GetInt(1, 0))});
  TVykObject::LoadProps(Node);
  FillSlideWhenDesignSized();
}

void TVykViewPort::Draw(T3DDrawer* Drawer) {
  Stencil = nullptr;
  Content = nullptr;
  for (int32_t I = 0; I < ChildCount(); ++I) {
    TVykObject* Child = GetChild(I);
    if (auto* S = dynamic_cast<TVykMaskStencil*>(Child)) Stencil = S;
    else if (auto* C = dynamic_cast<TVykMaskContent*>(Child)) Content = C;
  }
  if (!Stencil || !Content) return;
  TVykSlideHost* Host = GetHost();
  Shared = Content->ChildCount() == 0 && Host ? Host->ViewportShared : nullptr;
  if (Active && IsVisibleSide() && !Hidden) {
    DrawContent(Drawer);
    CommitState(false);
  } else {
    CommitState(true);
  }
}

void TVykViewPort::DrawContent(T3DDrawer* Drawer) {
  if (!Drawer || !Stencil || !Content) return;
  const auto D = static_cast<float>(GetSlide()->Size.Y * DispStrength * 0.001);
  Drawer->DrawMasked(Stencil, Content, dynamic_cast<TImage*>(Shared.Get()), GetOpacity(), MaskMode, {D, D});
}

// ---- TVykMaskStencil

TVykSlideHost* TVykMaskStencil::GetHost() {
  if (!HostCached) {
    CachedHost = Parent ? Parent->GetHost() : nullptr;
    HostCached = Parent != nullptr;
  }
  return CachedHost;
}

void TVykMaskStencil::LoadProps(TVykObjectProps* Node) {
  if (!Node) return;
  UnderSRGB(*this, [&] { TVykObject::LoadProps(Node); });
  FitMaskPart(*this, Node);
}

void TVykMaskStencil::CreateChildren() {
  UnderSRGB(*this, [&] { TVykObject::CreateChildren(); });
}

void TVykMaskStencil::Draw(T3DDrawer* Drawer) {
  UnderSRGB(*this, [&] { TVykObject::Draw(Drawer); });
}

void TVykMaskStencil::UpdateLayout(bool Recursive) {
  UnderSRGB(*this, [&] { TVykObject::UpdateLayout(Recursive); });
}

void TVykMaskStencil::Preload(T3DDrawer* Drawer) {
  UnderSRGB(*this, [&] { TVykObject::Preload(Drawer); });
}

// ---- TVykMaskContent

void TVykMaskContent::LoadProps(TVykObjectProps* Node) {
  if (!Node) return;
  TVykObject::LoadProps(Node);
  FitMaskPart(*this, Node);
}

// ---- The factory

TRef<TVykObject> CreateViewPortObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  switch (Kind) {
    case pot_MaskRoot:
      return TVykObject::Create<TVykViewPort>(Parent, Props);
    case pot_MaskStencil:
      return TVykObject::Create<TVykMaskStencil>(Parent, Props);
    case pot_MaskContent:
      return TVykObject::Create<TVykMaskContent>(Parent, Props);
    default:
      return ViewPortNextFactory ? ViewPortNextFactory(Kind, Parent, Props) : nullptr;
  }
}

void InstallViewPortFactory() {
  // Once: starting again leaves a chain built since as it is.
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  ViewPortNextFactory = ObjectFactoryHook;
  ObjectFactoryHook = &CreateViewPortObject;
}
