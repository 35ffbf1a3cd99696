// Any bytes as IBus's address file: besides crashes and undefined behaviour it checks that a
// file taken names an address of one line and a daemon that can be a process, and that an
// address the player connects to is a Unix socket's.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframe/wnd/sdl/SdlIBusAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TIBusAddressFile File;
  std::string Why;
  const bool Taken = ReadIBusAddressFile(std::string_view(reinterpret_cast<const char*>(Data), Size), File, Why);
  if (Taken != Why.empty()) std::abort();
  if (Taken && (File.Address.empty() || File.Address.find('\n') != std::string::npos || File.DaemonPid <= 0 ||
                File.DaemonPid > INT32_MAX))
    std::abort();
  if (Taken && IBusAddressIsLocal(File.Address, Why) && !File.Address.starts_with("unix:")) std::abort();
  return 0;
}
