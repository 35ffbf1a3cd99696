#include "viewer/RootItem.h"

#include "objects/DrawContainer.h"
#include "objects/VykObject.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/transitions/DrawFilter.h"
#include "show/VykFilter.h"

namespace {

// The entry's time on the show timeline; an entry without a timing stands at 0.
double RootEntryTime(const TDrawContainer* Entry, double Offset) {
  return (Entry->Timing ? Entry->Timing->GetTime() : 0.0) + Offset;
}

// The last moment the entry is seen: its end plus the transition into the next slide.
double RootEntryVisibleEnd(const TDrawContainer* Entry) { return Entry->End + Entry->NextTransition; }

// The entry's transition into its slide has an effect to draw.
bool RootEntryHasFilter(const TDrawContainer* Entry) { return Entry->Filter && Entry->Filter->Effect; }

}  // namespace

TRootItem::TRootItem(bool ADrawBars) : DrawBars(ADrawBars) {}

void TRootItem::Dispose() {
  Items.clear();
  PrevItems.clear();
  Transition = nullptr;
  TDrawItem::Dispose();
}

bool TRootItem::Prepare(TDrawContainer* const* Slides, int32_t, int32_t Count, TDrawItem* Overlay) {
  PrevItems = std::move(Items);
  Items.clear();
  Transition = nullptr;
  HasTransition = false;
  Changed = false;
  ChildChanged = false;
  if (!Slides || Count <= 0) {
    SetTransition(nullptr);
    return false;
  }
  // The newest entry that has started (a missing entry never has).
  int32_t Last = Count - 1;
  while (Last >= 0 && !(Slides[Last] && RootEntryTime(Slides[Last], TimeOffset) >= Slides[Last]->Begin)) --Last;
  if (Last < 0) return false;
  // The slide before it stays while the newest one comes in through its transition. The
  // transition's last moment is the incoming slide's: a filter draws it alone there, and
  // without one the outgoing slide goes at that moment too (a paused "next slide" lands on it).
  int32_t First = Last;
  if (Last > 0 && Slides[Last]->OwnTransition > 0 && Slides[Last - 1]) {
    const TDrawContainer* P = Slides[Last - 1];
    const double T = RootEntryTime(P, TimeOffset);
    const double End = RootEntryVisibleEnd(P);
    const bool Stays = RootEntryHasFilter(Slides[Last]) ? T <= End : T < End;
    if (P->Begin <= T && Stays) First = Last - 1;
  }
  for (int32_t I = First; I <= Last; ++I) {
    double T = RootEntryTime(Slides[I], TimeOffset);
    // The newest slide holds its last visible moment.
    if (I == Last && RootEntryVisibleEnd(Slides[I]) < T) T = RootEntryVisibleEnd(Slides[I]);
    Slides[I]->SetTime(T);
    SlideTime = T;
  }
  TDrawContainer* Newest = Slides[Last];
  if (Last > First && RootEntryHasFilter(Newest)) {
    SetItem(0, Slides[First]->Slide.Get());
    SetItem(1, Newest->Slide.Get());
    SetItem(2, Overlay);
    SetTransition(Newest->Filter.Get());
    HasTransition = true;
  } else {
    // Without an effect to draw the outgoing slide stays until its visible end.
    SetItem(0, Slides[First]->Slide.Get());
    SetItem(1, Overlay);
    SetTransition(nullptr);
  }
  return true;
}

void TRootItem::SetItem(int32_t Index, TDrawItem* Item) {
  if (Index < 0) return;
  const auto I = static_cast<size_t>(Index);
  TDrawItem* Previous = I < PrevItems.size() ? PrevItems[I].Get() : nullptr;
  if (Item != Previous) Changed = true;
  if (Items.size() <= I) Items.resize(I + 1);
  Items[I] = ShareRef(Item);
}

void TRootItem::SetTransition(TVykFilter* Effect) {
  const double Time = Effect ? Effect->Time : 0.0;
  if (Time != TransitionTime) Changed = true;
  Transition = ShareRef(Effect);
  TransitionTime = Time;
}

bool TRootItem::IsChanged() {
  if (Changed || ChildChanged) return true;
  for (const TRef<TDrawItem>& Item : Items)
    if (Item && Item->IsChanged()) return true;
  return false;
}

void TRootItem::AfterDraw() {
  for (const TRef<TDrawItem>& Item : Items)
    if (Item) Item->AfterDraw();
  if (Transition)
    if (auto* F = dynamic_cast<TDrawFilter*>(Transition->Filter.Get())) F->AfterDraw();
}

void TRootItem::Draw(T3DDrawer* Drawer) { DrawContent(Drawer); }

T3DViewInfo TRootItem::ItemView(TDrawItem* Item) const {
  T3DViewInfo V = View;
  if (auto* Object = dynamic_cast<TVykObject*>(Item)) {
    // The object's own size, centred in the view rectangle.
    const TFloatPoint Size = Object->GetSize();
    const TRect& Vp = View.Viewport;
    V.Size = Size;
    V.Origin = {static_cast<float>(Vp.Left + ((Vp.Right - Vp.Left) - Size.X) * 0.5),
                static_cast<float>(Vp.Top + ((Vp.Bottom - Vp.Top) - Size.Y) * 0.5)};
  }
  return V;
}

void TRootItem::DrawContent(T3DDrawer* Drawer) {
  if (!Drawer || Items.empty()) return;
  // The sharpening pass needs the GL engine's offscreen targets.
  bool Sharpen = UnsharpAmount > 0 && Drawer->GetApiKind() == 2;
  if (Sharpen) {
    Drawer->BeginSharpen();
    // Without a target to draw into the slides are drawn as they are, in place.
    Sharpen = Drawer->SharpenTarget != nullptr;
  }
  // A pass left open by an item that throws is closed before the exception goes on.
  struct TSharpenGuard {
    T3DDrawer* Drawer;
    bool Open;
    ~TSharpenGuard() {
      if (Open) Drawer->AbandonSharpen();
    }
  } Guard{Drawer, Sharpen};
  auto ViewFor = [&](TDrawItem* Item) {
    const T3DViewInfo V = ItemView(Item);
    return Sharpen ? LocalViewInfo(V) : V;
  };
  const size_t LastIndex = Items.size() - 1;
  size_t Next = 0;
  if (Transition && Items.size() >= 2) {
    TDrawItem* Incoming = Items[1].Get();
    const T3DViewInfo InV = ItemView(Incoming);
    Drawer->DrawTransition(Items[0].Get(), Incoming, Transition.Get(), ViewFor(Items[0].Get()), InV.Size);
    Next = 2;
  }
  for (; Next < LastIndex; ++Next)
    if (TDrawItem* Item = Items[Next].Get()) Drawer->DrawItem(Item, ViewFor(Item));
  if (Sharpen) {
    Guard.Open = false;
    Drawer->EndSharpen(UnsharpAmount);
  }
  if (TDrawItem* Overlay = Items[LastIndex].Get()) {
    Drawer->DrawItem(Overlay, ItemView(Overlay));
  } else if (DrawBars) {
    FillMargins(Drawer);
  }
}

void TRootItem::FillMargins(T3DDrawer* Drawer) const {
  Drawer->FillOutsideView(TFColor{HiderColor[2], HiderColor[1], HiderColor[0]});
}
