/*
 * Makes a uniquely named folder with mkdtemp and deletes it at the end. Clean-up passes error
 * codes, so a failure there does not throw from the destructor.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TTempDir::TTempDir() {
  const char* Base = std::getenv("TMPDIR");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/vyktest-XXXXXX";
  // mkdtemp replaces the X characters in place, so Templ then holds the real path.
  if (!mkdtemp(Templ.data())) throw std::runtime_error("cannot create a temporary folder");
  FPath = Templ;
}

TTempDir::~TTempDir() {
  std::error_code Ec;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
  // Make read-only folders made by a test removable again.
  for (auto It = std::filesystem::recursive_directory_iterator(FPath, Ec);
       !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec)) {
    // Links are skipped because permissions would follow them and change a folder outside this
    // one. Each folder gets its rights before the increment enters it.
    if (It->is_directory(Ec) && !It->is_symlink(Ec))
      std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, Ec);
  }
  std::filesystem::remove_all(FPath, Ec);
}

std::string TTempDir::Write(const std::string& Name, const std::string& Bytes) const {
  const std::string P = File(Name);
  std::ofstream(P, std::ios::binary) << Bytes;
  return P;
}

std::string TTempDir::Read(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}
