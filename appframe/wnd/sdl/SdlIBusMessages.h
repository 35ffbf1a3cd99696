#pragma once
// The messages of IBus's input context on its D-Bus bus: the calls the backend's IBus client
// makes, and the reading of what IBus sends back.
#include <dbus/dbus.h>

#include <cstdint>
#include <string>

#include "appframe/wnd/sdl/SdlImeLink.h"

// The most bytes of committed text taken from one message; a larger one is refused.
constexpr size_t IBusCommitMost = 16384;

// A method call of the input context at Path (Path null: of IBus itself, CreateInputContext);
// null when out of memory.
DBusMessage* NewIBusCall(const char* Path, const char* Method);
// ProcessKeyEvent for Key.
DBusMessage* NewIBusKeyCall(const char* Path, const TImeKey& Key);

// What the signal M of the input context at Path says: CommitText gives a Commit,
// ForwardKeyEvent a Forward. False for any other message, and for one of these that is not
// as IBus writes it or is too large (then with the reason in Why).
bool ReadIBusSignal(DBusMessage* M, const char* Path, TImeAnswer& Answer, std::string& Why);
