#pragma once
// The parsed show: the options that steer playing, the slide timeline (when each slide starts
// and ends, how long its transitions last, its id), the per-slide end actions and the random
// transition pool. Built from the project tree of an opened show and read by the engine, the
// slide loader, the slide producer and the music model. Times are milliseconds in doubles.
//
// The project tree changes when read (see foundation/IniFile.h) and the source is used from
// several threads, so the source's routines that read the tree after construction hold
// ProjectLock() (the locator's, see show/ShowLocator.h); every other reader of the same tree
// (slide objects, the music model, the viewer) holds that lock too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "show/FileAccessor.h"
#include "show/TransitionPool.h"
#include "show/VykEffManager.h"

// The times of one slide on the show timeline, and its id.
struct TSlideInfo {
  double Start = 0;     // the end of the previous slide, 0 for the first
  double End = 0;       // "Times" / "opt_synchpos" + n for slide n (1-based)
  double Incoming = 0;  // the transition that starts this slide, at most End - Start
  double Outgoing = 0;  // the transition that starts the next slide (0 after the last of a show that stops)
  std::u16string Id;    // "slideid", else the picture's file name without folder and extension
};
using TSlideInfoList = std::vector<TSlideInfo>;

// Value += Delta.
inline void IncTime(double& Value, double Delta) { Value += Delta; }
// The slide stays visible until its end plus the outgoing transition.
inline double SlideInfoVisibleEnd(const TSlideInfo& Info) { return Info.End + Info.Outgoing; }
// The incoming transition is complete.
inline double SlideInfoTransInEnd(const TSlideInfo& Info) { return Info.Start + Info.Incoming; }
// The time the slide shows alone.
inline double SlideOwnTime(const TSlideInfo& Info) { return Info.End - Info.Start - Info.Incoming; }

// What happens at the end of the show.
enum : uint8_t { emRepeat = 0, emClose = 1, emStop = 2 };

// The start of the time before the show (slide -1), and of the times before that.
inline constexpr double BeforeShowStart = -1073741823.0;
inline constexpr double FarBeforeShowStart = -2147483647.0;
// The most slides a source reads (18 hours of one-second slides); a show declaring more keeps
// the first ones (logged), so that a damaged count cannot make opening take unbounded time
// and memory.
inline constexpr int32_t MaxSourceSlides = 1 << 16;

// The show source of one opened show.
class TVykSource : public TRefObject {
 public:
  // Accessor and Project are required (assertion). Reads the options, writes the
  // screen-saver overrides into the tree (in memory), builds the effect model, the random
  // pool and the slide table (a show with inconsistent times or a missing slide section gets
  // a DamageText). Lock is the project's lock (shared); without one the source makes its own.
  // The log forgets the lines it wrote once (TLog::LogOnce): a new show's warnings come again.
  TVykSource(TFileAccessor* Accessor, TIniFile* Project, bool OwnsProject, TCriticalSection* Lock = nullptr);
  void Dispose() override;

  // The transition length into slide I in ms: 0 when the show does not repeat and I is at or
  // past the slide count; else the effect time of slide I mod count (no slides: an assertion).
  double TransitionTime(int32_t I);
  // The times of slide I; indexes past the count wrap into later loops with start and end
  // shifted by loops x show duration. The result is the loop count (-1 before the show).
  int32_t GetSlideTiming(int32_t I, TSlideInfo& Info) const;
  // The first index from -1 upward whose start <= T <= end (a boundary belongs to the earlier
  // slide), computed directly at any time. No slides or T below BeforeShowStart: -1; a show
  // of duration 0: the slide count for any T above 0.
  int32_t SlideAtTime(double T) const;
  // Whether slide I stops the clock at its end ("pause", "loop"); LoopTime gets the slide's
  // own time for "loop", else 0. Read from the slide table: no lock is taken, so a seek on
  // the GUI thread never waits while the loader holds the project to make a slide.
  bool GetEndAction(int32_t I, double& LoopTime) const;
  // Whether slide I runs a program or document at its end; FileName gets its "RunAppFN".
  // From the slide table as well.
  bool GetRunApp(int32_t I, std::u16string& FileName) const;
  // The transition into slide I (see TTransitionPool::GetTransition); the caller owns it.
  TRef<TVykEffect> GetTransition(int32_t I, double& Time, double& SmoothLine);

  // Fills the slide table from "Times" and each slide's end action and program to run. A
  // slide whose end is missing or lies before the previous slide's end is held at the previous
  // end (no time of its own), and the first such fault, or the first slide without a section,
  // becomes DamageText.
  void BuildSlideTable();
  // Why the show is damaged (its slide times or sections do not fit together), empty when it
  // is sound; the openers refuse a damaged show, the table itself stays consistent.
  const std::u16string& DamageText() const { return FDamage; }

  // The lock of the project tree, held around every use of Project(), EffectManager() and
  // Pool() by any thread.
  TCriticalSection& ProjectLock() const { return *FProjectLock; }
  TVYKEffectManager* EffectManager() const { return FEffectManager.Get(); }
  TIniFile* Project() const { return FProject.Get(); }
  // The source releases the creator's reference to the project when it goes.
  bool OwnsProject() const { return FOwnsProject; }
  TFileAccessor* Accessor() const { return FAccessor.Get(); }
  TIniSection* MainSection() const { return FMain; }
  TIniSection* TimesSection() const { return FTimes; }
  const TSlideInfoList& Slides() const { return FSlides; }
  int32_t SlideCount() const { return FSlideCount; }
  uint8_t EndMode() const { return FEndMode; }
  double ShowDuration() const { return FShowDuration; }
  TFColor HiderColor() const { return FHiderColor; }
  float UnsharpAmount() const { return FUnsharpAmount; }
  int32_t MotionBlurFrames() const { return FMotionBlurFrames; }
  int32_t MotionBlurFade() const { return FMotionBlurFade; }
  double DefaultTransitionTime() const { return FDefaultTransitionTime; }
  bool ScreenSaver() const { return FScreenSaver; }
  bool PauseWhenInactive() const { return FPauseWhenInactive; }
  TTransitionPool& Pool() { return *FPool; }

  // Set by the engine that made the source (not by the locator).
  bool Synchronised() const { return FPool->Synchronised(); }
  void SetSynchronised(bool Value) { FPool->SetSynchronised(Value); }
  int32_t Seed() const { return FPool->Seed(); }
  void SetSeed(int32_t Value) { FPool->SetSeed(Value); }
  bool OwnsAccessor() const { return FOwnsAccessor; }
  // With Value the source also releases its creator's reference to the accessor when it goes.
  void SetOwnsAccessor(bool Value) { FOwnsAccessor = Value; }

 private:
  void ReadOptions();
  void ApplyScreenSaverOverrides();
  // Slide I's id from its Section (none: the show is damaged).
  std::u16string SlideId(int32_t I, TIniSection* Section);
  // Keeps Reason when no fault was noted before.
  void NoteDamage(const std::u16string& Reason);

  TRef<TVYKEffectManager> FEffectManager;
  TRef<TIniFile> FProject;
  TRef<TCriticalSection> FProjectLock;
  bool FOwnsProject;
  TRef<TFileAccessor> FAccessor;
  bool FOwnsAccessor = false;
  TIniSection* FMain = nullptr;
  TIniSection* FTimes = nullptr;
  TSlideInfoList FSlides;
  // Per slide, beside FSlides: what happens at its end (0 timer, 1 pause, 2 loop) and the
  // program it runs (empty: none). A slide without a section gets the show's default action.
  std::vector<uint8_t> FEndActions;
  std::vector<std::u16string> FRunApps;
  uint8_t FDefaultEndAction = 0;
  int32_t FSlideCount = 0;
  uint8_t FEndMode = emRepeat;
  double FShowDuration = 0;
  std::u16string FDamage;
  TFColor FHiderColor{0, 0, 0};
  float FUnsharpAmount = 0;
  int32_t FMotionBlurFrames = 0;
  int32_t FMotionBlurFade = 0;
  double FDefaultTransitionTime = 0;
  bool FScreenSaver = false;
  bool FPauseWhenInactive = true;
  // The random pool and the draw state; goes before the effect manager it reads.
  std::unique_ptr<TTransitionPool> FPool;
};

// The program file whose extension decides the screen-saver overrides: ExeName() unless a
// name was set (tests set one; an empty name goes back to ExeName()).
std::u16string SourceProgramName();
void SetSourceProgramName(const std::u16string& Name);

// One time value behind a one-method interface (the slide loader's timing companion). The
// GUI thread writes it and the loader thread reads it without a lock: the value is atomic and
// relaxed, since no other data is published through it.
class TTiming : public TRefObject {
 public:
  explicit TTiming(double Time = 0) : FTime(Time) {}
  virtual double GetTime() { return FTime.load(std::memory_order_relaxed); }
  void SetTime(double Value) { FTime.store(Value, std::memory_order_relaxed); }

 private:
  std::atomic<double> FTime;
};
