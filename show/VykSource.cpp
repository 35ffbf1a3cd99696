#include "show/VykSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/Assert.h"
#include "foundation/ByteString.h"
#include "foundation/CaseFolding.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PathNames.h"
#include "foundation/PathText.h"
#include "show/FileAccessor.h"
#include "show/SlideRandom.h"
#include "show/VykUtils.h"

namespace {
namespace vyksource_impl {

std::mutex ProgramNameLock;
std::u16string ProgramName;

std::u16string ItemText(const TIniList* List, std::u16string_view Key) {
  return TIniItem::GetString(TIniList::FindItem(List, Key));
}

// The end mode of an "opt_repeat" text; anything unknown repeats.
uint8_t EndModeOfText(std::u16string_view S) {
  if (SameTextFolded(S, u"close")) return emClose;
  if (SameTextFolded(S, u"stop")) return emStop;
  return emRepeat;
}

// The file name without folder and extension (either separator).
std::u16string BareFileName(std::u16string_view Name) {
  const std::u16string Last = ExtractLastName(Name);
  const size_t Dot = Last.rfind(u'.');
  return Dot == std::u16string::npos ? Last : Last.substr(0, Dot);
}

}  // namespace vyksource_impl
}  // namespace

std::u16string SourceProgramName() {
  std::lock_guard<std::mutex> Hold(vyksource_impl::ProgramNameLock);
  return vyksource_impl::ProgramName.empty() ? ExeName() : vyksource_impl::ProgramName;
}

void SetSourceProgramName(const std::u16string& Name) {
  std::lock_guard<std::mutex> Hold(vyksource_impl::ProgramNameLock);
  vyksource_impl::ProgramName = Name;
}

TVykSource::TVykSource(TFileAccessor* Accessor, TIniFile* Project, bool OwnsProject, TCriticalSection* Lock)
    : FProjectLock(Lock ? ShareRef(Lock) : MakeRef<TCriticalSection>()), FOwnsProject(OwnsProject) {
  using namespace vyksource_impl;
  VYK_ASSERT(Accessor != nullptr && Project != nullptr, "TVykSource.Create: no accessor or no project");
  // An owned project's reference is taken over; otherwise the source holds one of its own.
  FProject = OwnsProject ? TRef<TIniFile>(Project) : ShareRef(Project);
  FAccessor = ShareRef(Accessor);
  // A new show: each warning about its values is written once, however often its slides load.
  GetLog()->ForgetOnceLines();
  TEnterGuard<TCriticalSection> Hold(*FProjectLock);
  FMain = Project->ForceSection(u"Main");
  FTimes = Project->ForceSection(u"Times");
  const int32_t Width = TIniItem::GetInt(FMain->ForceItem(u"opt_scr_width"), 1920);
  const int32_t Height = TIniItem::GetInt(FMain->ForceItem(u"opt_scr_height"), 1080);
  FEffectManager = MakeRef<TVYKEffectManager>(Project, Width, Height);
  ApplyScreenSaverOverrides();
  ReadOptions();
  FPool = std::make_unique<TTransitionPool>(FEffectManager.Get(), FSlideCount);
  FDefaultTransitionTime = FPool->DefaultTime();
  FSlides.resize(static_cast<size_t>(FSlideCount));
  BuildSlideTable();
}

void TVykSource::Dispose() {
  FPool.reset();
  FEffectManager = nullptr;
  FProject = nullptr;
  // An owned accessor: the creator's reference goes too.
  if (FOwnsAccessor && FAccessor) FAccessor->Free();
  FAccessor = nullptr;
  TRefObject::Dispose();
}

void TVykSource::ApplyScreenSaverOverrides() {
  const std::u16string Ext = ExtractExt(SourceProgramName());
  FScreenSaver = SameTextFolded(Ext, u".scr");
  if (FScreenSaver) {
    FMain->WriteItemString(u"opt_ssaver", u"1");
    FMain->WriteItemString(u"opt_fcp", u"0");
    FMain->WriteItemString(u"opt_hidecursor", u"1");
    FMain->WriteItemString(u"opt_scr_full", u"1");
    FMain->WriteItemString(u"opt_repeat", u"repeat");
  } else {
    FMain->WriteItemString(u"opt_ssaver", u"0");
  }
}

void TVykSource::ReadOptions() {
  using namespace vyksource_impl;
  FEndMode = EndModeOfText(TIniList::ReadItemString(FMain, u"opt_repeat", u"repeat"));
  FPauseWhenInactive = TIniList::ReadItemBool(FMain, u"opt_pausewheninactive", true);
  int32_t Count = TIniItem::GetInt(TIniList::FindItem(FTimes, u"opt_slidescount"), 0);
  // A negative count is a show without slides; an absurd one keeps the first slides only, so
  // that a damaged project cannot make the table take unbounded memory.
  if (Count < 0) Count = 0;
  if (Count > MaxSourceSlides) {
    GetLog()->Log(u"Show source: \"opt_slidescount\" " + IntToStr(Count) +
                  u" refused, reading the first " + IntToStr(MaxSourceSlides) + u" slides");
    Count = MaxSourceSlides;
  }
  FSlideCount = Count;
  const uint32_t Hider = static_cast<uint32_t>(TIniItem::GetInt(TIniList::FindItem(FMain, u"opt_scr_hidercolor"), 0));
  FHiderColor = TFColor{static_cast<uint8_t>(Hider >> 16), static_cast<uint8_t>(Hider >> 8),
                        static_cast<uint8_t>(Hider)};
  FUnsharpAmount =
      static_cast<float>(TIniItem::GetFloat(TIniList::FindItem(FMain, u"opt_scr_unsharpamount"), 0));
  FMotionBlurFrames = TIniItem::GetInt(TIniList::FindItem(FMain, u"opt_motion_blur_frames"), 0);
  FMotionBlurFade = TIniItem::GetInt(TIniList::FindItem(FMain, u"opt_motion_blur_fade"), 0);
}

double TVykSource::TransitionTime(int32_t I) {
  if (FEndMode != emRepeat && I >= FSlideCount) return 0;
  VYK_ASSERT(FSlideCount >= 1, "TVykSource.TransitionTime: the show has no slides");
  TEnterGuard<TCriticalSection> Hold(*FProjectLock);
  int32_t M = I % FSlideCount;
  if (M < 0) M += FSlideCount;
  return FEffectManager->GetSlideEffectTime(M);
}

void TVykSource::BuildSlideTable() {
  using namespace vyksource_impl;
  static constexpr std::u16string_view Names[] = {u"timer", u"pause", u"loop"};
  TEnterGuard<TCriticalSection> Hold(*FProjectLock);
  FShowDuration = 0;
  FDamage.clear();
  FDefaultEndAction = TIniList::ReadItemBool(FMain, u"opt_manualshow", false) ? 1 : 0;
  FEndActions.assign(FSlides.size(), FDefaultEndAction);
  FRunApps.assign(FSlides.size(), std::u16string());
  double B = 0;
  for (int32_t I = 0; I < FSlideCount; ++I) {
    // A slide's end that is missing or lies before the previous one leaves the slide without
    // time: the table holds it at the previous end, and the first such fault is kept as the
    // reason the show is damaged (openers refuse it).
    const TIniItem* EndItem = TIniList::FindNumberedItem(FTimes, u"opt_synchpos", I + 1);
    double A = TIniItem::GetInt(EndItem, 0);
    if (!EndItem) {
      NoteDamage(u"slide " + IntToStr(I + 1) + u" of " + IntToStr(FSlideCount) + u" has no end (\"opt_synchpos" +
                 IntToStr(I + 1) + u"\" is missing)");
      A = B;
    } else if (A < B) {
      NoteDamage(u"slide " + IntToStr(I + 1) + u" ends at " + IntToStr(static_cast<int32_t>(A)) + u" ms, " +
                 (I == 0 ? std::u16string(u"before the show starts")
                         : u"before the end of slide " + IntToStr(I) + u" at " + IntToStr(static_cast<int32_t>(B)) + u" ms"));
      A = B;
    }
    TSlideInfo& Info = FSlides[static_cast<size_t>(I)];
    Info.Start = B;
    Info.End = A;
    Info.Incoming = TransitionTime(I);
    Info.Outgoing = TransitionTime(I + 1);
    if (Info.Incoming > A - B) Info.Incoming = A - B;
    FShowDuration = A;
    B = A;
    TIniSection* Section = FindSlideSection(FProject.Get(), I);
    Info.Id = SlideId(I, Section);
    if (Section) {
      const TIniItem* Action = TIniList::FindItem(Section, u"Pers_EndAction");
      FEndActions[static_cast<size_t>(I)] =
          static_cast<uint8_t>(TIniItem::GetIndexIn(Action, Names, 2, true, FDefaultEndAction));
      if (TIniList::ReadItemBool(Section, u"Pers_RunApp", false))
        FRunApps[static_cast<size_t>(I)] = ItemText(Section, u"RunAppFN");
    }
  }
}

void TVykSource::NoteDamage(const std::u16string& Reason) {
  if (FDamage.empty()) FDamage = Reason;
}

std::u16string TVykSource::SlideId(int32_t I, TIniSection* Section) {
  using namespace vyksource_impl;
  if (!Section) {
    NoteDamage(u"slide " + IntToStr(I + 1) + u" has no section");
    return {};
  }
  std::u16string Id = ItemText(Section, u"slideid");
  if (!Id.empty()) return Id;
  std::u16string Picture = ItemText(Section, u"Picture");
  if (Picture.empty()) Picture = FindSlidePicture(Section, FProject->FindSection(u"Tracks"));
  return BareFileName(Picture);
}

int32_t TVykSource::GetSlideTiming(int32_t I, TSlideInfo& Info) const {
  Info = TSlideInfo{};
  if (I == -1) {
    Info.Start = BeforeShowStart;
    Info.End = 0;
    // Without slides there is no first transition to overlap.
    Info.Outgoing = FSlideCount > 0 ? FSlides[0].Incoming : 0;
    return -1;
  }
  if (I < -1) {
    Info.Start = FarBeforeShowStart;
    Info.End = BeforeShowStart;
    return -1;
  }
  VYK_ASSERT(FSlideCount >= 1, "TVykSource.GetSlideTiming: the show has no slides");
  if (I < FSlideCount) {
    Info = FSlides[static_cast<size_t>(I)];
    return 0;
  }
  const int32_t Loops = I / FSlideCount;
  Info = FSlides[static_cast<size_t>(I - Loops * FSlideCount)];
  IncTime(Info.Start, Loops * FShowDuration);
  IncTime(Info.End, Loops * FShowDuration);
  return Loops;
}

int32_t TVykSource::SlideAtTime(double T) const {
  // The linear search from -1 takes the first slide whose end reaches T: slide -1 ends at 0
  // and every later slide starts where the one before it ended. So the answer is found from
  // the loop T falls in, then the first slide of that loop whose shifted end reaches T, with
  // the same additions the search would make.
  if (FSlideCount < 1 || !(T >= BeforeShowStart)) return -1;
  if (T <= 0) return -1;
  if (!(FShowDuration > 0)) return FSlideCount;
  const int32_t N = FSlideCount;
  constexpr int64_t MaxIndex = std::numeric_limits<int32_t>::max();
  const double Guess = std::floor(T / FShowDuration);
  if (Guess >= static_cast<double>(MaxIndex / N)) return static_cast<int32_t>(MaxIndex);
  int64_t L = std::max<int64_t>(static_cast<int64_t>(Guess), 0);
  const double LastEnd = FSlides[static_cast<size_t>(N - 1)].End;
  // The loop whose last shifted end is the first to reach T (the end of loop -1 is 0, below T,
  // so L never goes below 0; the same checks run at every loop).
  while (LastEnd + static_cast<double>(L - 1) * FShowDuration >= T) --L;
  while (LastEnd + static_cast<double>(L) * FShowDuration < T) ++L;
  const double Shift = static_cast<double>(L) * FShowDuration;
  const auto It = std::partition_point(FSlides.begin(), FSlides.end(),
                                       [&](const TSlideInfo& S) { return S.End + Shift < T; });
  const int64_t Index = L * N + (It - FSlides.begin());
  return static_cast<int32_t>(std::min(Index, MaxIndex));
}

bool TVykSource::GetEndAction(int32_t I, double& LoopTime) const {
  LoopTime = 0;
  const bool Known = I >= 0 && static_cast<size_t>(I) < FEndActions.size();
  const uint8_t Action = Known ? FEndActions[static_cast<size_t>(I)] : FDefaultEndAction;
  if (Action == 2) {
    TSlideInfo Info;
    GetSlideTiming(I, Info);
    LoopTime = SlideOwnTime(Info);
  }
  return Action != 0;
}

bool TVykSource::GetRunApp(int32_t I, std::u16string& FileName) const {
  const bool Known = I >= 0 && static_cast<size_t>(I) < FRunApps.size();
  FileName = Known ? FRunApps[static_cast<size_t>(I)] : std::u16string();
  return !FileName.empty();
}

TRef<TVykEffect> TVykSource::GetTransition(int32_t I, double& Time, double& SmoothLine) {
  TEnterGuard<TCriticalSection> Hold(*FProjectLock);
  return FPool->GetTransition(I, Time, SmoothLine);
}
