#pragma once
// Text input of the SDL backend with the input method. SDL's own text input gives the text of
// the keyboard layout (with dead keys and Compose, through X11's own input method); where IBus
// runs, on X11, the backend's own IBus client (SdlIBusClient.h) takes the keys of the text field
// in SDL's stead, and the key routing (SdlImeRouter.h) holds each key until IBus answered it.
// SDL's own IBus client stays off: it would take the keys too, and drops those the engine hands
// back. Only SdlWndAPI.cpp includes this.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "appframe/wnd/sdl/SdlIBusClient.h"
#include "appframe/wnd/sdl/SdlImeRouter.h"

class TSdlInputMethod {
 public:
  // How long a key waits for the input method's answer before it goes on as a key.
  static constexpr uint32_t AnswerWaitMs = 2000;

  // Starts SDL's video (SDL_InitSubSystem's result), with SDL's own IBus client off where the
  // backend's is to be used: on the x11 driver, unless the environment asks for Fcitx.
  static int StartVideo();

  // Wake: called on the IBus client's thread when it has something to take (Pump). Emit gets
  // SDL's input events and those the input method makes, in the order they are to be handled.
  TSdlInputMethod(std::function<void()> Wake, TSdlImeRouter::TEmit Emit);
  ~TSdlInputMethod();

  // Text input for Window's text field, on or off (off: Window may be any).
  void SetTextInput(SDL_Window* Window, bool On);
  // Where the text is typed in Window's client area.
  void SetTextInputRect(SDL_Window* Window, const SDL_Rect& Rect);
  // An X event SDL is about to handle (SDL_SYSWMEVENT).
  void SysWm(const SDL_Event& E);
  // SDL's input events (keys, text, mouse), in SDL's order.
  void Input(const SDL_Event& E) { FRouter.Input(E); }
  // Takes the input method's answers and lets go what they, or a wait that ran out, free.
  void Pump();
  // Milliseconds until a key's wait runs out, -1 while none waits.
  int32_t WaitMs() const;
  // Ends the IBus client (before SDL's video ends).
  void Stop();

 private:
  void UpdateCursor();

  TSdlIBusClient FClient;
  TSdlImeRouter FRouter;
  SDL_Window* FWindow = nullptr;  // the text field's window while text input runs
  uint64_t FXWindow = 0;
  SDL_Rect FRect{0, 0, 1, 1};
};
