// Replace beside a find-and-append loop over std::string, on the same data.
// Each round starts from a fresh copy of the text on both sides.
#include <benchmark/benchmark.h>

#include <string>

#include "OrvString.h"
#include "bench_text.h"
#include "std_reference.h"

namespace {

// A frequent word replaced by a longer text, so the result grows.
constexpr const char* kPattern = "the";
constexpr const char* kReplacement = "THE!";

void BM_Replace_COrvString(benchmark::State& state) {
  const std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  const COrvString source(text.c_str());
  {
    std::string expected = text;
    const int nExpected = bench::StdReplaceAll(expected, kPattern, kReplacement);
    COrvString check(source);
    if (check.Replace(kPattern, kReplacement) != nExpected || expected != check.GetConstBuffer())
      return state.SkipWithError("replaced text differs");
  }
  for (auto _ : state) {
    COrvString s(source);
    benchmark::DoNotOptimize(s.Replace(kPattern, kReplacement));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Replace_std_string(benchmark::State& state) {
  const std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string s(text);
    benchmark::DoNotOptimize(bench::StdReplaceAll(s, kPattern, kReplacement));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Replace_COrvString)->Apply(bench::TextSizes);
BENCHMARK(BM_Replace_std_string)->Apply(bench::TextSizes);

}  // namespace
