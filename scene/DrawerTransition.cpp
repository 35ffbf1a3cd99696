// Drawing one frame of a slide transition: the filter cached in the slide's transition holder,
// the two slides rendered into the effecter's targets, and the order the filters draw them in.
#include <functional>

#include "appframe/DrawRect.h"
#include "foundation/Rect.h"
#include "foundation/ScopeGuard.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Effecter3D.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/VykFilter.h"

namespace {

// Runs its action when it goes out of scope, on every path.
struct TTransitionCleanup : TScopeGuard<std::function<void()>> {
  explicit TTransitionCleanup(std::function<void()> Action)
      : TScopeGuard(std::move(Action), "T3DDrawer.DrawTransition cleanup") {}
};

}  // namespace

void T3DDrawer::DrawTransition(TDrawItem* Outgoing, TDrawItem* Incoming, TVykFilter* Holder, const T3DViewInfo& AView,
                               const TFloatPoint& IncomingSize) {
  // The incoming slide centred in the same viewport.
  T3DViewInfo NewView = AView;
  NewView.Size = IncomingSize;
  const TRect& Vp = AView.Viewport;
  NewView.Origin = {static_cast<float>(Vp.Left + ((Vp.Right - Vp.Left) - IncomingSize.X) * 0.5),
                    static_cast<float>(Vp.Top + ((Vp.Bottom - Vp.Top) - IncomingSize.Y) * 0.5)};
  auto Draw = [this](TDrawItem* Item, const T3DViewInfo& V) {
    if (Item) DrawItem(Item, V);
  };
  if (!Holder) {
    Draw(Outgoing, AView);
    return;
  }
  const TRect R{RoundToInt32(AView.Area.Left), RoundToInt32(AView.Area.Top), RoundToInt32(AView.Area.Right),
                RoundToInt32(AView.Area.Bottom)};
  const int32_t RW = R.Right - R.Left, RH = R.Bottom - R.Top;
  // A show's rectangle of no pixels (a design far narrower or flatter than the window) shows
  // no transition, and neither a filter nor the effecter's targets can be made for it: the
  // incoming slide alone.
  if (RW <= 0 || RH <= 0) {
    Draw(Incoming, NewView);
    return;
  }

  // The cached filter, made again when the area changed (an effect slide's never is).
  TRef<TDrawFilter> F = ShareRef(dynamic_cast<TDrawFilter*>(Holder->Filter.Get()));
  const bool Reuse = F && (dynamic_cast<TSlideEffFilter*>(F.Get()) || DrawSameArea(F->OutRect, R));
  if (!Reuse) {
    Holder->Filter = nullptr;
    F = CreateTransitionFilter(R, Holder->Effect.Get(), Holder->Duration, Holder->Smoothness, Incoming);
    if (F) F->OutRect = R;
    Holder->Filter = F;
  }
  if (F) F->SetTime(static_cast<float>(Holder->Time));
  // No transition, or it is over (or not begun): the incoming slide alone.
  if (!F || Holder->Time < 0 || !(Holder->Time < F->Duration)) {
    Draw(Incoming, NewView);
    return;
  }
  const double Progress = F->Progress();
  // The effecter draws the transition over the show's rectangle, and its targets hold the
  // slides whole, also where they reach past the screen.
  SetEffectArea(R);

  if (auto* SF = dynamic_cast<TSlideEffFilter*>(F.Get())) {
    // The two slides are captured into the effecter's pair of targets, then the effect slide
    // draws them.
    auto SetCapture = [&](bool On) {
      const bool Layers = On && SF->CaptureFirstLayers;
      if (Outgoing) Outgoing->EffectCapture = Layers;
      if (Incoming) Incoming->EffectCapture = Layers;
      SlideCapture = On;
    };
    TTransitionCleanup Release([&] {
      PendingItem = nullptr;
      SetCapture(false);
      Effecter->ReleaseTargets();
    });
    SetCapture(true);
    Effecter->AcquireTargets(true);
    auto Capture = [&](TDrawItem* Item, const T3DViewInfo& V) {
      PendingItem = ShareRef(Item);
      PendingView = AreaViewInfo(V, R);
      PendingView.Area = {0, 0, static_cast<float>(RW), static_cast<float>(RH)};
      Effecter->RenderToTarget([this](const TRect&) { DrawPending(); });
      Effecter->ToggleTarget();
    };
    Capture(Outgoing, AView);
    Capture(Incoming, NewView);
    PendingItem = nullptr;
    SetCapture(false);
    SF->SetProgress(static_cast<float>(Progress));
    // Armed before the slides are handed over: what SetSlides and the binding take is given
    // back even when one of them fails.
    TTransitionCleanup Unbind([SF] { SF->UnbindSlideBuffers(); });
    SF->SetSlides(Outgoing, Incoming);
    SF->BindSlideBuffers(Effecter.Get());
    // An empty area keeps the previous scale instead of an infinite one.
    if (RW > 0) ContentScaleX = IncomingSize.X / RW;
    if (RH > 0) ContentScaleY = IncomingSize.Y / RH;
    Draw(SF->EffectSlide.Get(), NewView);
    return;
  }

  // Every other filter draws the image the effecter rendered through an effect item, one to
  // one over the show's rectangle and in perspective from its centre.
  TRef<TEffectItem> E = MakeRef<TEffectItem>();
  E->Filter = F;
  TTransitionCleanup Release([&] {
    E->Capture = nullptr;
    E = nullptr;
    Effecter->ReleaseTargets();
  });
  Effecter->AcquireTargets(false);
  auto Show = [&](TDrawItem* X, const T3DViewInfo& V) {
    E->Capture = DrawIn3D(X, F->ExtendEdges, V);
    DrawItem(E.Get(), RectView(V, R));
  };
  const bool Late = Progress >= 0.5;
  if (dynamic_cast<TOverturnEffect*>(F.Get())) {
    // The card shows the outgoing slide until half time, the incoming one after; the slide
    // not shown is prepared for its half.
    const double Half = F->Duration * 0.5;
    if (F->Reverse) {
      Late ? Show(Outgoing, AView) : Show(Incoming, NewView);
    } else if (!Late) {
      Show(Outgoing, AView);
      if (Incoming) Incoming->PrepareDraw(this, Half, Half);
    } else {
      Show(Incoming, NewView);
      if (Outgoing) Outgoing->PrepareDraw(this, Half, Half);
    }
  } else if (dynamic_cast<TTwoSlidesEffect*>(F.Get())) {
    // The slide in front is drawn second.
    const bool IncomingFirst = F->Reverse == Late;
    if (IncomingFirst) {
      Show(Incoming, NewView);
      Show(Outgoing, AView);
    } else {
      Show(Outgoing, AView);
      Show(Incoming, NewView);
    }
  } else if (auto* Push = dynamic_cast<TPushFilter*>(F.Get()); Push && !F->Reverse) {
    // The outgoing slide moves out through the mirrored filter, the incoming one follows.
    E->Capture = DrawIn3D(Outgoing, F->ExtendEdges, AView);
    SwapForPush(*Push);
    {
      TTransitionCleanup Unswap([Push] { SwapForPush(*Push); });
      DrawItem(E.Get(), RectView(AView, R));
    }
    Show(Incoming, NewView);
  } else if (!F->Reverse) {
    Draw(Outgoing, AView);
    Show(Incoming, NewView);
  } else {
    Draw(Incoming, NewView);
    Show(Outgoing, AView);
  }
}

TEffController* T3DDrawer::DrawIn3D(TDrawItem* Item, bool ExtendEdges, const T3DViewInfo& AView) {
  PendingItem = ShareRef(Item);
  PendingView = AreaViewInfo(AView, Effecter->Rect);
  TTransitionCleanup Clear([this] { PendingItem = nullptr; });
  return Effecter->RenderItem([this](const TRect&) { DrawPending(); }, ExtendEdges);
}

void T3DDrawer::DrawPending() {
  if (PendingItem) DrawItem(PendingItem.Get(), PendingView);
}
