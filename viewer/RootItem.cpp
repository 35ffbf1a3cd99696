#include "viewer/RootItem.h"

#include "objects/DrawContainer.h"
#include "scene/Drawer3D.h"
#include "show/VykFilter.h"

TRootItem::TRootItem(bool ADrawBars) : DrawBars(ADrawBars) {}

void TRootItem::Dispose() {
  Items.clear();
  PrevItems.clear();
  Transition = nullptr;
  TDrawItem::Dispose();
}

bool TRootItem::Prepare(TDrawContainer* const*, int32_t, int32_t, TDrawItem*) { return false; }

void TRootItem::SetItem(int32_t, TDrawItem*) {}

void TRootItem::SetTransition(TVykFilter*) {}

bool TRootItem::IsChanged() { return TDrawItem::IsChanged(); }

void TRootItem::AfterDraw() {}

void TRootItem::Draw(T3DDrawer* Drawer) { DrawContent(Drawer); }

void TRootItem::DrawContent(T3DDrawer*) {}

T3DViewInfo TRootItem::ItemView(TDrawItem*) const { return View; }
