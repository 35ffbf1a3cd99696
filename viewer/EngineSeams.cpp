/*
 * Connects the engine to its music player and slide loader through two adapters that forward
 * calls, and picks who makes them. MakeEngineMusic and MakeEngineLoader use an installed factory
 * if there is one, else build the real object and wrap it. An adapter is usable until HandOver,
 * which moves its object to the kill thread and leaves the adapter empty.
 */
#include "viewer/EngineSeams.h"

#include <mutex>

#include "appframe/KillThread.h"
#include "media/VykMusicPlayer.h"
#include "show/VykSource.h"

void TVykMusicAdapter::Dispose() {
  Player = nullptr;
  TEngineMusic::Dispose();
}
void TVykMusicAdapter::Start() { Player->Start(); }
void TVykMusicAdapter::SetPlaying(bool Play) { Player->SetPlaying(Play); }
void TVykMusicAdapter::SetTime(double Time, double Limit) { Player->SetTime(Time, Limit); }
double TVykMusicAdapter::GetTime() { return Player->GetTime(); }
float TVykMusicAdapter::GetVolume() { return Player->GetVolume(); }
void TVykMusicAdapter::SetVolume(float Volume) { Player->SetVolume(Volume); }
bool TVykMusicAdapter::Ready() { return Player->Ready.load() != 0; }
double TVykMusicAdapter::RequestedLimit() { return Player->RequestedLimit.load(); }
TVykSource* TVykMusicAdapter::Source() { return Player->Source; }
// Detach empties Player, so a second call does nothing; the other forwarding methods use Player
// unchecked and must not be called afterwards.
void TVykMusicAdapter::HandOver(TKillThread* Kill) {
  // The kill thread stops the player's thread and frees it.
  if (Player) Kill->KillObject(Player.Detach());
}

void TVykLoaderAdapter::Dispose() {
  Loader = nullptr;
  TEngineLoader::Dispose();
}
void TVykLoaderAdapter::SetTime(double Time) { Loader->SetTime(Time); }
double TVykLoaderAdapter::GetTime() { return Loader->GetTime(); }
int32_t TVykLoaderAdapter::WindowSize() { return Loader->WindowSize; }
void TVykLoaderAdapter::SetCoverFlag(bool Value) { Loader->SetCoverFlag(Value); }
TSlideProducer* TVykLoaderAdapter::Producer() { return Loader->Producer; }
// Keeps Loader, because HandOver still needs it. Stop has to come first, as it cannot reach the
// loader once HandOver has emptied the field.
void TVykLoaderAdapter::Stop() {
  Loader->Terminate();
  Loader->DetachEngine();
}
void TVykLoaderAdapter::Wake() { Loader->Wake(); }
void TVykLoaderAdapter::HandOver(TKillThread* Kill) {
  if (Loader) Kill->KillMonitor(Loader.Detach());
}

namespace {

// Guards both factory variables below; it is held just for the copy or exchange, not while a
// factory runs.
std::mutex EngineFactoryLock;
TEngineMusicFactory EngineMusicFactory;
TEngineLoaderFactory EngineLoaderFactory;

// The player's constructor reads the project tree, which the loader thread shares.
TRef<TEngineMusic> MakeRealEngineMusic(TVykSource* Source) {
  // The reference the player will take over. Until Detach it belongs to Held, so an exception from
  // the constructor would release it again.
  TRef<TVykSource> Held = ShareRef(Source);
  TVykMusicPlayer* Player;
  {
    TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
    Player = new TVykMusicPlayer(Source, true);
  }
  Held.Detach();  // the player releases it
  return MakeRef<TVykMusicAdapter>(Player);
}

}  // namespace

TEngineMusicFactory SetEngineMusicFactory(TEngineMusicFactory Factory) {
  std::lock_guard<std::mutex> G(EngineFactoryLock);
  return std::exchange(EngineMusicFactory, std::move(Factory));
}

TEngineLoaderFactory SetEngineLoaderFactory(TEngineLoaderFactory Factory) {
  std::lock_guard<std::mutex> G(EngineFactoryLock);
  return std::exchange(EngineLoaderFactory, std::move(Factory));
}

TRef<TEngineMusic> MakeEngineMusic(TVykSource* Source) {
  TEngineMusicFactory F;
  {
    std::lock_guard<std::mutex> G(EngineFactoryLock);
    // The copy lets the factory run without the lock, so it may itself install a factory; a
    // std::mutex must not be locked twice by one thread.
    F = EngineMusicFactory;
  }
  return F ? F(Source) : MakeRealEngineMusic(Source);
}

TRef<TEngineLoader> MakeEngineLoader(TVykSource* Source, TVykDrawController* Controller,
                                     TGetEffectResourceMethod ViewParams, TSlideCache::TProducedEvent OnSlideLoaded,
                                     TVykSlideLoader::TSlidesReadyEvent OnSlidesReady, double StartTime,
                                     int32_t Window) {
  TEngineLoaderFactory F;
  {
    std::lock_guard<std::mutex> G(EngineFactoryLock);
    F = EngineLoaderFactory;
  }
  if (F) return F(Source, Controller, ViewParams, OnSlideLoaded, OnSlidesReady, StartTime, Window);
  // Unlike in MakeRealEngineMusic, no reference to Source is added here: the caller's own goes to
  // the loader.
  return MakeRef<TVykLoaderAdapter>(TVykSlideLoader::Create(Source, true, Controller, ViewParams, OnSlideLoaded,
                                                            OnSlidesReady, StartTime, Window));
}
