#pragma once
// Packed shows for the tests, written by tests/tools/showwriter.py.
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

// Writes the show Name in Dir with the writer's Args and returns its path.
inline std::string WriteShow(const TTempDir& Dir, const std::string& Name, std::vector<std::string> Args) {
  const std::string Path = Dir.File(Name);
  Args.insert(Args.begin(), Path);
  RunToolScript("showwriter.py", Args);
  return Path;
}

// Writes several shows (name, writer arguments) in Dir in one run of the writer; returns their
// paths in order.
std::vector<std::string> WriteShows(const TTempDir& Dir,
                                    const std::vector<std::pair<std::string, std::vector<std::string>>>& Shows);

// The writer's fixed pattern: byte i is (i * 7 + i / 251) mod 256 ("#N" content).
inline std::string PatternBytes(size_t N) {
  std::string S(N, '\0');
  for (size_t I = 0; I < N; ++I) S[I] = static_cast<char>((I * 7 + I / 251) & 255);
  return S;
}

inline std::u16string U(const std::string& S) { return FromUtf8(S); }

// Raw deflate of Size zero bytes (about Size / 1000 bytes), made a megabyte at a time: a
// deflate bomb.
std::string RawZeroBomb(int64_t Size);
