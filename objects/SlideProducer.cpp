#include "objects/SlideProducer.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <map>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/Exceptions.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "objects/SlideRoutines.h"
#include "objects/VykDialog.h"
#include "show/SlideRandom.h"

namespace {

// The aspect of a 4:3 screen: the answer where no height gives one.
constexpr double ProducerDefaultAspect = 1.333333333;

// A pixel count from a computed size: 0 for nothing (or not a number), at most MaxSlidePixels.
int32_t ProducerPixels(double V) {
  if (!(V > 0)) return 0;
  if (V >= MaxSlidePixels) return MaxSlidePixels;
  return static_cast<int32_t>(std::lround(V));
}

// The size a slide of Aspect takes in View (the PercentW x PercentH part of a larger area),
// fitting into it or, with Cover, covering it; an odd side smaller than the view's grows by 1.
TPoint ProducerFitPixels(TPoint View, float PercentW, float PercentH, double Aspect, bool Cover, bool& Clamped) {
  const double S0X = View.X / static_cast<double>(PercentW) * 100;
  const double S0Y = View.Y / static_cast<double>(PercentH) * 100;
  double S1X = S0Y * Aspect;
  double S1Y = S0Y;
  const TFloatPoint A{static_cast<float>(S0X), static_cast<float>(S0Y)};
  const TFloatPoint B{static_cast<float>(S1X), static_cast<float>(S1Y)};
  const double F = Cover ? 1 / FitScale(B, A) : FitScale(A, B);
  if (std::fabs(F - 1) > 0.00001) {
    S1X *= F;
    S1Y *= F;
  }
  const double W = S1X * PercentW / 100;
  const double H = S1Y * PercentH / 100;
  Clamped = W >= MaxSlidePixels || H >= MaxSlidePixels;
  TPoint R{ProducerPixels(W), ProducerPixels(H)};
  if ((R.X & 1) != 0 && R.X < View.X) ++R.X;
  if ((R.Y & 1) != 0 && R.Y < View.Y) ++R.Y;
  return R;
}

// The rectangle of Size placed at Left, Top, clipped to View.
TRect ProducerClipRect(int32_t Left, int32_t Top, TPoint Size, TPoint View) {
  const int64_t R = static_cast<int64_t>(Left) + Size.X;
  const int64_t B = static_cast<int64_t>(Top) + Size.Y;
  TRect Rect{std::max(0, Left), std::max(0, Top), static_cast<int32_t>(std::min<int64_t>(View.X, R)),
             static_cast<int32_t>(std::min<int64_t>(View.Y, B))};
  if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return TRect{0, 0, 0, 0};
  return Rect;
}

// The number N of a key "custom_dialog" + N (decimal, no leading zero, 1 .. Count); 0 for any
// other key.
int32_t ProducerCustomDialogNumber(const std::u16string& Key, int32_t Count) {
  static constexpr std::u16string_view Prefix = u"custom_dialog";
  if (Key.size() <= Prefix.size() || Key.size() > Prefix.size() + 10) return 0;
  if (!SameTextFolded(std::u16string_view(Key).substr(0, Prefix.size()), Prefix)) return 0;
  if (Key[Prefix.size()] == u'0') return 0;
  int64_t N = 0;
  for (size_t I = Prefix.size(); I < Key.size(); ++I) {
    if (Key[I] < u'0' || Key[I] > u'9') return 0;
    N = N * 10 + (Key[I] - u'0');
  }
  return N <= Count ? static_cast<int32_t>(N) : 0;
}

// The effect slides made so far in this process: each gets the next number as its loop index.
std::atomic<int32_t> ProducerEffectSlideCounter{0};

}  // namespace

TSlideProducer::TSlideProducer(TVykSource* ASource, bool AOwnsSource, TGetEffectResourceMethod EffectResource,
                               TVykSlideHost* AHost) {
  VYK_ASSERT(ASource != nullptr, u"xqVykSlideUtils3: TSlideProducer.Create needs a source");
  Source = ASource;
  OwnsSource = AOwnsSource;
  if (OwnsSource) ShareRef(Source).Detach();  // released by Dispose
  std::u16string ButtonsPath;
  {
    TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
    TIniSection* Main = Source->MainSection();
    ButtonsPath = TIniList::ReadItemString(Main, u"PathToButtons", u"");
    DesignSize.X = TIniItem::GetInt(TIniList::FindItem(Main, u"opt_scr_width"), 1920);
    DesignSize.Y = TIniItem::GetInt(TIniList::FindItem(Main, u"opt_scr_height"), 1080);
    FixedSize = TIniList::ReadItemBool(Main, u"opt_scr_fullfixedsize", false);
  }
  if (AHost) {
    Host = AHost;
  } else {
    Host = MakeRef<TVykSlideHost>(Source->Accessor(), false, ButtonsPath,
                                  MakeMethod<&TSlideProducer::HostViewSize>(this),
                                  MakeMethod<&TSlideProducer::HostFindSection>(this), EffectResource)
               .Detach();
    OwnsHost = true;
  }
  // A host shared with the producer of another slide of the same show already holds these:
  // it is written only where it differs.
  if (Host->SlideCount != Source->SlideCount()) Host->SlideCount = Source->SlideCount();
  if (Host->DesignSize.X != DesignSize.X || Host->DesignSize.Y != DesignSize.Y) Host->DesignSize = DesignSize;
  if (!Host->HardwareDecoding) Host->HardwareDecoding = true;
  if (!Host->ThreadedDecoding) Host->ThreadedDecoding = true;
}

void TSlideProducer::Dispose() {
  CurrentTiming = nullptr;
  if (OwnsHost && Host) Host->Free();
  Host = nullptr;
  OwnsHost = false;
  if (OwnsSource && Source) Source->Free();
  Source = nullptr;
  OwnsSource = false;
  TRefObject::Dispose();
}

void TSlideProducer::SetViewParams(TPoint AViewSize, float APercentW, float APercentH, bool ACover) {
  PercentW = APercentW;
  PercentH = APercentH;
  Cover = ACover;
  ViewSize = AViewSize;
  ViewCenter = {AViewSize.X * 0.5f, AViewSize.Y * 0.5f};
  int32_t MinorVersion;
  double Ratio;
  {
    TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
    TIniFile* Project = Source->Project();
    MinorVersion = Project->ReadInteger(u"main", u"MinorVersion", 13);
    const double ViewRatio = AViewSize.Y > 0 ? static_cast<double>(AViewSize.X) / AViewSize.Y : ProducerDefaultAspect;
    Ratio = MinorVersion > 12 ? 0 : Project->ReadFloat(u"main", u"opt_scr_ratio", ViewRatio);
  }
  if (MinorVersion > 12)
    Aspect = DesignSize.Y > 0 ? static_cast<double>(DesignSize.X) / DesignSize.Y : ProducerDefaultAspect;
  else
    Aspect = Ratio;
  UpdateSlidePixelSize();
  std::lock_guard<std::mutex> Hold(RectLock);
  RectParams = {PercentW, PercentH, Aspect, Cover};
}

void TSlideProducer::SetScreenSize(TPoint Size) {
  DesignSize = Size;
  Host->DesignSize = Size;
  SetViewParams(ViewSize, PercentW, PercentH, Cover);
}

void TSlideProducer::UpdateSlidePixelSize() {
  bool Clamped = false;
  if (FixedSize) {
    const double DW = DesignSize.X, DH = DesignSize.Y, VW = ViewSize.X, VH = ViewSize.Y;
    double W, H;
    if (VW * DH >= DW * VH) {
      H = std::min(DH, VH);
      W = DW * H / DH;
    } else {
      W = std::min(DW, VW);
      H = DH * W / DW;
    }
    Clamped = W >= MaxSlidePixels || H >= MaxSlidePixels;
    SlidePixelSize = {ProducerPixels(W), ProducerPixels(H)};
  } else {
    SlidePixelSize = ProducerFitPixels(ViewSize, PercentW, PercentH, Aspect, Cover, Clamped);
  }
  if (Clamped)
    GetLog()->Log(u"Slide size limited to " + IntToStr(SlidePixelSize.X) + u" x " + IntToStr(SlidePixelSize.Y) +
                  u" pixels (aspect " + FloatToStrTrim(Aspect, 4) + u")");
}

TRect SlideRectInView(TPoint ViewSize, float PercentW, float PercentH, double Aspect, bool Cover) {
  bool Clamped = false;
  const TPoint Size = ProducerFitPixels(ViewSize, PercentW, PercentH, Aspect, Cover, Clamped);
  const auto Left = static_cast<int32_t>(std::lround(ViewSize.X * 0.5 - Size.X * 0.5));
  const auto Top = static_cast<int32_t>(std::lround(ViewSize.Y * 0.5 - Size.Y * 0.5));
  if (Cover) return TRect{Left, Top, Left + Size.X, Top + Size.Y};
  return ProducerClipRect(Left, Top, Size, ViewSize);
}

TRect TSlideProducer::CalcSlideRect(TPoint AViewSize) const {
  TRectParams P;
  {
    std::lock_guard<std::mutex> Hold(RectLock);
    P = RectParams;
  }
  return SlideRectInView(AViewSize, P.PercentW, P.PercentH, AViewSize.Y > 0 ? P.Aspect : ProducerDefaultAspect, P.Cover);
}

bool TSlideProducer::GetSlideSize(TFloatPoint& Size) const {
  const TPoint P = SlidePixelSize;
  Size = {static_cast<float>(P.X / static_cast<double>(PercentW) * 100),
          static_cast<float>(P.Y / static_cast<double>(PercentH) * 100)};
  // A slide without height (a design far wider than any view) cannot be drawn either.
  if (Size.X >= MinSlideWidth && P.Y > 0) return true;
  if (P.X <= 0 || P.Y <= 0) Size = {static_cast<float>(MinSlideWidth), 18.0f};
  else Size = {static_cast<float>(MinSlideWidth), static_cast<float>(MinSlideWidth * static_cast<double>(P.Y) / P.X)};
  return false;
}

TPoint TSlideProducer::HostViewSize() {
  const auto Left = static_cast<int32_t>(std::lround(ViewCenter.X - SlidePixelSize.X / 2.0));
  const auto Top = static_cast<int32_t>(std::lround(ViewCenter.Y - SlidePixelSize.Y / 2.0));
  const TRect R = ProducerClipRect(Left, Top, SlidePixelSize, ViewSize);
  return TPoint{R.Right - R.Left, R.Bottom - R.Top};
}

TIniSection* TSlideProducer::HostFindSection(const std::u16string& Name) {
  TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
  return Source->Project()->FindSection(Name);
}

void TSlideProducer::FindSlideRange(double Time, int32_t& First, int32_t& Last) {
  const int32_t N = Source->SlideCount();
  if (N < 1) {
    First = Last = -1;
    return;
  }
  constexpr int32_t MaxIndex = std::numeric_limits<int32_t>::max() - 1;
  const bool Loops = Source->ShowDuration() > 0;
  // Without a show length later loops never start later: the walk ends at the last slide.
  const int32_t Highest = Loops ? MaxIndex : N - 1;
  const double T = std::round(Time);
  TSlideInfo Info;
  auto BeginOf = [&](int32_t I) {
    Source->GetSlideTiming(I, Info);
    return std::round(Info.Start);
  };
  auto VisibleEndOf = [&](int32_t I) {
    Source->GetSlideTiming(I, Info);
    return std::round(SlideInfoVisibleEnd(Info));
  };
  int32_t Cur = std::clamp(CurrentIndex, -1, Highest);
  // A time more than a show length away is reached by a jump, so the walk below stays short.
  if (Loops && (T > VisibleEndOf(Cur) + Source->ShowDuration() || T < BeginOf(Cur) - Source->ShowDuration()))
    Cur = std::clamp(Source->SlideAtTime(T), -1, Highest);
  // Every time before the show belongs to the blank slide -1. From within a show length the
  // walks take at most about N steps each; transitions longer than the whole show could make
  // them cross loop after loop, so each stops after 2N + 16 steps.
  const int64_t Budget = 2 * static_cast<int64_t>(N) + 16;
  for (int64_t Steps = 0; Steps < Budget && Cur > -1 && T < VisibleEndOf(Cur - 1); ++Steps) --Cur;
  for (int64_t Steps = 0; Steps < Budget && Cur < Highest && VisibleEndOf(Cur) < T; ++Steps) ++Cur;
  CurrentIndex = Cur;
  First = Last = Cur;
  if (T >= BeginOf(Cur + 1) && VisibleEndOf(Cur + 1) >= T) Last = Cur + 1;
}

TRef<TDrawContainer> TSlideProducer::Produce(int32_t Index) {
  VYK_ASSERT(CurrentTiming, u"TSlideProducer.CurrentTiming not Assigned");
  auto Container = MakeRef<TDrawContainer>();
  Container->Index = Index;
  Container->Timing = CurrentTiming;
  const int32_t N = Source->SlideCount();
  TSlideInfo Info;
  if (Index < 0 || N > 0) {
    Source->GetSlideTiming(Index, Info);
    Container->Begin = Info.Start;
    Container->End = Info.End;
    Container->OwnTransition = Info.Incoming;
    Container->NextTransition = Info.Outgoing;
  }
  GetLog()->LogInt(u"....................................... ", Index);
  if (N < 1 && Index >= 0) {
    if (!FReportedNoSlides) GetLog()->Log(u"No Slides in Presentation");
    FReportedNoSlides = true;
    return Container;
  }
  int32_t Loop = 0;
  if (Index >= N) {
    Loop = Index / N;
    Index -= Loop * N;
    Container->LoopOffset = Loop * Source->ShowDuration();
  }
  TFloatPoint Size;
  GetSlideSize(Size);
  try {
    ProduceSlide(*Container, Index, Loop, N, Size);
  } catch (const std::exception&) {
    // One slide that cannot be made shows nothing for its time; the show goes on.
    // ProduceSlide fills the container only once the slide is whole: it has no slide here.
    GetLog()->Log(u"Slide " + IntToStr(static_cast<int64_t>(Index) + 1) +
                  u" not made; it shows nothing: " + ExceptionText(std::current_exception()));
  }
  return Container;
}

void TSlideProducer::ProduceSlide(TDrawContainer& Container, int32_t Index, int32_t Loop, int32_t N,
                                  TFloatPoint Size) {
  TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
  TIniFile* Project = Source->Project();
  TRef<TVykSlide> Slide;
  if (Index < 0) {
    Slide = TVykSlide::Create(Host, 0, this);
    Slide->SetSize(Size);
    Slide->Start = BeforeShowStart;
    Slide->End = 0;
    Slide->OwnTransition = 0;
    Slide->NextTransition = N > 0 ? Source->Slides()[0].Incoming : 0;
    if (TIniSection* First = N > 0 ? FindSlideSection(Project, 0) : nullptr)
      Slide->LoadBackground(Source->MainSection(), First);
  } else {
    TIniSection* Section = FindSlideSection(Project, Index);
    if (!Section) return;
    const TSlideInfo& Row = Source->Slides()[static_cast<size_t>(Index)];
    Slide = TVykSlide::Create(Host, Loop, this);
    Slide->SlideNumber = Index;
    Slide->SetSize(Size);
    Slide->Load(Source->MainSection(), Section, Source->TimesSection(), false, Index, Row.Incoming, Row.Outgoing,
                false);
    double Duration = 0, Smoothness = 0;
    auto Holder = MakeRef<TVykFilter>();
    Holder->Effect = Source->GetTransition(Index, Duration, Smoothness);
    Holder->Duration = Duration / 1000;
    Holder->Smoothness = static_cast<float>(Smoothness);
    Slide->Transition = Holder;
  }
  ScaleToPixels(Slide.Get(), Size);
  Container.SlideSize = Size;
  Container.Filter = Slide->Transition;
  Container.Slide = std::move(Slide);
}

void TSlideProducer::ScaleToPixels(TVykSlide* Slide, TFloatPoint Size) const {
  Slide->Props->SetFloatParamAt(4, static_cast<float>(SlidePixelSize.X * 100.0 / Size.X));
  Slide->Props->SetFloatParamAt(5, static_cast<float>(SlidePixelSize.Y * 100.0 / Size.Y));
}

TRef<TVykSlide> TSlideProducer::ProduceEffectSlide(TIniList* Node) {
  TFloatPoint Size;
  GetSlideSize(Size);
  TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
  auto Slide = TVykSlide::Create(Host, ProducerEffectSlideCounter.fetch_add(1) + 1, this);
  Slide->SetSize(Size);
  Slide->Start = 0;
  Slide->End = TIniItem::GetInt(TIniList::FindItem(Node, u"CustomEffTime"), 2000);
  Slide->Load(Source->MainSection(), Node, Source->TimesSection(), false, -1, 0, 0, true);
  ScaleToPixels(Slide.Get(), Size);
  return Slide;
}

TRef<TVykDialog> TSlideProducer::ProduceDialog(const std::u16string& Name) {
  TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
  TIniFile* Project = Source->Project();
  TIniSection* Section = nullptr;
  if (Name == u"help") {
    // The probe ends at the first missing number, so at most one more than the sections.
    for (int32_t I = 1; I < std::numeric_limits<int32_t>::max(); ++I) {
      TIniSection* Probe = Project->FindSection(u"dialog_" + IntToStr(I) + u"_");
      if (!Probe) break;
      if (TIniList::ReadItemBool(Probe, u"help", false)) {
        Section = Probe;
        break;
      }
    }
  } else {
    Section = Project->FindSection(u"dialog_" + CustomDialogKey(Name));
  }
  if (!Section) return nullptr;
  auto Dialog = TVykDialog::Create(Host, 0, this);
  Dialog->DialogPause = TIniList::ReadItemBool(Section, u"DialogPause", true);
  TFloatPoint Size;
  GetSlideSize(Size);
  Dialog->SetSize(Size);
  Dialog->Name = Name;
  Dialog->Fade = 0;
  Dialog->Load(Source->MainSection(), Section, Source->TimesSection(), false, -1, 0, 0, true);
  ScaleToPixels(Dialog.Get(), Size);
  Dialog->SetTime(0, true);
  return Dialog;
}

std::u16string TSlideProducer::CustomDialogKey(const std::u16string& Name) const {
  TIniSection* Main = Source->MainSection();
  const int32_t Count = TIniItem::GetInt(TIniList::FindItem(Main, u"opt_customdialogscount"), 0);
  if (Count < 1) return Name;
  // Only the numbered keys that exist are looked at (the last of a repeated key counts, as a
  // lookup finds it), so a huge count costs nothing; the lowest matching number wins.
  std::map<int32_t, const TIniItem*> Numbered;
  for (TIniItem* Item : Main->Items()) {
    if (!Item->IsKeyItem()) continue;
    if (const int32_t I = ProducerCustomDialogNumber(TIniItem::GetKey(Item), Count)) Numbered[I] = Item;
  }
  for (const auto& [I, Item] : Numbered)
    if (SameTextFolded(TIniItem::GetString(Item), Name)) return IntToStr(I) + u"_";
  return Name;
}
