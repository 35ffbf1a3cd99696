#include "ShowFixtures.h"

#include <cstdio>

namespace {
namespace showfixtures_impl {

// A JSON string literal of S (the writer reads each line with json.loads).
std::string JsonString(const std::string& S) {
  std::string Out = "\"";
  for (const unsigned char C : S) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C < 0x20) {
      char Esc[8];
      std::snprintf(Esc, sizeof Esc, "\\u%04x", C);
      Out += Esc;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out + "\"";
}

}  // namespace showfixtures_impl
}  // namespace

std::vector<std::string> WriteShows(const TTempDir& Dir,
                                    const std::vector<std::pair<std::string, std::vector<std::string>>>& Shows) {
  std::vector<std::string> Paths;
  std::string Batch;
  for (const auto& [Name, Args] : Shows) {
    Paths.push_back(Dir.File(Name));
    Batch += "[" + showfixtures_impl::JsonString(Paths.back());
    for (const std::string& A : Args) Batch += ", " + showfixtures_impl::JsonString(A);
    Batch += "]\n";
  }
  RunToolScript("showwriter.py", {"--batch", Dir.Write("shows.batch", Batch)});
  return Paths;
}
