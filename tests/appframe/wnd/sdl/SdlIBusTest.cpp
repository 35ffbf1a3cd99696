// The backend's IBus client's readers: where IBus's address file lies, what the file says, and
// the signals of the input context as IBus writes them.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <string>

#include "appframe/wnd/sdl/SdlIBusAddress.h"
#include "appframe/wnd/sdl/SdlIBusMessages.h"
#include "tests/appframe/wnd/sdl/IBusSignals.h"

// Each row gives the parts a path is made from and the path they must give. The row "a display on
// a host" splits "box:3" at the colon into host and number, giving "id-box-3"; an empty host, as
// in ":1", becomes "unix". A file named outright wins over all the rest, and with neither a
// configuration folder nor a home the path is empty.
TEST(SdlIBus, TheAddressFileLiesWhereIBusWritesItForTheDisplay) {
  const struct {
    const char* Name;
    TIBusPlace Place;
    std::string Expected;
  } Cases[] = {
      {"a local display", {nullptr, nullptr, ":1", "/cfg", "/home/u", "id"}, "/cfg/ibus/bus/id-unix-1"},
      {"a display's screen is left out", {nullptr, nullptr, ":12.0", "/cfg", "/home/u", "id"}, "/cfg/ibus/bus/id-unix-12"},
      {"a display on a host", {nullptr, nullptr, "box:3", "/cfg", nullptr, "id"}, "/cfg/ibus/bus/id-box-3"},
      {"Wayland's display before X11's", {nullptr, "wayland-0", ":1", "/cfg", nullptr, "id"},
       "/cfg/ibus/bus/id-unix-wayland-0"},
      {"no display", {nullptr, nullptr, nullptr, "/cfg", nullptr, "id"}, "/cfg/ibus/bus/id-unix-0"},
      {"the home's configuration folder", {nullptr, nullptr, ":0", nullptr, "/home/u", "id"},
       "/home/u/.config/ibus/bus/id-unix-0"},
      {"a relative configuration folder is not one", {nullptr, nullptr, ":0", "cfg", "/home/u", "id"},
       "/home/u/.config/ibus/bus/id-unix-0"},
      {"the file named outright", {"/run/ibus-addr", nullptr, ":0", "/cfg", nullptr, "id"}, "/run/ibus-addr"},
      {"no configuration folder", {nullptr, nullptr, ":0", nullptr, nullptr, "id"}, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(IBusAddressFilePath(C.Place), C.Expected) << C.Name;
}

// A file is taken only with both an address and a process number, in either order of lines. A
// value that fails, such as "7x", counts as missing as a whole: the number stays 0 and is not cut
// to 7.
TEST(SdlIBus, AnAddressFileIsTakenWithItsAddressAndItsDaemon) {
  const struct {
    const char* Name;
    std::string Text;
    bool Taken;
    std::string Address;
    int64_t Pid;
  } Cases[] = {
      {"as IBus writes it",
       "# This file is created by ibus-daemon, please do not modify it.\n# This file allows processes on the machine "
       "to find the\n# ibus session bus with the below address.\n# If the IBUS_ADDRESS environment variable is set, it "
       "will\n# be used rather than this file.\nIBUS_ADDRESS=unix:path=/tmp/ibus/dbus-x,guid=abc\nIBUS_DAEMON_PID=4242\n",
       true, "unix:path=/tmp/ibus/dbus-x,guid=abc", 4242},
      {"carriage returns, no last newline", "IBUS_DAEMON_PID=7\r\nIBUS_ADDRESS=unix:abstract=/tmp/x\r", true,
       "unix:abstract=/tmp/x", 7},
      {"a commented address is none", "#IBUS_ADDRESS=unix:path=/x\nIBUS_DAEMON_PID=7\n", false, "", 7},
      {"no daemon", "IBUS_ADDRESS=unix:path=/x\n", false, "unix:path=/x", 0},
      {"a daemon that is no number", "IBUS_ADDRESS=unix:path=/x\nIBUS_DAEMON_PID=7x\n", false, "unix:path=/x", 0},
      {"a daemon beyond any process number", "IBUS_ADDRESS=unix:path=/x\nIBUS_DAEMON_PID=99999999999\n", false,
       "unix:path=/x", 0},
      {"empty", "", false, "", 0},
      {"too large", "IBUS_ADDRESS=unix:path=/x\nIBUS_DAEMON_PID=7\n" + std::string(IBusAddressFileMost, '#'), false,
       "", 0},
  };
  // File and Why are made anew for each row, so that nothing left by an earlier row can pass for
  // this one's result.
  for (const auto& C : Cases) {
    TIBusAddressFile File;
    std::string Why;
    EXPECT_EQ(ReadIBusAddressFile(C.Text, File, Why), C.Taken) << C.Name;
    // The fields are compared for refused rows too. Without a daemon the address is still filled
    // in, while a text that is too large leaves both fields untouched although its first two lines
    // are good.
    EXPECT_EQ(File.Address, C.Address) << C.Name;
    EXPECT_EQ(File.DaemonPid, C.Pid) << C.Name;
    EXPECT_EQ(Why.empty(), C.Taken) << C.Name << ": " << Why;
  }
}

// IBus listens on a Unix socket; an address of any other transport is refused (libdbus's
// "unixexec:" would run a program, "tcp:" leave the machine).
TEST(SdlIBus, OnlyAUnixSocketAddressIsTaken) {
  // A D-Bus address may list several transports separated by semicolons, and libdbus tries them in
  // turn. That is why a list that starts with a Unix socket is still refused for its second entry.
  const struct {
    const char* Address;
    bool Taken;
  } Cases[] = {
      {"unix:path=/tmp/ibus/dbus-x,guid=abc", true},
      {"unix:abstract=/tmp/dbus-x,guid=abc", true},
      {"unixexec:path=/bin/sh,argv0=sh", false},
      {"tcp:host=example.org,port=7000", false},
      {"autolaunch:", false},
      {"unix:path=/tmp/x;unixexec:path=/bin/sh", false},
      {"no address", false},
      {"", false},
  };
  for (const auto& C : Cases) {
    std::string Why;
    EXPECT_EQ(IBusAddressIsLocal(C.Address, Why), C.Taken) << C.Address;
    EXPECT_EQ(Why.empty(), C.Taken) << C.Address << ": " << Why;
  }
}

namespace {
namespace sdlibustest {

constexpr const char* Context = "/org/freedesktop/IBus/InputContext_7";

}  // namespace sdlibustest
}  // namespace

// The reader has three outcomes: taken, passed over without a reason (another context's signal, or
// a kind that is not read), and refused with a reason (a commit of this context that cannot be
// used).
TEST(SdlIBus, SignalsOfTheInputContextAreReadAsIBusWritesThemAndNothingElse) {
  using sdlibustest::Context;
  const struct {
    const char* Name;
    // The table's rows own their messages: each is made while the table is built and released at
    // the end of its turn in the loop. The loop therefore uses EXPECT, which goes on to the
    // release after a failure.
    DBusMessage* Message;
    bool Taken;
    TImeAnswer::TKind Kind;
    std::string Text;
    bool Refused;  // with a reason
  } Cases[] = {
      {"a commit", IBusCommitSignal(Context, "\xED\x95\x9C"), true, TImeAnswer::Commit, "\xED\x95\x9C", false},
      {"a commit of another context", IBusCommitSignal("/org/freedesktop/IBus/InputContext_8", "x"), false,
       TImeAnswer::Commit, "", false},
      {"a commit of something that is no text", IBusCommitSignal(Context, "x", "IBusProperty"), false, TImeAnswer::Commit,
       "", true},
      {"a commit cut short", IBusCommitSignal(Context, "x", "IBusText", true), true, TImeAnswer::Commit, "x", false},
      {"a commit beyond the most taken", IBusCommitSignal(Context, std::string(IBusCommitMost + 1, 'x')), false,
       TImeAnswer::Commit, "", true},
      {"a preedit update is not read", dbus_message_new_signal(Context, IBusContextInterface, "UpdatePreeditText"),
       false, TImeAnswer::Commit, "", false},
  };
  for (const auto& C : Cases) {
    TImeAnswer A;
    std::string Why;
    EXPECT_EQ(ReadIBusSignal(C.Message, Context, A, Why), C.Taken) << C.Name;
    // The answer has a meaning only for a signal that was taken, so the other rows leave their
    // Kind and Text unchecked.
    if (C.Taken) {
      EXPECT_EQ(A.Kind, C.Kind) << C.Name;
      EXPECT_EQ(A.Text, C.Text) << C.Name;
    }
    EXPECT_EQ(!Why.empty(), C.Refused) << C.Name << ": " << Why;
    dbus_message_unref(C.Message);
  }
  // A key handed back: IBus's key code is X11's less 8, its release a modifier bit.
  DBusMessage* Forward = dbus_message_new_signal(Context, IBusContextInterface, "ForwardKeyEvent");
  // Bit 30 marks the release and bit 0 is Shift. Bit 25 is there to show that a modifier bit the
  // router has no use for is dropped.
  const dbus_uint32_t Keysym = 0xFF0D, Keycode = 28, State = (1u << 30) | (1u << 25) | 1u;
  dbus_message_append_args(Forward, DBUS_TYPE_UINT32, &Keysym, DBUS_TYPE_UINT32, &Keycode, DBUS_TYPE_UINT32, &State,
                           DBUS_TYPE_INVALID);
  TImeAnswer A;
  std::string Why;
  ASSERT_TRUE(ReadIBusSignal(Forward, Context, A, Why));
  EXPECT_EQ(A.Kind, TImeAnswer::Forward);
  // 28 + 8 gives key code 36, bit 30 has moved into the release flag, and of the state only
  // Shift's 1 is left.
  EXPECT_EQ(A.Key, (TImeKey{0xFF0D, 36, 1, true}));
  dbus_message_unref(Forward);
  // The key sent: the same numbering the other way.
  DBusMessage* Call = NewIBusKeyCall(Context, {0xFF0D, 36, 4, true});
  // libdbus reads the arguments only if their types match, so this also holds the call to three
  // unsigned 32-bit numbers in the order symbol, code, state.
  dbus_uint32_t Sent[3] = {};
  ASSERT_TRUE(dbus_message_get_args(Call, nullptr, DBUS_TYPE_UINT32, &Sent[0], DBUS_TYPE_UINT32, &Sent[1],
                                    DBUS_TYPE_UINT32, &Sent[2], DBUS_TYPE_INVALID));
  EXPECT_EQ(Sent[0], 0xFF0Du);
  EXPECT_EQ(Sent[1], 28u);
  // The release goes back into bit 30, beside Control's 4, which passes through unchanged.
  EXPECT_EQ(Sent[2], (1u << 30) | 4u);
  EXPECT_STREQ(dbus_message_get_member(Call), "ProcessKeyEvent");
  dbus_message_unref(Call);
}
