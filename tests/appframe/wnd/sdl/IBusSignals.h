#pragma once
// The signals IBus's input context sends, made as IBus writes them, for the IBus client's tests.
#include <dbus/dbus.h>

#include <string>

inline constexpr const char* IBusContextInterface = "org.freedesktop.IBus.InputContext";

// A CommitText signal of the context at Path whose variant holds (Name, {}, Text, v) as IBus
// serializes an IBusText, with the text's attributes (the last v) left out where Short.
inline DBusMessage* IBusCommitSignal(const char* Path, const std::string& Text, const char* Name = "IBusText",
                                     bool Short = false) {
  DBusMessage* M = dbus_message_new_signal(Path, IBusContextInterface, "CommitText");
  DBusMessageIter It, Variant, Fields, Dict, Attrs;
  dbus_message_iter_init_append(M, &It);
  dbus_message_iter_open_container(&It, DBUS_TYPE_VARIANT, Short ? "(sa{sv}s)" : "(sa{sv}sv)", &Variant);
  dbus_message_iter_open_container(&Variant, DBUS_TYPE_STRUCT, nullptr, &Fields);
  dbus_message_iter_append_basic(&Fields, DBUS_TYPE_STRING, &Name);
  dbus_message_iter_open_container(&Fields, DBUS_TYPE_ARRAY, "{sv}", &Dict);
  dbus_message_iter_close_container(&Fields, &Dict);
  const char* Chars = Text.c_str();
  dbus_message_iter_append_basic(&Fields, DBUS_TYPE_STRING, &Chars);
  if (!Short) {
    const dbus_uint32_t None = 0;
    dbus_message_iter_open_container(&Fields, DBUS_TYPE_VARIANT, "u", &Attrs);
    dbus_message_iter_append_basic(&Attrs, DBUS_TYPE_UINT32, &None);
    dbus_message_iter_close_container(&Fields, &Attrs);
  }
  dbus_message_iter_close_container(&Variant, &Fields);
  dbus_message_iter_close_container(&It, &Variant);
  return M;
}
