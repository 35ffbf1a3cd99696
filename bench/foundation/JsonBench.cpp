// The JSON reader against json-c: a generated document of about 4 MB (objects of names,
// strings with escapes, integers, floats, booleans and arrays) parsed into a tree by
// ParseJSON and by json_tokener_parse. Reports "ratio" (our time over json-c's) and the peak
// memory of one parse of each ("peak_MiB" ours, "ref_peak_MiB" json-c's).
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <stdexcept>
#include <string>

#include "bench/support/PeakMemory.h"
#include "bench/support/RunAgainst.h"
#include "foundation/ByteString.h"
#include "foundation/JSONReader.h"

namespace json_bench {  // own scope: other files of the unity batch use the same helper names

namespace {

std::string GenerateJson(size_t MinBytes) {
  std::string T = "{\"project\":\"Sommerfest\",\"version\":34,\"slides\":[";
  for (int I = 0; T.size() < MinBytes; ++I) {
    const std::string N = std::to_string(I);
    if (I) T += ',';
    T += "{\"name\":\"Slide " + N + " \\u2013 \\\"Intro\\\"\",\"duration\":5000,\"visible\":true,\"objects\":[";
    for (int J = 0; J < 4; ++J) {
      if (J) T += ',';
      T += "{\"file\":\"C:\\\\Shows\\\\IMG_" + N + "_" + std::to_string(J) + ".jpg\",\"left\":" + std::to_string(J * 120) +
           ",\"top\":" + std::to_string(I % 700) + ",\"opacity\":0.85,\"scale\":1.25e0,\"keys\":[0,0.5,1.2,-3.75,1500]," +
           "\"comment\":null}";
    }
    T += "]}";
  }
  return T + "]}";
}

const std::string& Document() {
  static const std::string D = GenerateJson(4 << 20);
  return D;
}

}  // namespace

static void BM_JSONParse_vs_jsonc(benchmark::State& State) {
  const std::string& Text = Document();
  const TByteString Bytes = TByteString::FromString(Text);
  auto Ours = [&] {
    TRef<TJSONItem> Root = ParseJSON(Bytes, nullptr);
    if (!Root) throw std::runtime_error("not parsed");
  };
  auto Theirs = [&] {
    json_object* Root = json_tokener_parse(Text.c_str());
    if (!Root) throw std::runtime_error("json-c did not parse");
    json_object_put(Root);
  };
  RunAgainst(State, [] {}, Ours, Theirs);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
  State.counters["peak_MiB"] = bench_peak::PeakMiB(Ours);
  State.counters["ref_peak_MiB"] = bench_peak::PeakMiB(Theirs);
}
BENCHMARK(BM_JSONParse_vs_jsonc)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace json_bench
