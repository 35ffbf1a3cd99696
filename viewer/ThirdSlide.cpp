#include "viewer/ThirdSlide.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/StringList.h"
#include "foundation/Tick.h"
#include "imaging/ColorProfile.h"
#include "imaging/ImageLoaders.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/ObjectMouse.h"
#include "objects/ProfileLookup.h"
#include "objects/SlideProducer.h"
#include "objects/VykDialog.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "show/FileAccessor.h"
#include "viewer/Anchors.h"
#include "viewer/MouseMoveDetector.h"
#include "viewer/NavPanel.h"
#include "viewer/OverlayOptions.h"
#include "viewer/RootItem.h"

namespace {

// The 64-bit tick count: a fade that ended long ago stays over, however long the overlay has
// rested (a 32-bit count would bring it back once it wraps, after 49.7 days).
int64_t OverlayNow() { return TickCount64(); }

// How far (0..100) a fade from Start to End has come at Now.
double OverlayFadeProgress(int64_t Now, int64_t Start, int64_t End) {
  const double P = static_cast<double>(Now - Start) / static_cast<double>(End - Start) * 100;
  return std::clamp(P, 0.0, 100.0);
}

// Length of a dialog's fade in or out, in milliseconds.
constexpr int64_t DialogFadeLength = 200;

// The fade of an image entry's opacity; marks Changed when it moves by more than 0.001.
bool SetEntryOpacity(std::vector<TBmpData>& Images, int32_t Index, float Opacity) {
  if (Index < 0 || Index >= static_cast<int32_t>(Images.size())) return false;
  float& O = Images[Index].DrawParams.Opacity;
  if (std::fabs(O - Opacity) <= 0.001f) return false;
  O = Opacity;
  return true;
}

// The view record View drawing a 2D area of Size onto its area.
T3DViewInfo OverlayCentredView(const T3DViewInfo& View, const TFloatPoint& Size) {
  T3DViewInfo V = View;
  const TRect& Vp = View.Viewport;
  V.Size = Size;
  V.Origin = {static_cast<float>(Vp.Left + ((Vp.Right - Vp.Left) - static_cast<double>(Size.X)) * 0.5),
              static_cast<float>(Vp.Top + ((Vp.Bottom - Vp.Top) - static_cast<double>(Size.Y)) * 0.5)};
  return V;
}

// Holds the project lock, when there is one, for a scope.
class TOverlayLockHold {
 public:
  explicit TOverlayLockHold(TCriticalSection* Lock) : FLock(Lock) {
    if (FLock) FLock->Enter();
  }
  ~TOverlayLockHold() {
    if (FLock) FLock->Leave();
  }
  TOverlayLockHold(const TOverlayLockHold&) = delete;
  TOverlayLockHold& operator=(const TOverlayLockHold&) = delete;

 private:
  TCriticalSection* FLock;
};

// The view record View drawing its viewport's pixels one to one: the panel lays its pictures
// out in them, and hit-tests the pointer there.
T3DViewInfo OverlayPixelView(const T3DViewInfo& View) {
  T3DViewInfo V = View;
  const TRect& Vp = View.Viewport;
  const float W = static_cast<float>(Vp.Right - Vp.Left), H = static_cast<float>(Vp.Bottom - Vp.Top);
  V.Area = {0, 0, W, H};
  V.Size = {W, H};
  V.Origin = {static_cast<float>(Vp.Left), static_cast<float>(Vp.Top)};
  return V;
}

// The part of Design that View shows: its area (the show's rectangle) cut by its viewport,
// mapped into Design; all of Design when the area is empty or lies outside the viewport.
// Design is a rectangle of whole pixels (the overlay's design size).
TRect OverlaySeenPart(const T3DViewInfo& View, const TRect& Design) {
  const TFloatRect& A = View.Area;
  const double AW = static_cast<double>(A.Right) - A.Left, AH = static_cast<double>(A.Bottom) - A.Top;
  const double VW = View.Viewport.Right - View.Viewport.Left, VH = View.Viewport.Bottom - View.Viewport.Top;
  const double L = std::max<double>(A.Left, 0), T = std::max<double>(A.Top, 0);
  const double R = std::min<double>(A.Right, VW), B = std::min<double>(A.Bottom, VH);
  if (!(AW > 0) || !(AH > 0) || !(R > L) || !(B > T)) return Design;
  const double DW = static_cast<double>(Design.Right) - Design.Left, DH = static_cast<double>(Design.Bottom) - Design.Top;
  // Whole design pixels outward: what is anchored to an edge of the part reaches that edge.
  auto X = [&](double V) { return Design.Left + (V - A.Left) * DW / AW; };
  auto Y = [&](double V) { return Design.Top + (V - A.Top) * DH / AH; };
  auto Down = [](double V) { return static_cast<int32_t>(std::floor(V + 1e-6)); };
  auto Up = [](double V) { return static_cast<int32_t>(std::ceil(V - 1e-6)); };
  return {Down(X(L)), Down(Y(T)), Up(X(R)), Up(Y(B))};
}

// The view of a dialog of Size: its area is the dialog fitted into the viewport and centred
// there, as the pointer is mapped into it.
T3DViewInfo DialogView(const T3DViewInfo& View, const TFloatPoint& Size) {
  T3DViewInfo V = OverlayCentredView(View, Size);
  const TRect& Vp = View.Viewport;
  const TPoint Fit =
      ScaleSizeToFit({RoundToInt32(Size.X), RoundToInt32(Size.Y)}, {Vp.Right - Vp.Left, Vp.Bottom - Vp.Top});
  if (Fit.X <= 0 || Fit.Y <= 0) return V;
  const float L = static_cast<float>((Vp.Right - Vp.Left - Fit.X) * 0.5);
  const float T = static_cast<float>((Vp.Bottom - Vp.Top - Fit.Y) * 0.5);
  V.Area = {L, T, L + Fit.X, T + Fit.Y};
  return V;
}

}  // namespace

// The overlay's pictures of the panel or of the show, drawn in the view the drawer was given
// for them.
class TOverlayPictures : public TDrawItem {
 public:
  TOverlayPictures(TThirdSlide* AOwner, bool APanel) : Owner(AOwner), Panel(APanel) {}
  void Draw(T3DDrawer* Drawer) override { Owner->DrawPictures(Drawer, Panel); }

  TThirdSlide* Owner;  // not owned: the overlay outlives its draw
  bool Panel;
};

void FillBmpData(TBmpData& Data, TImage* Image, const TDrawImageParams& Params, const TRect& Rect) {
  Data = TBmpData{};
  Data.Image = ShareRef(Image);
  Data.DrawParams = Params;
  Data.Position = {static_cast<float>(Rect.Left), static_cast<float>(Rect.Top)};
  TBitmap* Level0 = Image ? Image->GetBitmap() : nullptr;
  const double W = Level0 ? Level0->Width() : 0, H = Level0 ? Level0->Height() : 0;
  const double SX = W > 0 ? (static_cast<double>(Rect.Right) - Rect.Left) / W : 0;
  const double SY = H > 0 ? (static_cast<double>(Rect.Bottom) - Rect.Top) / H : 0;
  Data.AxisX = {static_cast<float>(SX), 0};
  Data.AxisY = {0, static_cast<float>(SY)};
}

TThirdSlide::TThirdSlide() : MouseDetector(new TMouseMoveDetector) { Changed = true; }

void TThirdSlide::Dispose() {
  Dialogs.clear();
  NavPanel = nullptr;
  Images.clear();
  LogoImage = nullptr;
  LogoLookup = nullptr;
  LogoGrade = nullptr;
  MouseDetector = nullptr;
  TDrawItem::Dispose();
}

// ---- Drawing

void TThirdSlide::Draw(T3DDrawer* Drawer) {
  if (!Drawer || !Drawer->Screen) return;
  T3DViewInfo V{};
  Drawer->Screen->GetViewInfo(V);
  // Each nested draw restores the view it found, also when drawing throws.
  for (const TRef<TVykDialog>& Dialog : Dialogs) {
    Drawer->DrawItem(Dialog.Get(), DialogView(V, Dialog->GetSize()));
    Dialog->Drawn = true;
  }
  // The view's area is the show's rectangle (the root item gives the overlay the slides' view):
  // the logo sits on it at its anchored place, and the bands around it take the hider colour
  // on every side, also where a panel's skin failed to load.
  const TFloatPoint Design{static_cast<float>(static_cast<double>(DesignRect.Right) - DesignRect.Left),
                           static_cast<float>(static_cast<double>(DesignRect.Bottom) - DesignRect.Top)};
  // A covering show reaches past the view: the logo keeps to the part that is seen.
  ShowSeen = OverlaySeenPart(V, DesignRect);
  TOverlayPictures Show(this, false);
  Drawer->DrawItem(&Show, OverlayCentredView(V, Design));
  if (RootItem) RootItem->FillMargins(Drawer);
  if (NavPanel && !HideNavigation) {
    TOverlayPictures Panel(this, true);
    Drawer->DrawItem(&Panel, OverlayPixelView(V));
  }
  Changed = false;
  ChildChanged = false;
}

TRect TThirdSlide::ShowRect() const {
  const double DW = static_cast<double>(DesignRect.Right) - DesignRect.Left;
  const double DH = static_cast<double>(DesignRect.Bottom) - DesignRect.Top;
  if (!(DW > 0) || !(DH > 0)) return TRect{0, 0, 0, 0};
  return SlideRectInView(ViewSize, 100, 100, DW / DH, Cover);
}

TRect TThirdSlide::PanelArea() const {
  const TRect View{0, 0, std::max(ViewSize.X, 0), std::max(ViewSize.Y, 0)};
  if (WindowBottom) return View;
  // With Cover the show's rectangle reaches past the view: the panel stays inside the view.
  const TRect S = ShowRect();
  const TRect A{std::max(S.Left, View.Left), std::max(S.Top, View.Top), std::min(S.Right, View.Right),
                std::min(S.Bottom, View.Bottom)};
  return A.Right > A.Left && A.Bottom > A.Top ? A : View;
}

void TThirdSlide::DrawPictures(T3DDrawer* Drawer, bool Panel) {
  for (size_t I = 0; I < Images.size(); ++I) {
    TBmpData& E = Images[I];
    const int32_t Index = static_cast<int32_t>(I);
    if (!E.Image || (Index == BarIndex || Index == ExitIndex) != Panel) continue;
    TDrawImageParams P = E.DrawParams;
    TFloatPoint Position = E.Position;
    if (Index == LogoIndex) {
      const TRect R = AnchoredRect(LogoAreaAnchor, LogoObjectAnchor, ShowSeen, LogoSize.X, LogoSize.Y);
      Position = {static_cast<float>(R.Left), static_cast<float>(R.Top)};
    }
    if (Index == LogoIndex && LogoLookup) {
      if (!LogoGrade) LogoGrade = MakeRef<TColorGradeWrapper>(nullptr);
      if (TCustomColorGradeTexture* Tex = LogoGrade->GetTexture(Drawer->Screen, 3, LogoLookup.Get())) {
        P.Grade.Kind = 1;
        P.Grade.Amount = 0;
        P.Grade.Lut1 = Tex;
        P.Grade.Lut2 = Tex;
      }
    }
    Drawer->DrawImage(E.Image.Get(), T3DPoint{Position.X, Position.Y, 0}, E.Origin, T3DPoint{E.AxisX.X, E.AxisX.Y, 0},
                      T3DPoint{E.AxisY.X, E.AxisY.Y, 0}, P);
  }
}

// ---- Dialogs

void TThirdSlide::ShowDialog(TRef<TVykDialog> Dialog) {
  if (!Dialog) return;
  // A request while a close runs is dropped; the dialog goes with the reference.
  if (DialogClosing) return;
  int32_t Index = -1;
  if (FindDialog(Dialog->Name, Index)) {
    CloseDialog(Index);
    return;
  }
  Dialogs.push_back(std::move(Dialog));
  Changed = true;
  DialogFadeRestart = true;
  DialogClosing = false;
  DialogFadeIndex = static_cast<int32_t>(Dialogs.size()) - 1;
}

void TThirdSlide::CloseDialog(int32_t Index) {
  if (DialogClosing) return;
  DialogClosing = true;
  DialogFadeRestart = true;
  DialogFadeIndex = Index >= 0 && Index < static_cast<int32_t>(Dialogs.size()) ? Index
                                                                                : static_cast<int32_t>(Dialogs.size()) - 1;
}

void TThirdSlide::RemoveDialog(int32_t Index) {
  if (Index == -1) Index = static_cast<int32_t>(Dialogs.size()) - 1;
  VYK_ASSERT(Index >= 0 && Index < static_cast<int32_t>(Dialogs.size()), "TThirdSlide.RemoveDialog: no such dialog");
  Dialogs.erase(Dialogs.begin() + Index);
  Changed = true;
  DialogClosing = false;
}

bool TThirdSlide::DialogFadePending() const {
  const bool Valid = DialogFadeIndex >= 0 && DialogFadeIndex < static_cast<int32_t>(Dialogs.size());
  // Until a tick has given the dialog its full opacity, however late that tick comes: a busy
  // machine can let the fade's whole time pass between two ticks, and a paused show that then
  // stopped ticking would leave the dialog drawn at the opacity of the last tick (invisible,
  // for one that had only just started).
  return Valid && (DialogFadeRestart || DialogClosing || Dialogs[DialogFadeIndex]->Fade != 100);
}

TVykDialog* TThirdSlide::LastDialog() const { return Dialogs.empty() ? nullptr : Dialogs.back().Get(); }

bool TThirdSlide::HasOpenDialog() const {
  const bool OneCloses =
      DialogClosing && DialogFadeIndex >= 0 && DialogFadeIndex < static_cast<int32_t>(Dialogs.size());
  return Dialogs.size() > (OneCloses ? 1u : 0u);
}

TVykDialog* TThirdSlide::FindDialog(const std::u16string& Name, int32_t& Index) const {
  for (size_t I = 0; I < Dialogs.size(); ++I)
    if (Dialogs[I]->Name == Name) {
      Index = static_cast<int32_t>(I);
      return Dialogs[I].Get();
    }
  Index = -1;
  return nullptr;
}

void TThirdSlide::DismissPausingDialogs() {
  // From the top down every pausing dialog but the topmost one goes at once; that one closes.
  bool TopSeen = false;
  for (int32_t I = static_cast<int32_t>(Dialogs.size()) - 1; I >= 0; --I) {
    if (!Dialogs[I]->DialogPause) continue;
    if (!TopSeen) {
      TopSeen = true;
      continue;
    }
    RemoveDialog(I);
  }
  for (size_t I = 0; I < Dialogs.size(); ++I)
    if (Dialogs[I]->DialogPause) {
      CloseDialog(static_cast<int32_t>(I));
      break;
    }
}

bool TThirdSlide::IsBlocking() const {
  return std::any_of(Dialogs.begin(), Dialogs.end(), [](const TRef<TVykDialog>& D) { return D->DialogPause; });
}

// ---- Per frame

void TThirdSlide::Tick(double Time) {
  const int64_t Now = OverlayNow();
  if (DialogFadeIndex >= 0 && DialogFadeIndex < static_cast<int32_t>(Dialogs.size()) &&
      Dialogs[DialogFadeIndex]->Drawn) {
    TVykDialog* D = Dialogs[DialogFadeIndex].Get();
    if (DialogClosing && D->Fade < 1) {
      RemoveDialog(DialogFadeIndex);
    } else {
      if (DialogFadeRestart) {
        DialogFadeStart = Now;
        DialogFadeEnd = Now + DialogFadeLength;
        DialogFadeRestart = false;
      }
      const double P =
          Now < DialogFadeEnd ? OverlayFadeProgress(Now, DialogFadeStart, DialogFadeEnd) : 100;
      DialogFade = static_cast<float>(DialogClosing ? 100 - P : P);
      if (std::fabs(DialogFade - D->Fade) > 0.001f) {
        D->Fade = DialogFade;
        ChildChanged = true;
      }
    }
  }
  if (NavPanel) NavPanel->Update(Time);
  if (!AutoHide) return;
  double P = 100;
  if (Now < PanelFadeEnd && PanelFadeStart < PanelFadeEnd)
    P = OverlayFadeProgress(Now, PanelFadeStart, PanelFadeEnd);
  if (NavPanel && NavPanel->Hovered) MouseDetector->SetIdle(false);
  if (MouseDetector->IsIdle() != PanelHidden) {
    // An interrupted fade goes on from the opacity it reached.
    PanelHidden = !PanelHidden;
    const int32_t E = PanelHidden ? FadeOutTime : FadeInTime;
    PanelFadeEnd = Now + RoundToInt32(E * P / 100);
    PanelFadeStart = PanelFadeEnd - E;
    return;
  }
  PanelOpacity = static_cast<float>(PanelHidden ? 100 - P : P);
  if (SetEntryOpacity(Images, BarIndex, PanelOpacity)) ChildChanged = true;
  if (SetEntryOpacity(Images, ExitIndex, PanelOpacity)) ChildChanged = true;
}

// ---- Input

void TThirdSlide::MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, int32_t Kind,
                             TVykActionInfo& Action, TVykObject*& HitObject, bool& Handled) {
  VYK_ASSERT(Kind >= 0 && Kind <= 3, "TThirdSlide.MouseEvent: unknown kind");
  Action = TVykActionInfo{};
  HitObject = nullptr;
  for (int32_t I = static_cast<int32_t>(Dialogs.size()) - 1; I >= 0; --I) {
    TVykDialog* D = Dialogs[I].Get();
    const TFloatPoint Size = D->GetSize();
    const TPoint Fit = ScaleSizeToFit({RoundToInt32(Size.X), RoundToInt32(Size.Y)}, ViewSize);
    // A view or dialog without area hits nothing; the point is mapped in double, so points far
    // outside (the main form's "no pointer" point) stay far outside.
    if (Fit.X <= 0 || Fit.Y <= 0 || !(Size.X > 0) || !(Size.Y > 0)) continue;
    const int32_t DX = RoundToInt32((X - (ViewSize.X - static_cast<double>(Fit.X)) * 0.5) / Fit.X * Size.X);
    const int32_t DY = RoundToInt32((Y - (ViewSize.Y - static_cast<double>(Fit.Y)) * 0.5) / Fit.Y * Size.Y);
    TVykActionInfo DialogAction;
    TVykObject* Hit = ObjectTreeMouseEvent(D, Shift, static_cast<float>(DX), static_cast<float>(DY), Button, Kind,
                                           DialogAction, true);
    if (DialogAction.Type != vatNone) Action = DialogAction;
    if (D->IsChanged()) ChildChanged = true;
    if (Hit) {
      HitObject = Hit;
      break;
    }
  }
  MouseDetector->MouseMoved(X, Y);
  bool PanelAction = false;
  if (NavPanel && Kind != 3) {
    TVykActionInfo FromPanel;
    if (Kind == 1) NavPanel->MouseDown(Button, Shift, X, Y, FromPanel);
    else if (Kind == 2) NavPanel->MouseUp(Button, Shift, X, Y, FromPanel);
    else NavPanel->MouseMove(Shift, X, Y, FromPanel);
    if (FromPanel.Type != vatNone) {
      Action = FromPanel;
      HitObject = nullptr;
      PanelAction = true;
    }
  }
  Handled = HitObject != nullptr || (NavPanel && NavPanel->Hovered) || PanelAction;
}

int32_t TThirdSlide::NavPanelState() {
  if (!NavPanel) return 0;
  if (NavPanel->Hovered) return 2;
  return MouseDetector->IsIdle() ? 0 : 1;
}

bool TThirdSlide::NavPanelFading() {
  if (!NavPanel || !AutoHide) return false;
  // As the tick sees it: over the panel the pointer counts as awake.
  const bool Hide = !NavPanel->Hovered && MouseDetector->IsIdle();
  if (Hide != PanelHidden) return true;
  // A finished fade leaves the opacity at exactly 0 or 100.
  return PanelOpacity != (PanelHidden ? 0.0f : 100.0f);
}

void TThirdSlide::Resize(const TPoint& NewSize, bool ACover, bool FullScreen) {
  // The view size also maps the pointer into the dialogs, with or without a panel.
  ViewSize = NewSize;
  Cover = ACover;
  if (!NavPanel) return;
  ClearImage(BarIndex);
  ClearImage(ExitIndex);
  LayOutPanel(FullScreen && Settings.VideoExit);
}

void TThirdSlide::LayOutPanel(bool ExitWanted) {
  TFloatPoint A, B;
  AnchorOffsets(Settings.PanelPlacement, Settings.PanelOffset, A, B);
  NavPanel->SetArea(Settings.PanelViewScale, A, B, PanelArea());
  NavPanel->LoadBar(Settings.SkinName, Duration, Volume, Settings.UseVideoScale, ExitWanted);
}

// ---- Images

int32_t TThirdSlide::AddImage(TImage* Image, const TDrawImageParams& Params, const TRect& Rect) {
  TBmpData& E = Images.emplace_back();
  FillBmpData(E, Image, Params, Rect);
  return static_cast<int32_t>(Images.size()) - 1;
}

void TThirdSlide::UpdateImage(int32_t Index, TImage* Image, const TDrawImageParams& Params, const TRect& Rect) {
  if (Index < 0 || Index >= static_cast<int32_t>(Images.size())) return;
  FillBmpData(Images[Index], Image, Params, Rect);
}

void TThirdSlide::ClearImage(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Images.size())) return;
  Images[Index].Image = nullptr;
}

void TThirdSlide::PanelImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index,
                                    int32_t& Own) {
  if (Index == -1) {
    Index = AddImage(Image, Params, Rect);
  } else if (Index >= 0 && Index < static_cast<int32_t>(Images.size())) {
    // The entry keeps its parameters, and so the opacity the auto-hide gave it.
    const TDrawImageParams Kept = Own >= 0 && Own < static_cast<int32_t>(Images.size()) ? Images[Own].DrawParams : Params;
    UpdateImage(Index, Image, Kept, Rect);
  }
  Changed = true;
  Own = Index;
}

void TThirdSlide::BarImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index) {
  BarRect = Rect;
  PanelImageChanged(Image, Params, Rect, Index, BarIndex);
}

void TThirdSlide::ExitImageChanged(TImage* Image, const TDrawImageParams& Params, const TRect& Rect, int32_t& Index) {
  PanelImageChanged(Image, Params, Rect, Index, ExitIndex);
}

// ---- Logo

int32_t TThirdSlide::AddLogo(const std::u16string& FileName, int32_t Position, float Offset, float Size,
                             const TDrawImageParams& Params, TColorProfile* OutputProfile) {
  const double DesignH = static_cast<double>(DesignRect.Bottom) - DesignRect.Top;
  const double C = DesignH * Size / 100;
  if (!(C > 0) || !std::isfinite(C)) {
    GetLog()->Log(u"Logo left out: no room for it (" + FileName + u")");
    return -1;
  }
  TRef<TImage> Picture;
  try {
    TRef<TStream> Stream = FileAccessor ? FileAccessor->OpenStream(FileName) : TRef<TStream>();
    if (Stream) Picture = LoadImage(Stream.Get(), FileName);
  } catch (const std::exception&) {
    Picture = nullptr;
  }
  TBitmap* Level0 = Picture ? Picture->GetBitmap() : nullptr;
  if (!Level0 || Level0->Width() < 1 || Level0->Height() < 1) {
    GetLog()->Log(u"Logo cannot be loaded: " + FileName);
    return -1;
  }
  const int32_t W = Level0->Width(), H = Level0->Height();
  const double T = C * W / H;
  if (!(T > 0) || !std::isfinite(T)) {
    GetLog()->Log(u"Logo left out: no room for it (" + FileName + u")");
    return -1;
  }
  LogoLookup = MakeProfileLookup(Picture->Store() ? Picture->Store()->ColorProfile() : nullptr, OutputProfile);
  // Halving ends: every step makes a side above 1 smaller, and it stops at 1 x 1 (tiny targets).
  int32_t W2 = W, H2 = H;
  while (2 * T <= W2 && 2 * C <= H2 && (W2 > 1 || H2 > 1)) {
    W2 = (W2 + 1) / 2;
    H2 = (H2 + 1) / 2;
  }
  if (W2 != W || H2 != H) {
    TPixelFormat* Format = Level0->PixelFormat() == PixelFormatA8R8G8B8 ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8;
    TRef<TSysBitmap> Small = CreateSysBitmap(W2, H2, Format);
    TRef<TSysBitmap> Source = CreateSysBitmap(W, H, Format);
    if (!Small || !Source) {
      GetLog()->Log(u"Logo cannot be reduced: " + FileName);
      return -1;
    }
    Source->AssignFrom(*Level0);
    BilinearResize(*Small, *Source);
    Picture = SysImageFromBitmap(Small.Detach(), true, FileName);
    if (!Picture) return -1;
  }
  LogoImage = Picture;
  const int32_t RectH = RoundToInt32(C);
  const int32_t RectW = RoundToInt32(static_cast<double>(W2) * RectH / H2);
  AnchorOffsets(Position, Offset, LogoAreaAnchor, LogoObjectAnchor);
  LogoSize = {RectW, RectH};
  return AddImage(LogoImage.Get(), Params, AnchoredRect(LogoAreaAnchor, LogoObjectAnchor, DesignRect, RectW, RectH));
}

// ---- Building

void TThirdSlide::CreateNavPanel(bool ExitWanted) {
  NavPanel = MakeRef<TNavPanel>();
  for (const std::u16string& Name : Settings.Buttons) NavPanel->ButtonNames->Add(Name);
  NavPanel->Hue = Settings.PanelHue;
  NavPanel->ShowBackground = Settings.ShowBackground;
  NavPanel->OnIsPlaying = OnIsPlaying;
  NavPanel->OnSeek = OnSeek;
  NavPanel->OnSetVolume = OnSetVolume;
  NavPanel->OnTogglePause = OnTogglePause;
  NavPanel->OnBarImage = MakeMethod<&TThirdSlide::BarImageChanged>(this);
  NavPanel->OnExitImage = MakeMethod<&TThirdSlide::ExitImageChanged>(this);
  NavPanel->FileAccessor = ShareRef(FileAccessor);
  LayOutPanel(ExitWanted);
}

TRef<TThirdSlide> CreateThirdSlide(TFileAccessor* FileAccessor, TIniFile* Options, double Duration, double Volume,
                                   const TPoint& ViewSize, TNavBarBoolQuery OnIsPlaying, TNavBarDoubleEvent OnSeek,
                                   TNavBarDoubleEvent OnSetVolume, TNavBarNotifyEvent OnTogglePause,
                                   bool NoNavigation, TRootItem* RootItem, TColorProfile* OutputProfile,
                                   TCriticalSection* ProjectLock) {
  VYK_ASSERT(FileAccessor, "CreateThirdSlide: no file accessor");
  VYK_ASSERT(Options, "CreateThirdSlide: no options");
  TOverlayOptions O;
  {
    TOverlayLockHold Hold(ProjectLock);
    VYK_ASSERT(Options->FindSection(u"Main"), "CreateThirdSlide: the options have no \"Main\" section");
    O = ReadOverlayOptions(Options);
  }
  TRef<TThirdSlide> S(new TThirdSlide);
  S->OnIsPlaying = OnIsPlaying;
  S->OnSeek = OnSeek;
  S->OnSetVolume = OnSetVolume;
  S->OnTogglePause = OnTogglePause;
  S->FileAccessor = FileAccessor;
  S->RootItem = RootItem;
  S->Duration = Duration;
  S->Volume = Volume;
  S->ViewSize = ViewSize;
  S->Settings = O;
  S->DesignRect = {0, 0, O.DesignWidth, O.DesignHeight};
  S->ShowSeen = S->DesignRect;
  if (O.Logo && !O.LogoName.empty()) {
    TDrawImageParams P = DefaultImageParams;
    P.Opacity = O.LogoOpacity;
    S->LogoIndex = S->AddLogo(O.LogoName, LogoAnchorCode(O.LogoPosition), O.LogoOffset, O.LogoSize, P, OutputProfile);
  }
  S->BarIndex = 999;
  S->ExitIndex = 999;
  S->AutoHide = O.HideNavBar;
  S->PanelHidden = S->AutoHide;
  S->MouseDetector->IdleInterval = O.HideIntervalMs;
  S->MouseDetector->SetIdle(true);
  S->FadeOutTime = O.FadeOutTime;
  S->FadeInTime = O.FadeInTime;
  S->WindowBottom = O.WindowBottom;
  S->PanelOpacity = S->AutoHide ? 0 : 100;
  const bool ExitWanted = O.VideoExit && (O.FullScreen || O.WithoutBorder);
  if (!NoNavigation && O.HideCursor != 1 && O.PanelOn) S->CreateNavPanel(ExitWanted);
  return S;
}
