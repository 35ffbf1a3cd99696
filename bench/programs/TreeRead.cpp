// bench_tree_read: reads one text file once, in a process of its own, for bench_foundation's
// fresh-process benchmark of the tree document, and prints one line on its standard output:
// the seconds the read took, the peak resident memory it added (MiB) and the file's bytes.
//
//   bench_tree_read tree|lines stream|file FILE
//
// "tree" loads a tree document, "lines" the plain reference (the text split into lines).
// "stream" times the reading of the file's bytes already in memory (a memory stream for the
// document, as the packed-show loader hands an entry over), "file" the reading from the file
// name (the document's LoadFromFile). Exit status 1 with a message on standard error when the
// file cannot be read.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/PeakMemory.h"
#include "bench/support/SplitLines.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"

namespace {

// The whole file in one read into a string of its size.
bool ReadWholeFile(const char* Name, std::string& Text) {
  std::FILE* F = std::fopen(Name, "rb");
  if (!F) return false;
  bool Ok = std::fseek(F, 0, SEEK_END) == 0;
  const long Size = Ok ? std::ftell(F) : -1;
  Ok = Size >= 0 && std::fseek(F, 0, SEEK_SET) == 0;
  if (Ok) {
    Text.resize(static_cast<size_t>(Size));
    Ok = std::fread(Text.data(), 1, Text.size(), F) == Text.size();
  }
  std::fclose(F);
  return Ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "tree") != 0 && std::strcmp(argv[1], "lines") != 0) ||
      (std::strcmp(argv[2], "stream") != 0 && std::strcmp(argv[2], "file") != 0)) {
    std::fprintf(stderr, "usage: bench_tree_read tree|lines stream|file FILE\n");
    return 2;
  }
  const bool Tree = std::strcmp(argv[1], "tree") == 0;
  const bool FromFile = std::strcmp(argv[2], "file") == 0;
  InitializeFileStreams();

  std::string Text;
  if (!ReadWholeFile(argv[3], Text) || Text.empty()) {
    std::fprintf(stderr, "bench_tree_read: cannot read %s\n", argv[3]);
    return 1;
  }
  const auto Bytes = static_cast<long long>(Text.size());
  TRef<TMemoryStream> Stream;
  if (Tree && !FromFile) {
    Stream = MakeRef<TMemoryStream>();
    Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
    Stream->SetPosition(0);
  }
  // The file's bytes are read (into the page cache and, for "stream", into memory) before the
  // timed part; "file" drops its copy so that only the timed read holds one.
  if (FromFile) std::string().swap(Text);

  using TClock = std::chrono::steady_clock;
  double Seconds = 0;
  bool Read = true;
  auto Doc = MakeRef<TIniFile>();
  std::vector<std::string> Lines;
  const double PeakMiB = bench_peak::PeakMiB([&] {
    const auto T0 = TClock::now();
    if (Tree) {
      Read = FromFile ? Doc->LoadFromFile(FromUtf8(argv[3])) : Doc->LoadFromStream(Stream.Get());
    } else {
      std::string Own;
      if (FromFile) Read = ReadWholeFile(argv[3], Own);
      Lines = bench_lines::SplitLines(FromFile ? Own : Text);
    }
    Seconds = std::chrono::duration<double>(TClock::now() - T0).count();
  });
  if (!Read) {
    std::fprintf(stderr, "bench_tree_read: %s was not read\n", argv[3]);
    return 1;
  }
  std::printf("%.9f %.3f %lld\n", Seconds, PeakMiB, Bytes);
  return 0;
}
