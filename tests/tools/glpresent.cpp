// glpresent [--seconds N] [--at X Y]: shows a 200 x 150 GL window of the SDL backend at
// (X, Y) (default 100, 100) and presents four coloured quadrants into it through a window-mode
// GL renderer (top left red, top right green, bottom left blue, bottom right white), for the
// presentation test under Xvfb. Prints "ready L T R B" (the client area on the screen) after
// the first frame, then presents again every 20 ms until standard input ends or a line arrives
// there, or N seconds (default 30) pass. Exit 0; 1 when no GL window can be presented; 2 on a
// usage error.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/WndAPI.h"
#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "device3d/Renderer3D.h"
#include "device3d/gl/GLEngine.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glpresent_tool {

constexpr int32_t Width = 200, Height = 150;

struct TWindowProc {
  intptr_t Proc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
    return WndAPI()->DefWindowProc(Window, Msg, WParam, LParam);
  }
};
TWindowProc Proc;

int Usage() {
  std::fputs("usage: glpresent [--seconds N] [--at X Y]\n", stderr);
  return 2;
}

bool ParseInt(const char* Text, long Min, long Max, int32_t& Value) {
  char* End = nullptr;
  const long V = std::strtol(Text, &End, 10);
  if (!End || *End || V < Min || V > Max) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

// True when standard input has ended or holds a line: the caller is done.
bool StopRequested() {
  pollfd P{0, POLLIN, 0};
  return poll(&P, 1, 0) > 0 && (P.revents & (POLLIN | POLLHUP | POLLERR));
}

bool DrawQuadrants(T3DRenderer& R) {
  const TRect Quarters[] = {{0, 0, Width / 2, Height / 2},
                            {Width / 2, 0, Width, Height / 2},
                            {0, Height / 2, Width / 2, Height},
                            {Width / 2, Height / 2, Width, Height}};
  const uint32_t Colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  if (!R.BeginScene()) return false;
  for (int I = 0; I < 4; ++I)
    if (!R.Clear({&Quarters[I], 1}, 1, Colors[I], 0, cfColor)) return false;
  return R.EndScene() && R.Present({}, {}, 0);
}

void Pump() {
  TWndMsg M;
  while (WndAPI()->PeekMessage(M, 0, 0, true)) WndAPI()->DispatchMessage(M);
}

}  // namespace glpresent_tool
}  // namespace

int main(int argc, char** argv) {
  using namespace glpresent_tool;
  int32_t Seconds = 30, X = 100, Y = 100;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--seconds") == 0 && I + 1 < argc) {
      if (!ParseInt(argv[++I], 1, 3600, Seconds)) return Usage();
    } else if (std::strcmp(argv[I], "--at") == 0 && I + 2 < argc) {
      if (!ParseInt(argv[++I], -10000, 10000, X) || !ParseInt(argv[++I], -10000, 10000, Y)) return Usage();
    } else {
      return Usage();
    }
  }
  GLTestKeepMesaDriverLoaded();
  if (InitializePlatform(TPlatformKind::Sdl) != TPlatformKind::Sdl) {
    std::fputs("glpresent: no SDL video\n", stderr);
    return 1;
  }
  InitializeGLEngine();
  // Asked first: GL windows are made with the context's attributes once it exists.
  const bool Available = Is3DAvailable();
  int Code = 1;
  TCreateWindowParams P;
  P.WindowName = u"glpresent";
  P.Style = uint32_t{wsOpenGL} | wsBorderless;
  P.X = X;
  P.Y = Y;
  P.Width = Width;
  P.Height = Height;
  const TWindowHandle Window = WndAPI()->CreateWindow(P, MakeMethod<&TWindowProc::Proc>(&Proc));
  WndAPI()->ShowWindowState(Window, scShowNormal, true);
  {
    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, Width, Height}, {X, Y}, 0);
    TRef<T3DEngine> Engine = Available ? Create3DEngine() : nullptr;
    TRef<T3DRenderer> R = Engine ? Engine->CreateRenderer(Device.Get(), {}) : nullptr;
    if (R && DrawQuadrants(*R)) {
      Code = 0;
      const TRect C = WndAPI()->GetClientBounds(Window);
      std::printf("ready %d %d %d %d\n", C.Left, C.Top, C.Right, C.Bottom);
      std::fflush(stdout);
      const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
      while (!StopRequested() && std::chrono::steady_clock::now() < Deadline) {
        Pump();
        if (!DrawQuadrants(*R)) {
          std::fputs("glpresent: a frame was not presented\n", stderr);
          Code = 1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else {
      std::fputs("glpresent: the window cannot be presented through GL\n", stderr);
    }
  }
  WndAPI()->DestroyWindow(Window);
  FinalizeGLEngine();
  FinalizePlatform();
  return Code;
}
