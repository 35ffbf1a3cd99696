/*
 * Loads one slide of a show as the root of an object tree, keeps its time span and its two
 * backgrounds, and draws it. Load reads the timing, the background and the properties, then builds
 * the children. The first layout after that samples the key-frame times to estimate how large the
 * objects get on screen, and puts the current time back. Draw paints the first background, the
 * second one faded over it, then the children. Times passed to SetTime and Animate count from the
 * start of the show, while key-frame times count from the slide's Start.
 */
#include "objects/VykSlide.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/ColorProfile.h"
#include "imaging/FrameworkServices.h"
#include "imaging/Image.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/ProfileLookup.h"
#include "objects/SlideProducer.h"
#include "objects/VykSlideHost.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/RenderTargetPool.h"
#include "scene/transitions/DrawFilter.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/FileAccessor.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "show/VykObjectProps.h"
#include "show/VykUtils.h"

namespace {

// The most key-frame times the screen-size estimate samples, and the most layouts of single
// objects it makes in all (times x objects): each time lays out the whole tree.
constexpr size_t SlideMaxSizeSamples = 4096;
// 1,048,576 layouts: a tree of up to 256 objects can still use all 4096 samples, while one of 1000
// objects gets 1048.
constexpr size_t SlideMaxSizeLayouts = size_t{1} << 20;

// The objects of O's subtree, O left out.
size_t SlideSubtreeObjects(TVykObject* O) {
  size_t N = 0;
  // Each child counts as 1 plus its own subtree, so a single child with two children gives 3.
  for (int32_t I = 0; I < O->ChildCount(); ++I) N += 1 + SlideSubtreeObjects(O->GetChild(I));
  return N;
}

// Count of Times spread evenly over their range (first and last kept), in time order.
void SlideSampleEvenly(std::vector<double>& Times, size_t Count) {
  std::sort(Times.begin(), Times.end());
  std::vector<double> Kept;
  Kept.reserve(Count);
  // Times must not be empty, or this subtraction wraps round; the caller passes a list longer than
  // Count, and Count is at least 1.
  const size_t Last = Times.size() - 1;
  // Picks by position in the sorted list, not by milliseconds: 10 times with Count 4 keep
  // positions 0, 3, 6 and 9. A Count of 1 would divide by zero, so it takes the first.
  for (size_t I = 0; I < Count; ++I) Kept.push_back(Times[Count > 1 ? I * Last / (Count - 1) : 0]);
  Times = std::move(Kept);
}

// An integer colour of a show (red in bits 16-23, blue in the low byte).
TFColor SlideIntColor(int32_t V) {
  // Each cast keeps the low 8 bits: 0x112233 gives blue 0x33, green 0x22 and red 0x11, and bits
  // 24-31 are dropped.
  return TFColor{static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16)};
}
// The reverse of SlideIntColor. LoadBackground passes the result as the default of a lookup, so a
// missing colour key keeps the colour already set.
int32_t SlideColorInt(TFColor C) { return C.R << 16 | C.G << 8 | C.B; }

// Whole milliseconds kept within the 32-bit range.
int32_t SlideWholeMs(double V) {
  // True only for NaN, which would pass through the clamp and make the integer cast undefined.
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

// Src in the output profile, unless colour management is off.
TFColor SlideOutColor(TVykSlide* Slide, TFColor Src) {
  TFColor Out = Src;
  if (!ColorManagementOff()) ConvertColor(Slide->GetOutputProfile(), Out, Src);
  return Out;
}

// The converted colours of a background: Color2 takes Color1's for a plain colour or two equal
// colours.
void SlideConvertColors(TVykSlide* Slide, TSlideBackground& Bg) {
  Bg.Color1Out = SlideOutColor(Slide, Bg.Color1);
  // A plain background is painted from Color1Out alone, and equal colours convert alike, so the
  // second conversion can be left out in both cases.
  Bg.Color2Out = Bg.Style == 0 || Bg.Color1 == Bg.Color2 ? Bg.Color1Out : SlideOutColor(Slide, Bg.Color2);
}

float SlidePointDistance(TFloatPoint A, TFloatPoint B) { return std::hypot(B.X - A.X, B.Y - A.Y); }

// The unit vector from A to B; (0, 0, 0) when they meet.
T3DPoint SlideUnitAxis(TFloatPoint A, TFloatPoint B) {
  const float L = SlidePointDistance(A, B);
  // Also catches NaN, and keeps the divisions below from dividing by zero. For A (0, 0) and B (3,
  // 4) the length is 5 and the axis (0.6, 0.8, 0).
  if (!(L > 0)) return {0, 0, 0};
  return {(B.X - A.X) / L, (B.Y - A.Y) / L, 0};
}

// Draws one background of a slide as a draw item of its own, so that the drawer sets (and
// gives back) the view it is drawn in.
class TSlideBackgroundLayer : public TDrawItem {
 public:
  TSlideBackgroundLayer(TVykSlide* ASlide, const TSlideBackground& ABg, const TFloatPoint* AQ)
      : Slide(ASlide), Bg(ABg), Q(AQ) {}
  // Painted at full strength: Draw fades the whole offscreen group afterwards.
  void Draw(T3DDrawer* Drawer) override { Slide->DrawBackground(Drawer, Bg, 255, Q); }

  TVykSlide* Slide;
  // A reference, and Q below a plain pointer: the background and the four corners must outlive the
  // layer. Draw passes its own local corner array.
  const TSlideBackground& Bg;
  const TFloatPoint* Q;
};

// V with its size set to Size and centred in V's viewport.
T3DViewInfo SlideCentredView(const T3DViewInfo& V, TFloatPoint Size) {
  T3DViewInfo R = V;
  R.Size = Size;
  const TRect& Vp = V.Viewport;
  // A viewport from 0 to 1920 with a width of 1440 starts at 240; a width of 2000 starts at -40
  // and overhangs both sides equally.
  R.Origin = {static_cast<float>(Vp.Left + ((Vp.Right - Vp.Left) - Size.X) * 0.5),
              static_cast<float>(Vp.Top + ((Vp.Bottom - Vp.Top) - Size.Y) * 0.5)};
  return R;
}

// False once the object's slide was disposed (or the object itself): its properties are gone
// with that slide's tree.
bool SlideBgObjectLive(const TSlideBgObject& O) { return O.Object && O.Object->Parent == O.FromSlide.Get(); }

}  // namespace

TRef<TVykSlide> TVykSlide::Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer) {
  // Dispose clears Host later, so methods that load through it still test it for null.
  VYK_ASSERT(Host != nullptr, u"xqVykObjects4: TVykSlide.Create needs a slide host");
  TRef<TVykSlide> Slide(new TVykSlide);
  Slide->InitRoot(Host, Index, Producer);
  return Slide;
}

void TVykSlide::InitRoot(TVykSlideHost* AHost, int32_t Index, TSlideProducer* AProducer) {
  OwnProps = MakeRef<TVykObjectProps>();
  // The root has no parent. OwnProps holds the properties and the base is given a plain pointer,
  // so OwnProps has to be filled before this call and kept until the base is disposed.
  Construct(nullptr, OwnProps.Get(), false);
  LoopIndex = Index;
  Host = AHost;
  // With neither a producer nor a host the size is 0 x 0, which DesignScale answers with a scale
  // of 1.
  Producer = AProducer;
  // An effect slide's producer holds the effect's own design size, which its host does not.
  DesignSize = AProducer ? AProducer->DesignSize : AHost ? AHost->DesignSize : TPoint{0, 0};
  PosMode = 0;
}

void TVykSlide::Dispose() {
  Transition = nullptr;
  BgProfileLookup = nullptr;
  BgCache.clear();
  // These lists share ownership of other slides and their objects; clearing them lets those go.
  BgObjects1.clear();
  BgObjects2.clear();
  KeyFrameTimes.clear();
  // The base is torn down while the properties and the kept nodes still exist. The properties go
  // next and the node copies after them, since properties may still refer to their nodes.
  TVykObject::Dispose();
  OwnProps = nullptr;
  KeptMain = nullptr;
  KeptSlide = nullptr;
  KeptTimes = nullptr;
  Host = nullptr;
  Producer = nullptr;
}

// With Start 10000, OwnTransition 2000, End 15000 and NextTransition 1500 the four kinds give
// 10000, 12000, 15000 and 16500.
double TVykSlide::GetSlideTime(int32_t Kind) {
  switch (Kind) {
    case stStart:
      return Start;
    case stStartAfterTransition:
      return Start + OwnTransition;
    case stEnd:
      return End;
    case stEndWithTransition:
      return End + NextTransition;
    default:
      VYK_FAIL(u"TVykSlide.GetSlideTime: no slide time of kind " + IntToStr(Kind));
  }
}

TFloatPoint TVykSlide::GetParentSize() { return Size; }

T3DBasis TVykSlide::GetParentPlacement() {
  T3DBasis B{};
  // The origin is the slide's centre with unaltered axes: a 1920 x 1080 slide places it at (960,
  // 540, 0).
  Basis3DInit(B, {Size.X / 2, Size.Y / 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return B;
}

// Both outputs stay untouched, so a caller must not read them after false.
bool TVykSlide::PointToLocal(TFloatPoint, float&, float&) { return false; }

void TVykSlide::Animate(double Time, bool Recursive) {
  // Set ahead of the base call, so whatever that evaluates already finds the new time: 12500 with
  // Start 10000 gives 2500.
  SlideTime = Time - Start;
  TVykObject::Animate(Time, Recursive);
}

TVykSlideHost* TVykSlide::GetHost() { return Host; }

TVykSlide* TVykSlide::GetSlide() { return this; }

void TVykSlide::SetTime(double Time, bool Recursive) {
  // A repeated time is skipped only when nothing changed and BlurOption is off; with it on, the
  // same time is evaluated again.
  if (Time == LastTime && !BlurOption && !IsChanged()) return;
  TVykObject::SetTime(Time, Recursive);
  // Written after the base call: if that throws, the time is not taken as done, and times left
  // here by nested SetTime calls of PrepareScreenSizes are replaced.
  LastTime = Time;
}

float TVykSlide::GetSlideOpacity() { return 100.0f; }


void TVykSlide::Load(TIniList* MainNode, TIniList* SlideNode, TIniList* TimesNode, bool KeepCopies,
                     int32_t ASlideNumber, double AOwnTransition, double ANextTransition, bool NoTimes) {
  // Old copies stay until the properties have let go of their nodes.
  const TRef<TIniList> OldCopies[3] = {KeptMain, KeptSlide, KeptTimes};
  if (KeepCopies) {
    auto CopyOf = [](TIniList* Node) -> TRef<TIniList> {
      if (!Node) return nullptr;
      TRef<TIniItem> Copy = Node->Clone();
      return ShareRef(static_cast<TIniList*>(Copy.Get()));
    };
    // Copies first: a node may lie inside an old copy.
    TRef<TIniList> M = CopyOf(MainNode), S = CopyOf(SlideNode), T = CopyOf(TimesNode);
    KeptMain = M;
    KeptSlide = S;
    KeptTimes = T;
    // From here on the properties load from the copies, so they do not depend on the caller's
    // nodes. Without KeepCopies they load from the caller's nodes directly.
    MainNode = KeptMain.Get();
    SlideNode = KeptSlide.Get();
    TimesNode = KeptTimes.Get();
  }
  // New key frames make the old size estimate stale; the next layout measures again.
  ScreenSizesPrepared = false;

  SlideNumber = ASlideNumber;
  // With NoTimes set, Start and End keep the values they already have.
  if (!NoTimes) {
    // Slides count from 1, and each ends where the next begins. With 3 slides at 0, 5000 and 9000,
    // slide 2 runs from 5000 to 9000, while slide 3 starts at 9000 and, having no successor, gets
    // End equal to Start.
    const int32_t N = TIniItem::GetInt(TIniList::FindItem(TimesNode, u"opt_slidescount"), 0);
    if (SlideNumber < 1 || N < SlideNumber)
      Start = 0;
    else
      Start = TIniItem::GetInt(TIniList::FindNumberedItem(TimesNode, u"opt_synchpos", SlideNumber), 0);
    if (SlideNumber < 0 || SlideNumber >= N)
      End = Start;
    else
      End = TIniItem::GetInt(TIniList::FindNumberedItem(TimesNode, u"opt_synchpos", SlideNumber + 1),
                             static_cast<int32_t>(Start));
  }
  OwnTransition = AOwnTransition;
  NextTransition = ANextTransition;

  TSlideTiming Timing;
  // The length takes in the transition to the next slide: 5000 to 9000 with 1500 after it gives
  // 5500. The sum is made in 64 bits because two values near the 32-bit limit would overflow
  // before the clamp.
  const int64_t Length = static_cast<int64_t>(SlideWholeMs(End - Start)) + SlideWholeMs(NextTransition);
  Timing.SlideLength = static_cast<int32_t>(std::clamp<int64_t>(Length, INT32_MIN, INT32_MAX));
  Timing.PrevEffect = SlideWholeMs(OwnTransition);
  Timing.NextEffect = SlideWholeMs(NextTransition);

  // Key frames designed for another length are stretched to this one.
  double Factor = 0;
  TSlideTiming Designed;
  const int32_t ScaleMode = TIniItem::GetInt(TIniList::FindItem(SlideNode, u"ScaleMode"), 0);
  if (ScaleMode == 1 || ScaleMode == 2) {
    TCommaList Designs;
    TIniItem::GetList(TIniList::FindItem(SlideNode, u"ScaleTimes"), Designs);
    // The designed slide length without its next transition, then the previous and the next
    // transition; missing entries read as 0.
    const int64_t L = Designs.GetInt(0, 0), T1 = Designs.GetInt(1, 0), T2 = Designs.GetInt(2, 0);
    const double Actual = Timing.SlideLength;
    const double Divisor = ScaleMode == 2 ? static_cast<double>(L) : static_cast<double>(L + T2);
    const double Dividend = ScaleMode == 2 ? Actual - Timing.NextEffect : Actual;
    // For designed times 4000, 1000, 1000 and an actual length of 5500 with 1500 of next
    // transition, mode 1 gives 5500 / 5000 = 1.1 and mode 2 gives (5500 - 1500) / 4000 = 1.
    Factor = Divisor == 0 ? 0 : Dividend / Divisor;
    if (Divisor == 0)
      GetLog()->LogOnce(u"Slide \"" + TIniItem::GetKey(SlideNode) + u"\": \"ScaleTimes\" " +
                        TIniItem::GetString(TIniList::FindItem(SlideNode, u"ScaleTimes")) +
                        u" gives no designed length; key frames not scaled");
    Designed.SlideLength = static_cast<int32_t>(std::clamp<int64_t>(L + T2, INT32_MIN, INT32_MAX));
    Designed.PrevEffect = static_cast<int32_t>(T1);
    Designed.NextEffect = static_cast<int32_t>(T2);
  }

  LoadBackground(MainNode, SlideNode);
  ObjectKey = SlideNode ? SlideNode->Key() : TByteString();

  TIniObject* Root = ObjectFindRootContainer(SlideNode);
  // 0 stands for no scaling. Otherwise the key frames are first read against the timing they were
  // designed for, and only then moved to the real one; loading with the real timing would lose the
  // designed reference.
  if (Factor != 0) {
    OwnProps->Load(Root, Designed);
    OwnProps->SetTiming(Timing, Factor, true);
  } else {
    OwnProps->Load(Root, Timing);
  }
  CreateChildren();
}

void TVykSlide::LoadBackground(TIniList* MainNode, TIniList* SlideNode) {
  Background = TSlideBackground{};
  TIniList* Src = SlideNode;
  std::u16string_view Prefix;
  // A style of 0, or none at all, means the slide follows the show: the same keys are then read
  // from MainNode with a prefix, such as opt_bstyle.
  if (TIniItem::GetInt(TIniList::FindItem(SlideNode, u"bstyle"), 0) == 0) {
    Src = MainNode;
    Prefix = u"opt_";
  }
  auto Item = [&](std::u16string_view Key) {
    std::u16string K(Prefix);
    K += Key;
    return TIniList::FindItem(Src, K);
  };
  TSlideBackground& Bg = Background;
  // The stored style numbers differ from those DrawBackground uses: 1 becomes 0 (plain), 2 becomes
  // 3 (picture), 3 becomes 1 or 2 (two colours). Other numbers keep the defaults.
  switch (TIniItem::GetInt(Item(u"bstyle"), 0)) {
    case 1:
      Bg.Style = 0;
      Bg.Color1 = SlideIntColor(TIniItem::GetInt(Item(u"bcolor"), SlideColorInt(Bg.Color1)));
      break;
    case 2: {
      TIniItem* Name = Item(u"bfn");
      if (Name) Bg.FileName = TIniItem::GetString(Name);
      // Without a file name the default style stays, so an empty picture entry does not select the
      // picture style.
      if (!Bg.FileName.empty()) Bg.Style = 3;
      // Beyond the float range a size reads as infinite (and is refused below).
      const double Percent = TIniItem::GetFloat(Item(u"bsize"), Bg.Size);
      constexpr float Inf = std::numeric_limits<float>::infinity();
      // Casting a double beyond the float range is undefined, so such values become infinities by
      // hand. NaN goes through the cast and fails the size test below.
      Bg.Size = std::fabs(Percent) <= std::numeric_limits<float>::max() || Percent != Percent
                    ? static_cast<float>(Percent)
                    : (Percent > 0 ? Inf : -Inf);
      if (Bg.Style == 3 && !(Bg.Size > 0 && std::isfinite(Bg.Size)))
        GetLog()->LogOnce(u"Slide \"" + TIniItem::GetKey(SlideNode) + u"\": background picture size " +
                          TIniItem::GetString(Item(u"bsize")) + u" is not a finite size above 0; no picture drawn");
      break;
    }
    case 3: {
      const int32_t ColorStyle = TIniItem::GetInt(Item(u"bcolorstyle"), 0);
      if (ColorStyle != 1 && ColorStyle != 2) break;
      // The two numbers cross over: colour style 1 becomes Style 2, drawn with box mode 5, and
      // colour style 2 becomes Style 1, drawn with box mode 6.
      Bg.Style = ColorStyle == 1 ? 2 : 1;
      Bg.Color1 = SlideIntColor(TIniItem::GetInt(Item(u"bcolor1"), SlideColorInt(Bg.Color1)));
      Bg.Color2 = SlideIntColor(TIniItem::GetInt(Item(u"bcolor2"), SlideColorInt(Bg.Color2)));
      break;
    }
    default:
      break;
  }
  SlideConvertColors(this, Bg);
}

void TVykSlide::UpdateLayout(bool Recursive) {
  if (!Measuring) {
    // Takes the first usable Size and then keeps it, so a later change of Size does not alter the
    // reference here.
    if (!(ReferenceSize.X > 0 && ReferenceSize.Y > 0)) ReferenceSize = Size;
    if (!ScreenSizesPrepared) {
      // Set before the measuring starts, so that a layout reached from within it cannot start a
      // second one.
      ScreenSizesPrepared = true;
      PrepareScreenSizes();
    }
  }
  TVykObject::UpdateLayout(Recursive);
}

void TVykSlide::EnsureScreenSizes() {
  // Does nothing while a measuring pass runs, as its sizes are still being gathered.
  if (ScreenSizesPrepared || Measuring) return;
  ScreenSizesPrepared = true;
  PrepareScreenSizes();
}

TCriticalSection* TVykSlide::ProjectLock() const {
  // Null when there is no producer or it has no source, so callers must be ready to go without a
  // lock. The lock belongs to the source.
  return Producer && Producer->Source ? &Producer->Source->ProjectLock() : nullptr;
}

TFloatPoint TVykSlide::DesignScale() const {
  if (DesignSize.X <= 0 || DesignSize.Y <= 0) return {1, 1};
  // Each direction has its own factor: 1920 x 1080 over a design of 1280 x 720 gives 1.5 in both.
  return {static_cast<float>(Size.X / static_cast<double>(DesignSize.X)),
          static_cast<float>(Size.Y / static_cast<double>(DesignSize.Y))};
}

void TVykSlide::PrepareScreenSizes() {
  // The properties keep their time relative to the slide; adding Start turns it into the show time
  // that SetTime expects.
  SavedTime = (OwnProps ? OwnProps->CurrentTime : 0) + Start;
  KeyFrameTimes.clear();
  CollectKeyFrameTimes(KeyFrameTimes);
  ResetScreenSize();
  const size_t Objects = std::max<size_t>(SlideSubtreeObjects(this), 1);
  // Past 1,048,576 objects the division gives 0, which the clamp raises to 1 so that at least one
  // time can be measured.
  const size_t Samples = std::clamp<size_t>(SlideMaxSizeLayouts / Objects, 1, SlideMaxSizeSamples);
  if (KeyFrameTimes.size() > Samples) {
    GetLog()->LogOnce(u"Slide \"" + ObjectKey.ToUnicode() + u"\": " +
                      IntToStr(static_cast<int64_t>(KeyFrameTimes.size())) + u" key-frame times of " +
                      IntToStr(static_cast<int64_t>(Objects)) +
                      u" objects; the size estimate samples " + IntToStr(static_cast<int64_t>(Samples)) +
                      u" of them evenly");
    SlideSampleEvenly(KeyFrameTimes, Samples);
  }
  for (double T : KeyFrameTimes) {
    // While this is on, UpdateLayout neither sets the reference size nor starts another measuring
    // pass.
    Measuring = true;
    SetTime(T + Start, true);
    Measuring = false;
    // Must follow the layout for this time, since the children take their sizes from it.
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->AccumulateScreenSize();
    bool Cancel = false;
    if (Host) Host->LoadProgress(this, Cancel);
    // A cancelled pass keeps the sizes gathered so far; the code below still puts the time back
    // and finishes the estimate.
    if (Cancel) break;
  }
  Measuring = true;
  SetTime(SavedTime, true);
  Measuring = false;
  // Scales are percentages, hence the 0.01: a scale of 50 on a reference width of 1920 gives 960.
  // They are read after the saved time is restored, not at the last sample.
  ScreenSize = {static_cast<float>(ScaleX() * ReferenceSize.X * 0.01),
                static_cast<float>(ScaleY() * ReferenceSize.Y * 0.01)};
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->FinishScreenSize(true, false);
}

void TVykSlide::Draw(T3DDrawer* Drawer) {
  TFloatPoint Q[4];
  GetScreenCorners(Q, 3, 0);
  const T3DViewInfo V = Drawer->GetCurrentView();
  if (!EffectCapture) {
    // NaN counts as no progress, and values outside 0 to 1 are clamped, which keeps the alpha
    // within a byte.
    const double P = std::clamp(SecondProgress == SecondProgress ? static_cast<double>(SecondProgress) : 0.0, 0.0, 1.0);
    // Progress 0 gives 0, 1 gives 255, and 0.5 gives 255 - 127 = 128.
    const int32_t A = 255 - static_cast<int32_t>(std::trunc((1 - P) * 255));
    TRef<TRenderTargetTexture> Group;
    if (!BgObjects2.empty()) {
      // The second background and its objects are composed together first and faded as one
      // picture. Faded one by one, the background would show through its objects.
      Group = Drawer->BeginOffscreen();
      try {
        const T3DViewInfo L = LocalViewInfo(V);
        TRef<TSlideBackgroundLayer> Layer = MakeRef<TSlideBackgroundLayer>(this, SecondBackground, Q);
        Drawer->DrawItem(Layer.Get(), L);
        for (const TSlideBgObject& O : BgObjects2)
          if (SlideBgObjectLive(O)) {
            const T3DViewInfo Centred = SlideCentredView(L, O.SlideSize);
            DrawChild(Drawer, O.Object.Get(), &Centred);
          }
      } catch (...) {
        // Each BeginOffscreen needs its EndOffscreen, also when drawing throws, or later drawing
        // would still go to the group.
        Drawer->EndOffscreen();
        throw;
      }
      Drawer->EndOffscreen();
    }
    DrawBackground(Drawer, Background, 255, Q);
    DrawBackgroundObjects(Drawer, BgObjects1);
    if (!Group)
      DrawBackground(Drawer, SecondBackground, A, Q);
    else
      Drawer->DrawOffscreen(Group.Get(), static_cast<uint8_t>(A), V);
  }
  CommitState(false);

  // While an effect slide captures this one without its background, the objects up to the
  // first splitter belong to the background.
  int32_t First = 0;
  if (Drawer->SlideCapture && EffectCapture)
    for (int32_t I = 0; I < ChildCount(); ++I)
      if (GetChild(I)->Splitter) {
        // The splitter is left out too: with it at index 2 drawing starts at child 3. Without a
        // splitter First stays 0 and the children are all drawn.
        First = I + 1;
        break;
      }
  for (int32_t I = First; I < ChildCount(); ++I) DrawChild(Drawer, GetChild(I), &V);
}

void TVykSlide::DrawBackgroundObjects(T3DDrawer* Drawer, const std::vector<TSlideBgObject>& List) {
  const T3DViewInfo V = Drawer->GetCurrentView();
  for (const TSlideBgObject& O : List)
    if (SlideBgObjectLive(O)) {
      // Centred by the size of the slide the object came from, which may differ from this slide's.
      const T3DViewInfo Centred = SlideCentredView(V, O.SlideSize);
      DrawChild(Drawer, O.Object.Get(), &Centred);
    }
}

void TVykSlide::DrawBackground(T3DDrawer* Drawer, const TSlideBackground& Bg, int32_t Alpha, const TFloatPoint* Q) {
  // A second background at progress 0 ends here, before its picture is looked up or loaded.
  if (Alpha <= 0) return;
  const uint8_t A8 = static_cast<uint8_t>(std::min(Alpha, 255));
  // The slide's quad grown by 2 pixels on every side.
  const TFloatPoint P0{Q[0].X - 2, Q[0].Y - 2}, P1{Q[1].X + 2, Q[1].Y - 2}, P3{Q[3].X - 2, Q[3].Y + 2};
  const TFloatPoint P2{Q[2].X + 2, Q[2].Y + 2};
  // Measured on the grown quad: an upright 1920 x 1080 slide gives 1924 x 1084.
  const float QW = SlidePointDistance(P0, P1), QH = SlidePointDistance(P0, P3);
  const T3DPoint AX = SlideUnitAxis(P0, P1), AY = SlideUnitAxis(P0, P3);
  switch (Bg.Style) {
    case 0:
      Drawer->DrawParallelogram(P0, P1, P3, FColorToARGB(Bg.Color1Out, A8));
      return;
    case 1:
    case 2: {
      TDrawBoxParams B = DefaultBoxParams;
      B.Mode = Bg.Style == 1 ? 6 : 5;
      B.Color1 = FColorToARGB(Bg.Color1Out, A8);
      B.Color2 = FColorToARGB(Bg.Color2Out, A8);
      B.Size = {QW, QH};
      Drawer->DrawBox({P0.X, P0.Y, 0}, {0, 0}, AX, AY, B);
      return;
    }
    case 3:
      break;
    default:
      return;
  }
  TFloatPoint Out{0, 0};
  TImage* Picture = GetBackgroundPicture(Bg, Out);
  // These tests also keep the divisions below from a zero or NaN size.
  if (!Picture || !(Out.X > 0 && Out.Y > 0) || !(Size.X > 0 && Size.Y > 0)) return;
  const TPoint PS = Picture->Params().Size;
  if (PS.X <= 0 || PS.Y <= 0) return;
  // The tile grows with the quad: an output 960 wide on a 1920 slide becomes 1924 * 960 / 1920 =
  // 962.
  const double TileW = static_cast<double>(QW) * Out.X / Size.X, TileH = static_cast<double>(QH) * Out.Y / Size.Y;
  const int32_t NI = BackgroundTileReach(Size.X, Out.X), NJ = BackgroundTileReach(Size.Y, Out.Y);

  TDrawImageParams P = DefaultImageParams;
  P.Opacity = static_cast<float>(A8 / 255.0 * 100);
  // Converts the picture's colours through a lookup texture while drawing, which needs a screen to
  // make the texture on. If a piece is missing, the picture is drawn with the default grade.
  if (BgProfileLookup && Drawer->Screen && ColorGrades) {
    auto* W = static_cast<TColorGradeWrapper*>(ColorGrades->Get(0));
    if (!W) {
      W = new TColorGradeWrapper(nullptr);
      // Kept in slot 0, so later draws find the wrapper there instead of making a new one.
      ColorGrades->PutGrow(0, W);
    }
    if (TCustomColorGradeTexture* Tex = W->GetTexture(Drawer->Screen, 3, BgProfileLookup.Get())) {
      P.Grade.Lut1 = Tex;
      P.Grade.Lut2 = Tex;
      P.Grade.Amount = 0;
      P.Grade.Kind = 1;
    }
  }
  const TFloatPoint C{(P0.X + P2.X) / 2, (P0.Y + P2.Y) / 2};
  // The step for one picture pixel: a tile 962 wide from a picture of 481 pixels moves 2 units per
  // pixel.
  const T3DPoint IX{static_cast<float>(AX.X * TileW / PS.X), static_cast<float>(AX.Y * TileW / PS.X), 0};
  const T3DPoint IY{static_cast<float>(AY.X * TileH / PS.Y), static_cast<float>(AY.Y * TileH / PS.Y), 0};
  for (int32_t J = -NJ; J <= NJ; ++J)
    for (int32_t I = -NI; I <= NI; ++I) {
      // The middle tile sits centred on the quad: with a width of 960, tile 0 starts at -480 and
      // tile 1 at 480.
      const double U = I * TileW - TileW / 2, W = J * TileH - TileH / 2;
      const T3DPoint O{static_cast<float>(C.X + AX.X * U + AY.X * W), static_cast<float>(C.Y + AX.Y * U + AY.Y * W), 0};
      Drawer->DrawImage(Picture, O, {0, 0}, IX, IY, P);
    }
}

TFloatPoint TVykSlide::BackgroundOutputSize(TPoint Picture, TFloatPoint SlideSize, float Percent) {
  if (Picture.X <= 0 || Picture.Y <= 0 || !(SlideSize.X > 0 && SlideSize.Y > 0)) return {0, 0};
  const double PW = Picture.X, PH = Picture.Y;
  // Fits the side that makes the picture cover the slide at 100 percent. A 400 x 300 picture on a
  // 1600 x 900 slide takes the full width and becomes 1600 x 1200; a relatively wider picture
  // takes the full height instead.
  if (static_cast<double>(SlideSize.X) / SlideSize.Y >= PW / PH) {
    const double W = Percent / 100.0 * SlideSize.X;
    return {static_cast<float>(W), static_cast<float>(W * PH / PW)};
  }
  const double H = Percent / 100.0 * SlideSize.Y;
  return {static_cast<float>(H * PW / PH), static_cast<float>(H)};
}

int32_t TVykSlide::BackgroundTileReach(float SlideExtent, float OutputExtent) {
  // Tiles needed on each side of the middle one: 1920 over 400 is 4.8, half is 2.4, rounded up to
  // 3, so 7 tiles are drawn in that direction.
  const double N = std::ceil(static_cast<double>(SlideExtent) / OutputExtent / 2);
  // A picture far smaller than the slide (or of no size) would ask for more tiles than a
  // frame can draw.
  if (!(N < MaxBackgroundTiles)) return MaxBackgroundTiles;
  return N > 0 ? static_cast<int32_t>(N) : 0;
}

TPoint TVykSlide::ReducedBackgroundSize(TPoint Picture, TFloatPoint Output) {
  int32_t T = Picture.X, U = Picture.Y;
  // Halving stops at 1 x 1: an output of nothing would halve for ever.
  while ((T > 1 || U > 1) && 2.0 * Output.X <= T && 2.0 * Output.Y <= U) {
    // Odd sizes round up, so the result does not fall below the output. For an output of 1000 x
    // 750, 4001 x 3000 becomes 2001 x 1500, then 1001 x 750, and stops there.
    T = T / 2 + T % 2;
    U = U / 2 + U % 2;
  }
  return {T, U};
}

TImage* TVykSlide::GetBackgroundPicture(const TSlideBackground& Bg, TFloatPoint& OutputSize) {
  OutputSize = {0, 0};
  if (Bg.FileName.empty() || !(Bg.Size > 0 && std::isfinite(Bg.Size))) return nullptr;
  // The size is part of the name because the reduced picture depends on it; the same file at
  // another size is a separate entry.
  const std::u16string Name = u"SlideBg: " + FloatToStrTrim(Bg.Size, 6) + u":" + Bg.FileName;
  for (const TSlideBgPicture& E : BgCache)
    if (E.Name == Name) {
      // Worked out again on each hit, as the slide's Size may have changed since the picture was
      // kept.
      OutputSize = BackgroundOutputSize(E.Image->Params().Size, Size, Bg.Size);
      return E.Image.Get();
    }

  if (!Host || !Host->FileAccessor) return nullptr;
  TRef<TImage> Loaded;
  try {
    Loaded = GetImage(Host->FileAccessor, Bg.FileName);
  } catch (const std::exception& E) {
    GetLog()->Log(u"Slide background \"" + Bg.FileName + u"\" not read: " + U16(E.what()));
    // Nothing is cached on failure, so the next call tries the file again.
    return nullptr;
  }
  if (!Loaded) {
    GetLog()->Log(u"Slide background \"" + Bg.FileName + u"\" not found");
    return nullptr;
  }
  BgProfileLookup = MakeProfileLookup(Loaded->Store() ? Loaded->Store()->ColorProfile() : nullptr, GetOutputProfile());
  const TPoint PS = Loaded->Params().Size;
  OutputSize = BackgroundOutputSize(PS, Size, Bg.Size);
  const TPoint R = ReducedBackgroundSize(PS, OutputSize);
  TRef<TImage> Picture = Loaded;
  if (R.X != PS.X || R.Y != PS.Y) {
    TBitmap* Src = Loaded->Store()->GetLevelBitmap(0, Loaded->Params().PixelFormat, &TSysBitmap::ClassInfo);
    TRef<TSysBitmap> Dst = CreateSysBitmap(R.X, R.Y, Loaded->Params().PixelFormat);
    // If the resize fails, Picture still refers to the loaded image and is used at full size.
    if (Src && Dst && BilinearResize(*Dst, *Src)) {
      Picture = ImageFromBitmapHook ? ImageFromBitmapHook(Dst.Detach(), true, Name)
                                    : SysImageFromBitmap(Dst.Detach(), true, Name);
    } else {
      GetLog()->Log(u"Slide background \"" + Bg.FileName + u"\": not reduced (pixel format)");
    }
  }
  if (!Picture) return nullptr;
  // Drops the entry added first; a hit does not move an entry back in the queue.
  if (static_cast<int32_t>(BgCache.size()) >= SlideBgCacheSize) BgCache.erase(BgCache.begin());
  BgCache.push_back({Name, Picture});
  // The cache keeps the reference: the pointer holds until the entry is dropped or the slide is
  // disposed, so callers should use it at once.
  return Picture.Get();
}

void TVykSlide::Preload(T3DDrawer* Drawer) {
  // Runs once for a given drawer; another drawer preloads again.
  if (!Drawer || !Drawer->IsDeviceReady() || PreloadedDrawer == Drawer) return;
  UpdateLayout(true);
  if (Background.Style == 3) {
    TFloatPoint Out;
    if (TImage* Picture = GetBackgroundPicture(Background, Out)) Drawer->PreloadImage(Picture, DefaultImageParams);
  }
  TVykObject::Preload(Drawer);
  // Kept before the transition's filter is made: an effect slide preloads with this drawer.
  PreloadedDrawer = Drawer;
  if (Transition && Transition->Effect && Transition->Effect->Kind == vtkCustom && !Transition->Filter) {
    // Called on the loader thread too: the frame's view, not the one of the item being drawn.
    const TRect R = Drawer->FrameViewRect();
    TRef<TDrawFilter> F =
        CreateTransitionFilter(R, Transition->Effect.Get(), Transition->Duration, Transition->Smoothness, this);
    if (F) F->OutRect = R;
    Transition->Filter = F;
    // The cast gives null for a missing filter as well as for one of another kind, and both skip
    // this step.
    if (auto* SF = dynamic_cast<TSlideEffFilter*>(F.Get())) {
      SF->SetProgress(static_cast<float>(Transition->Smoothness * Transition->Duration));
      SF->Preload();
    }
  }
}

void TVykSlide::SetBackgroundPicture(const std::u16string& FileName) {
  // A name that differs only in letter case counts as the same and keeps the old spelling. A new
  // picture is not loaded here but when GetBackgroundPicture next asks for it.
  if (SameTextFolded(FileName, Background.FileName)) return;
  Background.FileName = FileName;
  Changed = true;
}

void TVykSlide::SetBackgroundSize(float Value) {
  if (Value == Background.Size) return;
  // Taken without a check: GetBackgroundPicture refuses sizes that are not finite and above 0.
  Background.Size = Value;
  Changed = true;
}

void TVykSlide::SetBackgroundColor1(TFColor Value) {
  if (Value == Background.Color1) return;
  Background.Color1 = Value;
  // Converted at once, because drawing reads the converted colour and not Color1.
  Background.Color1Out = SlideOutColor(this, Value);
  Changed = true;
}

void TVykSlide::SetBackgroundColor2(TFColor Value) {
  if (Value == Background.Color2) return;
  Background.Color2 = Value;
  Background.Color2Out = SlideOutColor(this, Value);
  Changed = true;
}

void TVykSlide::SetBackgroundStyle(uint8_t Value) {
  if (Value == Background.Style) return;
  // Takes the numbers DrawBackground uses (0 plain, 1 and 2 two colours, 3 picture), not the
  // stored bstyle numbers.
  Background.Style = Value;
  Changed = true;
}

void TVykSlide::SetSecondBackground(float Progress, uint8_t Style, TFColor Color1, TFColor Color2,
                                    const std::u16string& FileName, float Size) {
  TSlideBackground& Bg = SecondBackground;
  // Compared before the fields are overwritten, so a call that repeats the same values does not
  // raise Changed.
  if (Progress != SecondProgress || Style != Bg.Style || !(Color1 == Bg.Color1) || !(Color2 == Bg.Color2) ||
      !SameTextFolded(FileName, Bg.FileName) || Size != Bg.Size)
    Changed = true;
  SecondProgress = Progress;
  Bg.Style = Style;
  Bg.Color1 = Color1;
  Bg.Color2 = Color2;
  Bg.FileName = FileName;
  Bg.Size = Size;
  SlideConvertColors(this, Bg);
}

void TVykSlide::SetBackgroundObjects(TVykSlide* SlideA, TVykSlide* SlideB) {
  auto Take = [](TVykSlide* From, std::vector<TSlideBgObject>& List) {
    // A null slide leaves the earlier list as it is; only a given slide replaces it.
    if (!From) return;
    List.clear();
    for (int32_t I = 0; I < From->ChildCount(); ++I)
      List.push_back({ShareRef(From->GetChild(I)), From->Size, ShareRef<TVykObject>(From)});
  };
  Take(SlideA, BgObjects1);
  // SlideA's objects are drawn at full strength over the first background, SlideB's fade in with
  // the second.
  Take(SlideB, BgObjects2);
}
