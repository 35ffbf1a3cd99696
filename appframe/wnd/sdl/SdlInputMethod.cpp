#include "appframe/wnd/sdl/SdlInputMethod.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "appframe/wnd/sdl/SdlClipboard.h"
#include "appframe/wnd/sdl/SdlIBusAddress.h"
#include "appframe/wnd/sdl/SdlKeyboard.h"
#include "appframe/wnd/sdl/SdlX11ImeKeys.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlinputmethod {

// Whether the backend's IBus client is used (decided as SDL's video starts), and IBUS_ADDRESS
// as the program found it.
bool OwnClient = false;
std::string GivenAddress;

bool Set(const char* Value) { return Value && *Value; }

}  // namespace sdlinputmethod
}  // namespace

int TSdlInputMethod::StartVideo() {
  using namespace sdlinputmethod;
  // SDL 2.26 takes Fcitx where SDL_IM_MODULE or XMODIFIERS names it, else IBus.
  const char* Module = std::getenv("SDL_IM_MODULE");
  const char* Modifiers = std::getenv("XMODIFIERS");
  const bool Fcitx = Module ? std::strcmp(Module, "fcitx") == 0 : Modifiers && std::strstr(Modifiers, "@im=fcitx");
  const char* Driver = std::getenv("SDL_VIDEODRIVER");
  OwnClient = !Fcitx && (!Set(Driver) || std::strcmp(Driver, "x11") == 0) && Set(std::getenv("DISPLAY"));
  if (!OwnClient) return SDL_InitSubSystem(SDL_INIT_VIDEO);
  // SDL 2.26 starts its IBus client with its video, reading IBUS_ADDRESS as the path of a file
  // that holds the address; a file that holds none leaves SDL without IBus for the rest of the
  // process. The variable is given back as it was once the video runs (the programs the player
  // starts, and this client, read it as IBus means it).
  const char* Given = std::getenv("IBUS_ADDRESS");
  const std::optional<std::string> Saved = Given ? std::optional<std::string>(Given) : std::nullopt;
  GivenAddress = Saved.value_or("");
  setenv("IBUS_ADDRESS", "/dev/null", 1);
  const int Started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (Saved)
    setenv("IBUS_ADDRESS", Saved->c_str(), 1);
  else
    unsetenv("IBUS_ADDRESS");
  if (Started == 0 && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) OwnClient = false;
  return Started;
}

TSdlInputMethod::TSdlInputMethod(std::function<void()> Wake, TSdlImeRouter::TEmit Emit)
    : FClient(std::move(Wake)), FRouter(FClient, std::move(Emit), AnswerWaitMs) {}

TSdlInputMethod::~TSdlInputMethod() { Stop(); }

void TSdlInputMethod::SetTextInput(SDL_Window* Window, bool On) {
  using namespace sdlinputmethod;
  SdlSetTextInput(On);
  if (!OwnClient) return;
  if (!On) {
    if (!FWindow) return;
    FRouter.SetActive(false, 0);
    FClient.SetFocus(false);
    // System events stay on (the monitor list reads the server's reports from them); with the
    // router inactive, the keys' X events still queued are passed by and their keys come as keys.
    FWindow = nullptr;
    FXWindow = 0;
    return;
  }
  if (Window == FWindow) return;
  FWindow = Window;
  FXWindow = SdlX11Window(Window);
  if (!FClient.Running()) {
    std::string Why;
    const std::string Address = FindIBusAddress(GivenAddress, Why);
    if (!Why.empty()) GetLog()->LogOnce(u"Input method: " + FromUtf8(Why));
    if (!Address.empty()) FClient.Start(Address);
  }
  FRouter.SetActive(true, SDL_GetWindowID(Window));
  FClient.SetFocus(true);
  UpdateCursor();
  // SDL hands over each X event before it handles it: the keys go to IBus from there.
  if (FClient.Running()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void TSdlInputMethod::SetTextInputRect(SDL_Window* Window, const SDL_Rect& Rect) {
  FRect = Rect;
  if (Window == FWindow) UpdateCursor();
}

void TSdlInputMethod::UpdateCursor() {
  int32_t X = 0, Y = 0;
  if (!FWindow || !SdlX11ClientOrigin(FWindow, X, Y)) return;
  FClient.SetCursorLocation({X + FRect.x, Y + FRect.y, FRect.w, FRect.h});
}

void TSdlInputMethod::SysWm(const SDL_Event& E) {
  TImeKey Key;
  uint64_t XWindow = 0;
  if (!FRouter.Active() || !SdlX11ImeKey(E.syswm.msg, Key, XWindow)) return;
  const bool ForTheField = XWindow == FXWindow;
  // The window may have moved since the field said where its caret is.
  if (ForTheField && !Key.Release) UpdateCursor();
  FRouter.KeyArrives(Key, ForTheField, SDL_GetTicks64());
}

void TSdlInputMethod::Pump() { FRouter.Pump(SDL_GetTicks64()); }

int32_t TSdlInputMethod::WaitMs() const { return FRouter.WaitMs(SDL_GetTicks64()); }

void TSdlInputMethod::Stop() {
  FRouter.SetActive(false, 0);
  FClient.Stop();
}
