/*
 * Works out which address to use for IBus and refuses one that is not a plain Unix socket.
 * FindIBusAddress drives the rest: a given address goes straight to IBusAddressIsLocal, otherwise
 * IBusAddressFilePath names the file, ReadIBusAddressFile parses it, and the daemon's process is
 * looked for before the address is checked. An empty result with an empty Why means there was
 * nothing to find, while a filled Why explains a refusal.
 */
#include "appframe/wnd/sdl/SdlIBusAddress.h"

#include <dbus/dbus.h>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
namespace sdlibusaddress {

// A variable set to an empty string counts as not set.
bool Set(const char* Value) { return Value && *Value; }

}  // namespace sdlibusaddress
}  // namespace

std::string IBusAddressFilePath(const TIBusPlace& Place) {
  using namespace sdlibusaddress;
  if (Set(Place.AddressFile)) return Place.AddressFile;
  // "<host>-<display number>" of an X display ("host:number.screen", the host "unix" when
  // empty), or "unix-<name>" of a Wayland one.
  std::string Host = "unix", Number = "0";
  if (Set(Place.WaylandDisplay)) {
    Number = Place.WaylandDisplay;
  } else if (Set(Place.Display)) {
    const std::string_view D = Place.Display;
    const size_t Colon = D.find(':');
    Host = std::string(D.substr(0, Colon));
    // "box:10.0" has its colon at 3 and the dot at 6, so 6 - 3 - 1 = 2 characters give "10".
    // Without a dot the length comes out huge and substr stops at the end of the text; without a
    // colon the number stays "0".
    if (Colon != std::string_view::npos) Number = std::string(D.substr(Colon + 1, D.find('.', Colon + 1) - Colon - 1));
    if (Host.empty()) Host = "unix";
  }
  std::string Config;
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, as the XDG base directory rules
  // ask.
  if (Set(Place.ConfigHome) && Place.ConfigHome[0] == '/') Config = Place.ConfigHome;
  else if (Set(Place.Home)) Config = std::string(Place.Home) + "/.config";
  else return {};
  return Config + "/ibus/bus/" + Place.MachineId + "-" + Host + "-" + Number;
}

bool ReadIBusAddressFile(std::string_view Text, TIBusAddressFile& File, std::string& Why) {
  File = {};
  if (Text.size() > IBusAddressFileMost) {
    Why = "it is larger than " + std::to_string(IBusAddressFileMost) + " bytes";
    return false;
  }
  bool HasPid = false;
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    // The last line may lack its newline; Text then becomes empty, which ends the loop.
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.starts_with('#')) continue;
    constexpr std::string_view AddressKey = "IBUS_ADDRESS=", PidKey = "IBUS_DAEMON_PID=";
    if (Line.starts_with(AddressKey)) {
      File.Address = std::string(Line.substr(AddressKey.size()));
    } else if (Line.starts_with(PidKey)) {
      const std::string_view Digits = Line.substr(PidKey.size());
      int64_t Pid = 0;
      const auto [Past, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Pid);
      // The whole rest of the line must be a number from 1 to INT32_MAX: "12x" stops early and is
      // refused. The upper bound keeps the later cast to pid_t from changing the value, and 0 or a
      // negative number would make kill address process groups. Of several such lines the last one
      // counts.
      HasPid = Error == std::errc() && Past == Digits.data() + Digits.size() && Pid > 0 && Pid <= INT32_MAX;
      File.DaemonPid = HasPid ? Pid : 0;
    }
  }
  if (File.Address.empty()) Why = "it names no address";
  else if (!HasPid) Why = "it names no daemon";
  else return true;
  return false;
}

bool IBusAddressIsLocal(const std::string& Address, std::string& Why) {
  DBusAddressEntry** Entries = nullptr;
  int Count = 0;
  DBusError Error;
  dbus_error_init(&Error);
  if (!dbus_parse_address(Address.c_str(), &Entries, &Count, &Error)) {
    Why = "IBus's address \"" + Address + "\" cannot be read (" + (Error.message ? Error.message : "") + ")";
    dbus_error_free(&Error);
    return false;
  }
  // An address may list several alternatives separated by semicolons, and libdbus may try each of
  // them, so a single entry of another transport refuses the whole address.
  bool Local = Count > 0;
  for (int I = 0; I < Count; ++I)
    if (const char* Method = dbus_address_entry_get_method(Entries[I]); !Method || std::strcmp(Method, "unix") != 0)
      Local = false;
  dbus_address_entries_free(Entries);
  if (!Local) Why = "IBus's address \"" + Address + "\" was not taken: the player reaches IBus only through a Unix socket";
  return Local;
}

std::string FindIBusAddress(const std::string& Given, std::string& Why) {
  Why.clear();
  if (!Given.empty()) return IBusAddressIsLocal(Given, Why) ? Given : std::string();
  TIBusPlace Place;
  Place.AddressFile = std::getenv("IBUS_ADDRESS_FILE");
  Place.WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
  Place.Display = std::getenv("DISPLAY");
  Place.ConfigHome = std::getenv("XDG_CONFIG_HOME");
  Place.Home = std::getenv("HOME");
  if (char* Id = dbus_try_get_local_machine_id(nullptr)) {
    Place.MachineId = Id;
    dbus_free(Id);
  }
  const std::string Path = IBusAddressFilePath(Place);
  if (Path.empty()) return {};
  std::ifstream In(Path, std::ios::binary);
  if (!In) return {};  // IBus has not run for this display
  // One byte over the limit is asked for: a file of 4097 bytes or more fills the buffer and is
  // refused by its size, instead of being cut to 4096 and read as if complete.
  std::string Text(IBusAddressFileMost + 1, '\0');
  In.read(Text.data(), static_cast<std::streamsize>(Text.size()));
  Text.resize(static_cast<size_t>(In.gcount()));
  TIBusAddressFile File;
  if (!ReadIBusAddressFile(Text, File, Why)) {
    Why = "IBus's address file " + Path + " was not taken: " + Why;
    return {};
  }
  // A file left by a daemon that has ended names an address nobody listens on.
  if (kill(static_cast<pid_t>(File.DaemonPid), 0) != 0 && errno != EPERM) return {};
  return IBusAddressIsLocal(File.Address, Why) ? File.Address : std::string();
}
