// Speed of the text hot paths against a plain reference doing the nearest simpler job.
// Each benchmark times its own operation as the iteration time and reports "ratio": our time
// divided by the reference's on the same input.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/ByteString.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/CaseFolding.h"
#include "foundation/TextConv.h"
#include "foundation/UTF8.h"

namespace {

// Runs Ours and Reference alternately, Repeat times each per turn (RunAgainst).
template <class TOurs, class TReference>
void Compare(benchmark::State& State, TOurs Ours, TReference Reference, int Repeat = 1) {
  RunAgainst(
      State, [] {},
      [&] {
        for (int I = 0; I < Repeat; ++I) Ours();
      },
      [&] {
        for (int I = 0; I < Repeat; ++I) Reference();
      });
}

std::vector<std::u16string> Keys() {
  std::vector<std::u16string> K;
  for (int I = 0; I < 256; ++I) K.push_back(u"Section" + FromUtf8(std::to_string(I)) + u":ObjectName.Property");
  return K;
}

}  // namespace

// Case-insensitive comparison of keys that differ in case against a case-sensitive comparison
// of equal keys (both run to the end of the key).
static void BM_CompareTextPart_vs_compare(benchmark::State& State) {
  const auto K = Keys();
  std::vector<std::u16string> Upper, Same;
  for (const auto& S : K) {
    Upper.push_back(FoldCase(S));
    Same.push_back(S);
  }
  Compare(
      State,
      [&] {
        for (size_t I = 0; I < K.size(); ++I)
          benchmark::DoNotOptimize(CompareTextPart(K[I], 1, INT32_MAX, Upper[I], 1, INT32_MAX));
      },
      [&] {
        for (size_t I = 0; I < K.size(); ++I) benchmark::DoNotOptimize(K[I].compare(Same[I]));
      });
}
BENCHMARK(BM_CompareTextPart_vs_compare)->UseManualTime();

// Folded text hash of UTF-8 keys against the raw byte hash of the same bytes.
static void BM_HashIgnoreCase_vs_HashBytes(benchmark::State& State) {
  std::vector<TByteString> K;
  for (const auto& S : Keys()) K.push_back(TByteString::FromUnicode(S + u"\u00C9t\u00E9"));
  Compare(
      State,
      [&] {
        for (const auto& S : K) benchmark::DoNotOptimize(S.HashIgnoreCase());
      },
      [&] {
        for (const auto& S : K) benchmark::DoNotOptimize(HashBytes(0, S.Data(), S.Length(), 0, S.Length()));
      });
}
BENCHMARK(BM_HashIgnoreCase_vs_HashBytes)->UseManualTime();

// The system UTF-8 decoder against the standard decoder of the OS boundary.
static void BM_UTF8BufToWide_vs_FromUtf8(benchmark::State& State) {
  std::string Text;
  for (int I = 0; I < 200; ++I) Text += "Caf\xC3\xA9 au lait, \xE2\x82\xAC 3.50; ";
  const auto* P = reinterpret_cast<const uint8_t*>(Text.data());
  const int32_t N = static_cast<int32_t>(Text.size());
  Compare(
      State,
      [&] {
        std::u16string S;
        benchmark::DoNotOptimize(UTF8BufToWide(P, N, 0, N, S));
        benchmark::DoNotOptimize(S.data());
      },
      [&] { benchmark::DoNotOptimize(FromUtf8(Text)); });
}
BENCHMARK(BM_UTF8BufToWide_vs_FromUtf8)->UseManualTime();

// The never-failing float parser against strtod.
static void BM_ToFloatDef_vs_strtod(benchmark::State& State) {
  const char* Texts[] = {"0.1", "1.5e2", "-123.456", "3.14159265358979", "42"};
  std::vector<TByteString> B;
  for (const char* T : Texts) B.push_back(TByteString::FromString(T));
  Compare(
      State,
      [&] {
        for (const auto& S : B) benchmark::DoNotOptimize(S.ToFloatDef(0));
      },
      [&] {
        for (const char* T : Texts) benchmark::DoNotOptimize(std::strtod(T, nullptr));
      });
}
BENCHMARK(BM_ToFloatDef_vs_strtod)->UseManualTime();

// Copying a shared byte string against copying the bytes.
static void BM_ByteStringCopy_vs_stringCopy(benchmark::State& State) {
  const std::string Text(200, 'x');
  const TByteString S = TByteString::FromString(Text);
  Compare(
      State,
      [&] {
        TByteString C = S;
        benchmark::DoNotOptimize(C.Data());
      },
      [&] {
        std::string C = Text;
        benchmark::DoNotOptimize(C.data());
      },
      1000);
}
BENCHMARK(BM_ByteStringCopy_vs_stringCopy)->UseManualTime();
