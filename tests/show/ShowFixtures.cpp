/*
 * Makes input for the show tests: batches of show files written by one run of a script, and a raw
 * deflate stream of zeros that inflates to a chosen size. Each show becomes one JSON line, its
 * path first and then the writer's arguments, and the script gets the file that holds these lines.
 * Escaping control characters keeps a line break inside an argument from splitting its line.
 */
#include "ShowFixtures.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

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

std::string RawZeroBomb(int64_t Size) {
  z_stream Z{};
  if (deflateInit2(&Z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  const std::string Zeros(1 << 20, '\0');
  std::string Out;
  char Buffer[65536];
  // A Size of 0 still makes one pass with Z_FINISH, so the result is a complete, empty stream.
  for (int64_t Left = Size;;) {
    const int64_t Now = std::min<int64_t>(Left, static_cast<int64_t>(Zeros.size()));
    Left -= Now;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Zeros.data()));
    Z.avail_in = static_cast<uInt>(Now);
    const int Flush = Left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int Result;
    do {
      Z.next_out = reinterpret_cast<Bytef*>(Buffer);
      Z.avail_out = sizeof Buffer;
      Result = deflate(&Z, Flush);
      Out.append(Buffer, sizeof Buffer - Z.avail_out);
    } while (Z.avail_out == 0 || (Flush == Z_FINISH && Result != Z_STREAM_END));
    // The stream is finished once nothing is left.
    if (Left == 0) break;
  }
  deflateEnd(&Z);
  return Out;
}
