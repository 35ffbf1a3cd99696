/*
 * Builds the method calls sent to an IBus input context and turns the signals that come back into
 * TImeAnswer values. Both directions share the release bit and the key code shift of 8, so a key
 * handed back compares equal to the one sent. No state is kept between calls. A builder's message
 * belongs to its caller, while the reader only borrows the one it is given.
 */
#include "appframe/wnd/sdl/SdlIBusMessages.h"

#include <cstring>

namespace {
namespace sdlibusmessages {

constexpr const char* Service = "org.freedesktop.IBus";
constexpr const char* BusPath = "/org/freedesktop/IBus";
constexpr const char* ContextInterface = "org.freedesktop.IBus.InputContext";
// IBus's bit for a key's release in a key event's modifiers.
constexpr uint32_t ReleaseBit = 1u << 30;

// The text of an IBusText held in the variant at It: (s name "IBusText", a{sv}, s text, v
// attributes).
bool ReadText(DBusMessageIter& It, std::string& Text, std::string& Why) {
  DBusMessageIter Variant, Fields;
  if (dbus_message_iter_get_arg_type(&It) != DBUS_TYPE_VARIANT) return false;
  dbus_message_iter_recurse(&It, &Variant);
  if (dbus_message_iter_get_arg_type(&Variant) != DBUS_TYPE_STRUCT) return false;
  dbus_message_iter_recurse(&Variant, &Fields);
  const char* Name = nullptr;
  if (dbus_message_iter_get_arg_type(&Fields) != DBUS_TYPE_STRING) return false;
  dbus_message_iter_get_basic(&Fields, &Name);
  if (!Name || std::strcmp(Name, "IBusText") != 0) return false;
  // The attachments array is stepped over unread, but it must be there for the text to be the
  // third field.
  if (!dbus_message_iter_next(&Fields) || dbus_message_iter_get_arg_type(&Fields) != DBUS_TYPE_ARRAY) return false;
  if (!dbus_message_iter_next(&Fields) || dbus_message_iter_get_arg_type(&Fields) != DBUS_TYPE_STRING) return false;
  const char* Chars = nullptr;
  dbus_message_iter_get_basic(&Fields, &Chars);
  if (!Chars) return false;
  const size_t Size = std::strlen(Chars);
  // The only failure that sets Why here; for the others the caller supplies a general reason.
  if (Size > IBusCommitMost) {
    Why = "a committed text of " + std::to_string(Size) + " bytes (the most is " + std::to_string(IBusCommitMost) + ")";
    return false;
  }
  // Chars points into the message's own memory, so the text is copied to outlive it.
  Text.assign(Chars, Size);
  return true;
}

}  // namespace sdlibusmessages
}  // namespace

DBusMessage* NewIBusCall(const char* Path, const char* Method) {
  using namespace sdlibusmessages;
  // For IBus itself the interface has the same name as the service, hence Service twice.
  return Path ? dbus_message_new_method_call(Service, Path, ContextInterface, Method)
              : dbus_message_new_method_call(Service, BusPath, Service, Method);
}

// Key code 38 goes out as 30, and codes below 8 as 0 rather than wrapping round. Its release with
// Shift held (state 1) goes out with state 0x40000001.
DBusMessage* NewIBusKeyCall(const char* Path, const TImeKey& Key) {
  using namespace sdlibusmessages;
  DBusMessage* M = NewIBusCall(Path, "ProcessKeyEvent");
  if (!M) return nullptr;
  // IBus numbers keys as the kernel does: X11's key code less 8.
  const dbus_uint32_t Keysym = Key.Keysym, Keycode = Key.Keycode >= 8 ? Key.Keycode - 8 : 0,
                      State = Key.State | (Key.Release ? ReleaseBit : 0);
  if (!dbus_message_append_args(M, DBUS_TYPE_UINT32, &Keysym, DBUS_TYPE_UINT32, &Keycode, DBUS_TYPE_UINT32, &State,
                                DBUS_TYPE_INVALID)) {
    dbus_message_unref(M);
    return nullptr;
  }
  return M;
}

bool ReadIBusSignal(DBusMessage* M, const char* Path, TImeAnswer& Answer, std::string& Why) {
  using namespace sdlibusmessages;
  // Cleared first, so that false with an empty Why means the message was simply not one of these
  // signals.
  Why.clear();
  if (dbus_message_get_type(M) != DBUS_MESSAGE_TYPE_SIGNAL || !dbus_message_has_path(M, Path)) return false;
  DBusMessageIter It;
  if (dbus_message_is_signal(M, ContextInterface, "CommitText")) {
    Answer = {};
    Answer.Kind = TImeAnswer::Commit;
    if (dbus_message_iter_init(M, &It) && ReadText(It, Answer.Text, Why)) return true;
    if (Why.empty()) Why = "a committed text not written as IBus writes it";
    return false;
  }
  if (dbus_message_is_signal(M, ContextInterface, "ForwardKeyEvent")) {
    dbus_uint32_t Keysym = 0, Keycode = 0, State = 0;
    if (!dbus_message_get_args(M, nullptr, DBUS_TYPE_UINT32, &Keysym, DBUS_TYPE_UINT32, &Keycode, DBUS_TYPE_UINT32,
                               &State, DBUS_TYPE_INVALID)) {
      Why = "a key handed back not written as IBus writes it";
      return false;
    }
    Answer = {};
    Answer.Kind = TImeAnswer::Forward;
    Answer.Key.Keysym = Keysym;
    // 30 becomes 38 again; a code so large that adding 8 would wrap round to a small one becomes
    // 0.
    Answer.Key.Keycode = Keycode <= UINT32_MAX - 8 ? Keycode + 8 : 0;
    // Keeps the eight X11 modifier bits, Shift to Mod5; the release bit lies above them and is
    // read separately.
    Answer.Key.State = State & 0xFF;
    Answer.Key.Release = (State & ReleaseBit) != 0;
    return true;
  }
  return false;
}
