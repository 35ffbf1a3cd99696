// The loading path of every project file: a generated project of about 10 MB parsed into a
// tree document and written back, in MB/s, each against a plain reference on the same text
// (splitting it into lines; joining those lines again), and key lookups against a standard
// hash map over folded keys. "ratio" is our time divided by the reference's; the parse also
// reports the peak memory of one load and of one split.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/PeakMemory.h"
#include "bench/support/RunAgainst.h"
#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "foundation/TextSaver.h"

namespace {

// A project file of at least MinBytes: slides holding image and text objects with key
// frames, names in several scripts, comments and blank lines; UTF-8 with a byte-order mark.
std::string GenerateProject(size_t MinBytes) {
  std::string T = "\xEF\xBB\xBF; generated project\r\n[Main]\r\nminorversion=34\r\ntitle=Sommerfest \xC3\x9C" "bersicht\r\n\r\n";
  T += "[Slides]\r\n";
  for (int I = 0; MinBytes > T.size(); ++I) {
    const std::string N = std::to_string(I);
    T += "object Slide" + N + ":Slide\r\n  name=Slide " + N + " \xE2\x80\x93 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n";
    T += "  duration=5000\r\n  transition=Fade,1000\r\n";
    for (int J = 0; J < 4; ++J) {
      const std::string M = std::to_string(J);
      T += "  object Image" + M + ":Image\r\n";
      T += "    file=C:\\Shows\\Pictures\\IMG_" + N + "_" + M + ".jpg\r\n";
      T += "    left=" + std::to_string(J * 120) + "\r\n    top=" + std::to_string(I % 700) + "\r\n";
      T += "    width=1920\r\n    height=1080\r\n    opacity=0.85\r\n";
      T += "    keyframes=0,0,0,1,1;1500,0.5,0.25,1.2,0.8;3000,1,1,1,1\r\n";
      T += "  end\r\n";
    }
    T += "  ; caption\r\n  object Caption:Text\r\n    text=Caf\xC3\xA9 du matin, Bild " + N + "\r\n";
    T += "    font=Liberation Sans,32,#FFFFFF,bold\r\n  end\r\nend\r\n\r\n";
  }
  return T;
}

const std::string& Project() {
  static const std::string P = GenerateProject(10 << 20);
  return P;
}

TRef<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

// The reference reading: the text split into lines, each line copied out.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.emplace_back(Text, Start, End - Start);
    Start = End + 1;
    if (Start < Text.size() && Text[Start - 1] == '\r' && Text[Start] == '\n') ++Start;
  }
  return Lines;
}

}  // namespace

static void BM_IniParse_vs_SplitLines(benchmark::State& State) {
  const std::string& Text = Project();
  auto Stream = StreamOf(Text);
  auto Ini = MakeRef<TIniFile>();
  std::vector<std::string> Lines;
  RunAgainst(
      State, [&] { Stream->SetPosition(0); },
      [&] {
        if (!Ini->LoadFromStream(Stream.Get())) State.SkipWithError("not loaded");
      },
      [&] { Lines = SplitLines(Text); });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
  // The memory of one load into a new document (the stream's copy of the file not counted),
  // beside the split lines'; the text is about 10 MiB.
  Ini = nullptr;
  Lines = {};
  State.counters["peak_MiB"] = bench_peak::PeakMiB([&] {
    Stream->SetPosition(0);
    auto Doc = MakeRef<TIniFile>();
    Doc->LoadFromStream(Stream.Get());
  });
  State.counters["ref_peak_MiB"] = bench_peak::PeakMiB([&] { benchmark::DoNotOptimize(SplitLines(Text).data()); });
}
BENCHMARK(BM_IniParse_vs_SplitLines)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_IniWrite_vs_JoinLines(benchmark::State& State) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromStream(StreamOf(Project()).Get());
  const std::vector<std::string> Lines = SplitLines(Project());
  size_t Written = 0;
  RunAgainst(
      State, [] {},
      [&] {
        auto Saver = MakeRef<TBytesTextSaver>();
        Saver->WriteBOM();
        Saver->Write(Ini.Get());
        Saver->Finish();
        Written = Saver->Buffer().size();
      },
      [&] {
        std::string Out;
        for (const std::string& L : Lines) (Out += L) += "\r\n";
        benchmark::DoNotOptimize(Out.data());
      });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Written));
}
BENCHMARK(BM_IniWrite_vs_JoinLines)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every key of a list of N keys looked up in other letter case, against an unordered_map
// over folded keys (the query folded first, as a case-insensitive lookup must).
static void BM_IniFindItem_vs_unordered_map(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto L = MakeRef<TIniObject>();
  std::unordered_map<std::u16string, TIniItem*> Map;
  std::vector<std::u16string> Queries;
  for (int I = 0; I < N; ++I) {
    const std::u16string Key = u"Property" + FromUtf8(std::to_string(I)) + u"_\u00C9t\u00E9";
    TIniItem* Item = L->ForceItem(Key);
    Map.emplace(FoldCase(Key), Item);
    Queries.push_back(u"pROPERTY" + FromUtf8(std::to_string(I)) + u"_\u00E9T\u00C9");
  }
  TIniList::FindItem(L.Get(), Queries[0]);  // builds the hash table
  RunAgainst(
      State, [] {},
      [&] {
        for (const auto& Q : Queries) benchmark::DoNotOptimize(TIniList::FindItem(L.Get(), Q));
      },
      [&] {
        for (const auto& Q : Queries) benchmark::DoNotOptimize(Map.find(FoldCase(Q)));
      });
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * N);
}
BENCHMARK(BM_IniFindItem_vs_unordered_map)->Arg(100)->Arg(10000)->UseManualTime();
