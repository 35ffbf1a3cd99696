// Inflate throughput of TInflateStream against zlib's plain uncompress of the same data.
// Every benchmark times its own operation as the iteration time and reports "ratio": its
// time divided by the reference's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/MemoryStream.h"
#include "foundation/PartialStream.h"
#include "foundation/ZLib.h"
#include "tests/support/DeflateData.h"

namespace {

// Text-like data with some noise: compresses about 3:1, as show entries do.
std::string MakeData(size_t N) {
  std::string S(N, '\0');
  uint32_t X = 1;
  for (size_t I = 0; I < N; ++I) {
    X = X * 1664525u + 1013904223u;
    S[I] = (X >> 29) == 0 ? static_cast<char>(X >> 8) : "<slide name=\"Intro\" time=\"4000\"/>\r\n"[I % 35];
  }
  return S;
}

struct TInflateData {
  explicit TInflateData(size_t N) : Plain(MakeData(N)), Raw(DeflateData(Plain, -15)), Wrapped(DeflateData(Plain, 15)) {
    File = MakeRef<TMemoryStream>();
    const std::string Framed = "header" + Raw + "trailer";
    File->WriteBuf(Framed.data(), static_cast<int32_t>(Framed.size()) - 1, static_cast<int32_t>(Framed.size()));
  }
  std::string Plain, Raw, Wrapped;
  TRef<TMemoryStream> File;  // the raw data as an entry of a larger file
};

void Uncompress(const TInflateData& D, std::vector<uint8_t>& Out) {
  uLongf Len = static_cast<uLongf>(Out.size());
  if (uncompress(Out.data(), &Len, reinterpret_cast<const Bytef*>(D.Wrapped.data()), D.Wrapped.size()) != Z_OK ||
      Len != D.Plain.size())
    throw std::runtime_error("uncompress");
}

}  // namespace

// Reads the whole entry from a TInflateStream over a window of the file into one buffer.
static void BM_InflateStreamRead_vs_uncompress(benchmark::State& State) {
  const TInflateData D(static_cast<size_t>(State.range(0)));
  std::vector<uint8_t> Ours(D.Plain.size()), Ref(D.Plain.size());
  const int32_t Piece = static_cast<int32_t>(State.range(1));
  RunAgainst(
      State, [] {},
      [&] {
        auto Window = MakeRef<TPartialStream>(D.File.Get(), 6, static_cast<int64_t>(D.Raw.size()), false);
        auto In = MakeRef<TInflateStream>(Window.Get(), -1);
        size_t Done = 0;
        for (;;) {
          const int32_t Want = static_cast<int32_t>(std::min<size_t>(Piece, Ours.size() - Done));
          const int32_t Got = Want > 0 ? In->Read(Ours.data() + Done, Want - 1, 0, Want) : 0;
          if (Got <= 0) break;
          Done += Got;
        }
        if (Done != D.Plain.size()) throw std::runtime_error("short inflate");
      },
      [&] { Uncompress(D, Ref); });
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(D.Plain.size()));
}
BENCHMARK(BM_InflateStreamRead_vs_uncompress)
    ->Args({1 << 20, 32768})
    ->Args({16 << 20, 32768})
    ->Args({16 << 20, 1 << 20})
    ->UseManualTime();

// The packed-show loader's path: a window of the file, a TInflateStream of unknown size over
// it, copied whole into a memory stream; against uncompress into a new buffer of the output's
// size (each side takes its output memory afresh, as a load does).
static void BM_InflateStreamLoad_vs_uncompress(benchmark::State& State) {
  const TInflateData D(static_cast<size_t>(State.range(0)));
  RunAgainst(
      State, [] {},
      [&] {
        auto Window = MakeRef<TPartialStream>(D.File.Get(), 6, static_cast<int64_t>(D.Raw.size()), false);
        auto In = MakeRef<TInflateStream>(Window.Get(), -1);
        auto Entry = MakeRef<TMemoryStream>();
        Entry->LoadFromStream(In.Get());
        if (Entry->GetSize() != static_cast<int64_t>(D.Plain.size())) throw std::runtime_error("short inflate");
      },
      [&] {
        std::unique_ptr<uint8_t[]> Out(new uint8_t[D.Plain.size()]);
        uLongf Len = static_cast<uLongf>(D.Plain.size());
        if (uncompress(Out.get(), &Len, reinterpret_cast<const Bytef*>(D.Wrapped.data()), D.Wrapped.size()) != Z_OK)
          throw std::runtime_error("uncompress");
        benchmark::DoNotOptimize(Out.get());
      });
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(D.Plain.size()));
}
BENCHMARK(BM_InflateStreamLoad_vs_uncompress)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseManualTime();
