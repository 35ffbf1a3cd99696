#pragma once
// What the engine reaches its music player and its slide loader through: TEngineMusic and
// TEngineLoader, with the real ones over TVykMusicPlayer and TVykSlideLoader made by
// replaceable factories. Tests install factories of recording or scripted stand-ins; the
// program never does.
#include <cstdint>
#include <functional>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/VykMusicPlayer.h"
#include "objects/SlideCache.h"
#include "objects/VykSlideHost.h"
#include "viewer/VykSlideLoader.h"

class TKillThread;
class TSlideProducer;
class TVykDrawController;
class TVykSource;

// The engine's music player.
class TEngineMusic : public TRefObject {
 public:
  // The player's thread runs.
  virtual void Start() = 0;
  virtual void SetPlaying(bool Play) = 0;
  // Position and/or limit (negative: unchanged); returns once the player applied it.
  virtual void SetTime(double Time, double Limit) = 0;
  virtual double GetTime() = 0;
  virtual float GetVolume() = 0;
  virtual void SetVolume(float Volume) = 0;
  // The position asked for last is prepared.
  virtual bool Ready() = 0;
  // The time limit as last asked.
  virtual double RequestedLimit() = 0;
  // The show the player plays.
  virtual TVykSource* Source() = 0;
  // Hands the player to Kill, which stops and frees it off the GUI thread.
  virtual void HandOver(TKillThread* Kill) = 0;
};

// The engine's slide loader.
class TEngineLoader : public TRefObject {
 public:
  // The shared show time, written on the GUI thread and read by the loader thread.
  virtual void SetTime(double Time) = 0;
  virtual double GetTime() = 0;
  // Slide entries the loader keeps ready (1 .. 3).
  virtual int32_t WindowSize() = 0;
  virtual void SetCoverFlag(bool Value) = 0;
  // The slide producer (GUI-thread uses: slide rectangle, dialogs); may be nil.
  virtual TSlideProducer* Producer() = 0;
  // The owner the loader's sets carry.
  virtual const void* SetOwner() = 0;
  // Tells the loader to stop; its sets are no longer delivered, and once this returns it
  // reaches neither the engine's draw controller nor its slide callback.
  virtual void Stop() = 0;
  // The view changed: the loader looks at it again.
  virtual void Wake() = 0;
  // Hands the stopped loader to Kill, which waits for it off the GUI thread.
  virtual void HandOver(TKillThread* Kill) = 0;
};

// The real ones.
class TVykMusicAdapter final : public TEngineMusic {
 public:
  // Takes over the caller's reference to Player.
  explicit TVykMusicAdapter(TVykMusicPlayer* Player) : Player(Player) {}
  void Dispose() override;
  void Start() override;
  void SetPlaying(bool Play) override;
  void SetTime(double Time, double Limit) override;
  double GetTime() override;
  float GetVolume() override;
  void SetVolume(float Volume) override;
  bool Ready() override;
  double RequestedLimit() override;
  TVykSource* Source() override;
  void HandOver(TKillThread* Kill) override;

  TRef<TVykMusicPlayer> Player;
};

class TVykLoaderAdapter final : public TEngineLoader {
 public:
  explicit TVykLoaderAdapter(TRef<TVykSlideLoader> Loader) : Loader(std::move(Loader)) {}
  void Dispose() override;
  void SetTime(double Time) override;
  double GetTime() override;
  int32_t WindowSize() override;
  void SetCoverFlag(bool Value) override;
  TSlideProducer* Producer() override;
  const void* SetOwner() override { return Loader.Get(); }
  void Stop() override;
  void Wake() override;
  void HandOver(TKillThread* Kill) override;

  TRef<TVykSlideLoader> Loader;
};

// Makes the music player of Source, taking a reference to Source (the player's thread is not
// started).
using TEngineMusicFactory = std::function<TRef<TEngineMusic>(TVykSource* Source)>;
// Makes the loader of an opened show (the arguments of TVykSlideLoader::Create); the loader
// takes over the caller's reference to Source.
using TEngineLoaderFactory = std::function<TRef<TEngineLoader>(
    TVykSource* Source, TVykDrawController* Controller, TGetEffectResourceMethod ViewParams,
    TSlideCache::TProducedEvent OnSlideLoaded, TVykSlideLoader::TSlidesReadyEvent OnSlidesReady, double StartTime,
    int32_t Window)>;

// The factories engines use (the real ones unless replaced); an empty function restores the
// real one. Test aids.
TEngineMusicFactory SetEngineMusicFactory(TEngineMusicFactory Factory);
TEngineLoaderFactory SetEngineLoaderFactory(TEngineLoaderFactory Factory);
TRef<TEngineMusic> MakeEngineMusic(TVykSource* Source);
TRef<TEngineLoader> MakeEngineLoader(TVykSource* Source, TVykDrawController* Controller,
                                     TGetEffectResourceMethod ViewParams, TSlideCache::TProducedEvent OnSlideLoaded,
                                     TVykSlideLoader::TSlidesReadyEvent OnSlidesReady, double StartTime,
                                     int32_t Window);
