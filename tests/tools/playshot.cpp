// playshot [SHOW] --at T1,T2,... --out DIR [--timeout S] [player options]: plays SHOW (or the
// show the player's options name, "-filename FOLDER/Project.vyk" for a folder show) in the
// player itself (its start-up, main form and message loop, through RunPlayer) on the headless
// backend, GL on EGL's surfaceless platform, and takes screenshots while it plays. When the
// reported show position first reaches a time Ti (ms), the viewer is paused at Ti exactly;
// once the engine has every slide of that moment loaded (video frames included) the frame is
// drawn, read from the window's presented pixels and written as DIR/Ti.pam (opaque RGB_ALPHA);
// then play resumes. Prints "shot Ti PATH" for each file written.
//
// The show plays to its end as an attentive viewer would see it all: at a pause point, and when
// a loop point sends the position back, the tool asks the main form for the next slide (the
// Right key's action); a show that stops at its end is then closed through its window, one
// that repeats once it has wrapped; a show that closes at its end closes itself.
//
// Exit status: the player's (0 played and closed, 1 no show could be opened, 2 an unexpected
// exception); 3 instead of 0 when a shot was not taken (a time never reached, a file not
// written, or the time limit, default 300 s, ran out); 4 on a usage error or when DIR cannot be
// made. The player's options follow the tool's own and pass to the player unchanged.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appframe/Application.h"
#include "appframe/FormController.h"
#include "appframe/Timer.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "common/PamWriter.h"
#include "controls/DrawFormServices.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"
#include "show/VykSource.h"
#include "support/gl/GLTestHarness.h"
#include "viewer/MainForm.h"
#include "viewer/PlayerProgram.h"

namespace {
namespace playshot_tool {

constexpr int ShotsMissing = 3;
constexpr int UsageStatus = 4;
// At most this many shot times; each is a whole-frame file.
constexpr std::size_t MaxShots = 1000;
// The tool's clock tick, and how long a pause point is held before play is continued.
constexpr int32_t TickMs = 10;
constexpr int64_t PausePointWaitMs = 300;
// A frame is written once two draws in a row present the same pixels, or after this many.
constexpr int32_t MaxDraws = 8;
// How long a shot waits for the slides of its moment; then it is given up and play goes on.
constexpr int64_t SettleLimitMs = 20000;

using TClock = std::chrono::steady_clock;

int Usage() {
  std::fputs("usage: playshot [SHOW] --at T1,T2,... --out DIR [--timeout SECONDS] [player options]\n", stderr);
  return UsageStatus;
}

void Complain(const std::string& Text) { std::fputs(("playshot: " + Text + "\n").c_str(), stderr); }

// A comma-separated list of times in ms (0 .. 2^31 - 1), sorted without repeats; false on
// anything else or more than MaxShots times.
bool ParseTimes(const std::string& Text, std::vector<int32_t>& Times) {
  std::size_t From = 0;
  while (From <= Text.size()) {
    const std::size_t Comma = std::min(Text.find(',', From), Text.size());
    const std::string Item = Text.substr(From, Comma - From);
    if (Item.empty() || Item.size() > 10 || Item.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long V = std::stoll(Item);
    if (V > INT32_MAX || Times.size() >= MaxShots) return false;
    Times.push_back(static_cast<int32_t>(V));
    From = Comma + 1;
  }
  std::sort(Times.begin(), Times.end());
  Times.erase(std::unique(Times.begin(), Times.end()), Times.end());
  return !Times.empty();
}

// Watches the main form's viewer and takes the shots, driven by a GUI-thread timer.
class TShooter {
 public:
  std::vector<int32_t> Times;
  std::string OutDir;
  TClock::time_point Deadline;
  int32_t Written = 0;

  void FormMade(TMainForm& AForm) {
    Form = &AForm;
    if (!Form->Viewer) return;
    // The form's own handler keeps running; the tool looks at each report first.
    FormPosition = Form->Viewer->OnPosition;
    Form->Viewer->OnPosition = MakeMethod<&TShooter::ViewerPosition>(this);
    Timer = CreateTimer();
    Timer->SetInterval(TickMs);
    Timer->SetOnTimer(MakeMethod<&TShooter::Tick>(this));
    Timer->SetEnabled(true);
  }

 private:
  enum class TState { Playing, Settling, Done };

  void ViewerPosition(int64_t Position, int32_t Duration, bool Ended) {
    if (State == TState::Playing) NotePosition(Position, Ended);
    if (FormPosition) FormPosition(Position, Duration, Ended);
  }

  void NotePosition(int64_t Position, bool Ended) {
    LastReport = TClock::now();
    if (Ended) EndSeen = true;
    if (HaveLast && Position + 100 < LastPosition) {
      // Sent back without a seek of ours: the show repeating from its start, or a loop point.
      TVykSource* Source = Form->CurrentSource();
      if (Source && Source->EndMode() == emRepeat &&
          Source->SlideAtTime(Position) < Source->SlideAtTime(LastPosition))
        EndSeen = true;
      else
        ContinueWanted = true;
    }
    HaveLast = true;
    LastPosition = Position;
    if (Next < Times.size() && Position >= Times[Next]) SeekWanted = true;
  }

  void Tick(TRefObject*) {
    if (MainForm() != Form || !Form->Viewer) {
      // The form went: nothing of it may be touched any more.
      Timer->SetEnabled(false);
      State = TState::Done;
      return;
    }
    if (State != TState::Done && TClock::now() >= Deadline) {
      Complain("the time limit ran out");
      Finish();
      // Ends the loop also when something keeps the window open.
      if (Application()) Application()->Terminate();
      return;
    }
    if (State == TState::Settling) {
      Settle();
      return;
    }
    if (State != TState::Playing) return;
    TVykShowViewer* Viewer = Form->Viewer;
    if (SeekWanted) {
      SeekWanted = false;
      State = TState::Settling;
      Draws = 0;
      SettleDeadline = TClock::now() + std::chrono::milliseconds(SettleLimitMs);
      Viewer->SetPositionAndPause(Times[Next], true);
      return;
    }
    if (EndSeen) {
      Finish();
      return;
    }
    const bool HeldAtPausePoint = Viewer->Engine && Viewer->Engine->AtPausePoint() && !Viewer->Paused &&
                                  TClock::now() - LastReport >= std::chrono::milliseconds(PausePointWaitMs);
    if (ContinueWanted || HeldAtPausePoint) {
      ContinueWanted = false;
      LastReport = TClock::now();
      TVykActionInfo Action;
      Action.Type = vatNextSlide;
      Form->ExecuteAction(Action);
    }
  }

  // Paused at the shot's time: draws once everything of that moment is loaded, and writes the
  // frame once two draws agree.
  void Settle() {
    TVykShowViewer* Viewer = Form->Viewer;
    TShowEngine* Engine = Viewer->Engine.Get();
    if (TClock::now() >= SettleDeadline) {
      Complain("the slides at " + std::to_string(Times[Next]) + " ms were not drawn in time: no shot");
      Resume();
      return;
    }
    if (!Viewer->Paused) {
      // Something resumed play meanwhile (the form resumes after a go-to-slide): back to the
      // shot's time.
      Draws = 0;
      Viewer->SetPositionAndPause(Times[Next], true);
      return;
    }
    if (!Engine || !Engine->HasSlidesForTime() || !Engine->AreSlidesLoaded(true)) return;
    const TWindowHandle Window = WindowOfForm();
    if (!Window) return;
    HeadlessForgetFrame(Window);
    Viewer->Invalidate();
    if (Viewer->FormServices) Viewer->FormServices->Refresh();
    std::vector<uint32_t> Pixels;
    int32_t W = 0, H = 0;
    if (!HeadlessWindowFrame(Window, Pixels, W, H)) return;  // not drawn yet (hidden form)
    ++Draws;
    const bool Same = Draws > 1 && W == LastW && H == LastH && Pixels == LastPixels;
    if (!Same && Draws < MaxDraws) {
      LastPixels = std::move(Pixels);
      LastW = W;
      LastH = H;
      return;
    }
    WriteShot(Times[Next], Pixels, W, H);
    Resume();
  }

  // Play goes on from the shot's time; a report there is not a jump back.
  void Resume() {
    LastPosition = Times[Next];
    ++Next;
    LastPixels.clear();
    LastReport = TClock::now();
    State = TState::Playing;
    Form->Viewer->SetPaused(false);
  }

  TWindowHandle WindowOfForm() {
    auto* Services = dynamic_cast<TDrawFormServices*>(Form->FormServices);
    return Services && Services->Form ? Services->Form->Controller()->ExistingHandle() : 0;
  }

  void WriteShot(int32_t Time, const std::vector<uint32_t>& Pixels, int32_t W, int32_t H) {
    TRef<TDirectBitmap> B(new TDirectBitmap(W, H, PixelFormatA8R8G8B8));
    for (int32_t Y = 0; Y < H; ++Y) {
      uint8_t* Row = B->RowAddress(Y);
      for (int32_t X = 0; X < W; ++X) {
        // A window has no alpha of its own.
        const uint32_t C = Pixels[static_cast<std::size_t>(Y) * W + X] | 0xFF000000u;
        std::memcpy(Row + 4 * X, &C, 4);
      }
    }
    const std::string Path = OutDir + "/" + std::to_string(Time) + ".pam";
    const std::string Pam = BitmapToPam(*B);
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Pam.data(), static_cast<std::streamsize>(Pam.size()));
    Out.close();
    if (!Out) {
      Complain("cannot write " + Path);
      return;
    }
    ++Written;
    std::printf("shot %d %s\n", Time, Path.c_str());
    std::fflush(stdout);
  }

  // Closes the player's window as its close button would; the player ends with it.
  void Finish() {
    State = TState::Done;
    Timer->SetEnabled(false);
    if (Form->Viewer && Form->Viewer->Paused) Form->Viewer->SetPaused(false);
    if (Form->FormServices) Form->FormServices->Close(0);
  }

  TMainForm* Form = nullptr;
  TViewerPositionEvent FormPosition;
  TRef<TCustomTimer> Timer;
  TState State = TState::Playing;
  std::size_t Next = 0;  // the first shot not taken
  bool SeekWanted = false, ContinueWanted = false, EndSeen = false, HaveLast = false;
  int64_t LastPosition = 0;
  TClock::time_point LastReport = TClock::now();
  TClock::time_point SettleDeadline;
  int32_t Draws = 0;
  std::vector<uint32_t> LastPixels;
  int32_t LastW = 0, LastH = 0;
};

}  // namespace playshot_tool
}  // namespace

int main(int argc, char** argv) {
  using namespace playshot_tool;
  std::string Show, At, Out;
  long Timeout = 300;
  std::vector<const char*> PlayerArgs{argv[0]};
  int I = 1;
  for (; I < argc; ++I) {
    const std::string A = argv[I];
    if ((A == "--at" || A == "--out" || A == "--timeout") && I + 1 < argc) {
      const std::string V = argv[++I];
      if (A == "--at") At = V;
      if (A == "--out") Out = V;
      if (A == "--timeout") {
        char* End = nullptr;
        Timeout = std::strtol(V.c_str(), &End, 10);
        if (!End || *End || Timeout < 1 || Timeout > 86400) return Usage();
      }
    } else if (Show.empty() && !A.empty() && A[0] != '-') {
      Show = A;
    } else {
      break;  // the player's options from here on
    }
  }
  TShooter Shooter;
  if ((Show.empty() && I == argc) || Out.empty() || !ParseTimes(At, Shooter.Times)) return Usage();
  Shooter.OutDir = Out;
  std::error_code Error;
  std::filesystem::create_directories(Out, Error);
  if (!std::filesystem::is_directory(Out)) {
    Complain("cannot make the folder " + Out);
    return UsageStatus;
  }
  if (!Show.empty()) PlayerArgs.push_back(Show.c_str());
  for (; I < argc; ++I) PlayerArgs.push_back(argv[I]);

  GLTestKeepMesaDriverLoaded();
  Shooter.Deadline = TClock::now() + std::chrono::seconds(Timeout);
  TPlayerHooks Hooks;
  // Headless whatever display there is: frames go to the windows' pixel store.
  Hooks.Platform = TPlatformKind::Headless;
  Hooks.MainFormMade = [&Shooter](TMainForm& Form) { Shooter.FormMade(Form); };
  int Status = RunPlayer(static_cast<int>(PlayerArgs.size()), PlayerArgs.data(), Hooks);
  const std::size_t Missing = Shooter.Times.size() - static_cast<std::size_t>(Shooter.Written);
  if (Missing > 0) {
    Complain(std::to_string(Missing) + " of " + std::to_string(Shooter.Times.size()) + " shots not taken");
    // A player that failed tells why by its own status.
    if (Status == 0) Status = ShotsMissing;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // As the player: no finaliser runs after the loop.
  _exit(Status);
}
