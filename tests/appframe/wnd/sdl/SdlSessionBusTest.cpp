#include "appframe/wnd/sdl/SdlSessionBus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// A listening socket at Path, as a bus daemon leaves one; closed with the object.
class TListeningSocket {
 public:
  explicit TListeningSocket(const std::string& Path) : FFd(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
    FBound = FFd >= 0 && bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 && listen(FFd, 1) == 0;
  }
  ~TListeningSocket() {
    if (FFd >= 0) close(FFd);
  }
  bool Bound() const { return FBound; }

 private:
  int FFd;
  bool FBound = false;
};

// What the environment gives decides; only where nothing names a bus or listens for the user
// is the library told there is none, and an address the user gave is never replaced.
TEST(SdlSessionBus, OnlyWhereNoBusIsThereIsTheLibraryToldThereIsNone) {
  TTempDir WithSocket, WithFile, Empty;
  TListeningSocket Bus(WithSocket.File("bus"));
  ASSERT_TRUE(Bus.Bound());
  WithFile.Write("bus", "not a socket");
  const struct {
    const char* Address;  // null: unset
    const char* Runtime;
    TSessionBus Expected;
  } Cases[] = {
      {"unix:path=/run/user/1000/bus", nullptr, TSessionBus::Given},
      {"unix:path=/nowhere;autolaunch:", Empty.Path().c_str(), TSessionBus::AskedToStart},
      {"autolaunch:", nullptr, TSessionBus::AskedToStart},
      {"disabled:", nullptr, TSessionBus::Given},
      {nullptr, WithSocket.Path().c_str(), TSessionBus::AtRuntimeFolder},
      {"", WithSocket.Path().c_str(), TSessionBus::AtRuntimeFolder},
      {nullptr, WithFile.Path().c_str(), TSessionBus::NoBus},
      {nullptr, Empty.Path().c_str(), TSessionBus::NoBus},
      {nullptr, nullptr, TSessionBus::NoBus},
      {"", "", TSessionBus::NoBus},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Address ? C.Address : "(unset)") + " / " + (C.Runtime ? C.Runtime : "(unset)"));
    TScopedEnv Address("DBUS_SESSION_BUS_ADDRESS", C.Address);
    TScopedEnv Runtime("XDG_RUNTIME_DIR", C.Runtime);
    EXPECT_EQ(FindSessionBus(), C.Expected);
    EXPECT_EQ(KeepSessionBusFromStarting(), C.Expected);
    const char* After = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (C.Expected == TSessionBus::NoBus)
      EXPECT_STREQ(After, "disabled:");
    else if (C.Address)
      EXPECT_STREQ(After, C.Address);
    else
      EXPECT_EQ(After, nullptr);
  }
}

}  // namespace
