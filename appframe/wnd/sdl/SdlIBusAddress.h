#pragma once
// Where the IBus input method listens, found as IBus's own clients find it: the address in
// IBUS_ADDRESS, else the one in the file IBus writes for the display under the user's
// configuration folder (ibus/bus/<machine id>-<host>-<display number>), while the daemon that
// wrote it runs.
#include <cstdint>
#include <string>
#include <string_view>

// The environment the address file's place is worked out from (null: not set).
struct TIBusPlace {
  const char* AddressFile = nullptr;     // IBUS_ADDRESS_FILE: the file itself
  const char* WaylandDisplay = nullptr;  // WAYLAND_DISPLAY, taken before DISPLAY
  const char* Display = nullptr;         // DISPLAY
  const char* ConfigHome = nullptr;      // XDG_CONFIG_HOME
  const char* Home = nullptr;            // HOME
  std::string MachineId;
};

// The address file's path, "" where none can be worked out (no configuration folder).
std::string IBusAddressFilePath(const TIBusPlace& Place);

// The most an address file may hold; a larger one is refused.
constexpr size_t IBusAddressFileMost = 4096;

// What an address file says.
struct TIBusAddressFile {
  std::string Address;
  int64_t DaemonPid = 0;
};
// Reads an address file's text (lines IBUS_ADDRESS=... and IBUS_DAEMON_PID=...; a line
// starting with '#' is a comment). False, with the reason in Why, when it names no address or
// no daemon, or is larger than IBusAddressFileMost.
bool ReadIBusAddressFile(std::string_view Text, TIBusAddressFile& File, std::string& Why);

// Whether the player connects to Address: only through a Unix socket, where IBus listens (an
// address of another transport could have libdbus run a program, "unixexec:", or leave the
// machine). False with the reason in Why.
bool IBusAddressIsLocal(const std::string& Address, std::string& Why);

// IBus's address for this process: Given (IBUS_ADDRESS as the program found it) when not
// empty, else the address file's for the environment now. "" when there is none, with Why set
// where an address file was found but not taken (empty where IBus is simply not running).
std::string FindIBusAddress(const std::string& Given, std::string& Why);
