#pragma once
// Shared pieces of the show music player's tests: a fake music player whose channels record
// what is done to them, the hook that hands it to the player, a log that keeps its lines, and
// project folders written by tests/tools/showwriter.py and opened as the player opens them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "imaging/Imaging.h"
#include "media/MusicPlayer.h"
#include "show/Show.h"
#include "show/ShowLocator.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace musicplayertest {

class TFakeMusicPlayer;

// What a fake channel was asked to do, in order: "play", "pause <fade>", "pos <ms>".
class TFakeChannel : public TChannel {
 public:
  TFakeChannel(TFakeMusicPlayer* Player, std::u16string FileName, int32_t StartMs, int64_t Duration)
      : Player(Player), FileName(std::move(FileName)), StartMs(StartMs), Duration(Duration) {}
  TMusicPlayer* GetPlayer() override;
  void GetFileName(std::u16string& Name) override { Name = FileName; }
  float GetVolume() override { return 1.0f; }
  void SetVolume(float) override {}
  int64_t GetDuration() override { return Duration; }
  int32_t GetPosition() override { return StartMs; }
  bool SetPosition(int32_t Ms) override {
    Record("pos " + std::to_string(Ms));
    return true;
  }
  bool Play() override {
    Record("play");
    return true;
  }
  bool Pause(int32_t FadeMs) override {
    PauseThread = std::this_thread::get_id();
    Record("pause " + std::to_string(FadeMs));
    return true;
  }
  bool IsPlaying() override { return false; }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> G(Lock);
    return Events;
  }
  void Record(const std::string& E) {
    std::lock_guard<std::mutex> G(Lock);
    Events.push_back(E);
  }

  TFakeMusicPlayer* Player;
  std::u16string FileName;
  int32_t StartMs;
  int64_t Duration;
  std::thread::id PauseThread;
  std::mutex Lock;
  std::vector<std::string> Events;
};

// A music player on a test clock (Now) whose channels have the durations of Durations; a name
// it does not know gives no channel, unless DefaultDuration is not negative.
class TFakeMusicPlayer : public TMusicPlayer {
 public:
  bool IsAvailable() override { return Available; }
  double GetTime() override { return Now.load(); }
  TRef<TChannel> CreateChannel(const std::u16string& FileName, int32_t StartMs) override {
    std::lock_guard<std::mutex> G(Lock);
    ++Requests[FileName];
    const auto It = Durations.find(FileName);
    const int64_t D = It != Durations.end() ? It->second : DefaultDuration;
    if (D < 0) return nullptr;
    auto C = MakeRef<TFakeChannel>(this, FileName, StartMs, D);
    Made.push_back(C);
    return C;
  }
  // The channels made for Name so far.
  std::vector<TRef<TFakeChannel>> ChannelsOf(const std::u16string& Name) {
    std::lock_guard<std::mutex> G(Lock);
    std::vector<TRef<TFakeChannel>> R;
    for (auto& C : Made)
      if (C->FileName == Name) R.push_back(C);
    return R;
  }
  int RequestsOf(const std::u16string& Name) {
    std::lock_guard<std::mutex> G(Lock);
    return Requests[Name];
  }

  std::atomic<double> Now{0};
  bool Available = true;
  int64_t DefaultDuration = -1;
  std::map<std::u16string, int64_t> Durations;
  std::mutex Lock;
  std::vector<TRef<TFakeChannel>> Made;
  std::map<std::u16string, int> Requests;
};

inline TMusicPlayer* TFakeChannel::GetPlayer() { return Player; }

// The player the installed hook hands out.
inline TRef<TMusicPlayer>& HookedMusicPlayer() {
  static TRef<TMusicPlayer> P;
  return P;
}
inline TRef<TMusicPlayer> HookedMusicPlayerOf() { return HookedMusicPlayer(); }

// Installs Player (may be nil) as what CreateMusicPlayerHook makes; restores the hook.
struct TMusicHook {
  TRef<TMusicPlayer> (*Saved)() = CreateMusicPlayerHook;
  explicit TMusicHook(TRef<TMusicPlayer> Player) {
    HookedMusicPlayer() = std::move(Player);
    CreateMusicPlayerHook = HookedMusicPlayerOf;
  }
  ~TMusicHook() {
    CreateMusicPlayerHook = Saved;
    HookedMusicPlayer() = nullptr;
  }
};

// Keeps the log lines while it lives.
class TKeepLog : public TLog {
 public:
  void Log(const std::u16string& Text) override {
    std::lock_guard<std::mutex> G(Lock);
    Lines.push_back(Text);
  }
  int CountOf(const std::u16string& Start) {
    std::lock_guard<std::mutex> G(Lock);
    return static_cast<int>(std::count_if(Lines.begin(), Lines.end(),
                                          [&](const std::u16string& L) { return L.rfind(Start, 0) == 0; }));
  }
  std::mutex Lock;
  std::vector<std::u16string> Lines;
};
struct TLogScope {
  TRef<TLog> Saved = GetLog();
  TKeepLog* Log = new TKeepLog;
  TLogScope() {
    RefAddRef(Log);
    SetLog(Log);
  }
  ~TLogScope() {
    SetLog(Saved.Detach());
    Log->Free();
  }
};

// Waits up to 20 s for Cond (the machine may be busy).
template <class F>
bool WaitUntil(F Cond) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Cond()) {
    if (std::chrono::steady_clock::now() > Until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::string PlayerShowJson(const std::string& S) {
  std::string Out = "\"";
  for (const unsigned char C : S) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C == '\n') {
      Out += "\\n";
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out + "\"";
}

// Project folders with the project texts Texts (and, in each, the files Extra: name, then
// "@path" or text), written in one run of the writer and opened as the player opens them.
struct TPlayerShows {
  TTempDir Dir;
  std::vector<TRef<TVykShowLocator>> Locators;
  explicit TPlayerShows(const std::vector<std::string>& Texts, const std::vector<std::pair<std::string, std::string>>& Extra = {}) {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    std::string Batch;
    for (size_t I = 0; I < Texts.size(); ++I) {
      Batch += "[" + PlayerShowJson(Dir.File("show" + std::to_string(I))) + ", \"--folder\", \"--entry\", \"Project.vyk\", \"0\", " +
               PlayerShowJson(Texts[I]);
      for (const auto& E : Extra) Batch += ", \"--entry\", " + PlayerShowJson(E.first) + ", \"0\", " + PlayerShowJson(E.second);
      Batch += "]\n";
    }
    RunToolScript("showwriter.py", {"--batch", Dir.Write("shows.batch", Batch)});
    for (size_t I = 0; I < Texts.size(); ++I) {
      Locators.push_back(OpenProject(FromUtf8(Dir.File("show" + std::to_string(I) + "/Project.vyk"))));
      if (!Locators.back()) ADD_FAILURE() << "not opened: " << Texts[I];
    }
  }
  TVykSource* Source(size_t I) { return Locators[I]->GetSource(); }
};

// "Times" for slides ending at Ends, and a slide section with a 1000 ms transition.
inline std::string PlayerShowTimes(const std::vector<int>& Ends) {
  std::string S = "[Times]\nopt_slidescount=" + std::to_string(Ends.size()) + "\n";
  for (size_t I = 0; I < Ends.size(); ++I) S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Ends[I]) + "\n";
  return S;
}
inline std::string PlayerSlide(int N, const std::string& Body = "") {
  return "[Slide" + std::to_string(N) + "]\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=1000\nend\n" + Body;
}
inline std::string PlayerComment(const std::string& FileName, int Duration) {
  return "object Music:Music\n  object c:TSoundComment\n    FileName=" + FileName + "\n    Duration=" + std::to_string(Duration) +
         "\n  end\nend\n";
}
// A "Main" section with one music item (repeating when Repeat) and the sync switch.
inline std::string PlayerMain(const std::string& FileName, int Duration, bool Repeat, bool Sync) {
  std::string S = std::string("[Main]\nopt_syncmode=") + (Sync ? "1" : "0") + "\nopt_fullyplaysound=1\n";
  if (FileName.empty()) return S;
  return S + "object Music:Music\n  object o:TMusicOptions\n    IsRepeat=" + (Repeat ? "1" : "0") +
         "\n  end\n  object i:TMusicItem\n    FileName=" + FileName + "\n    Duration=" + std::to_string(Duration) + "\n  end\nend\n";
}

}  // namespace musicplayertest
