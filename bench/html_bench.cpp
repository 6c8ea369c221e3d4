// MakeProperHtml beside a plain std::string escaper of the same rules, on
// prose with markup and on a hostile text of ampersands without semicolons.
// Each round escapes a fresh copy of the text on both sides.
#include <benchmark/benchmark.h>

#include <string>

#include "OrvString.h"
#include "bench_text.h"
#include "std_reference.h"

namespace {

std::string TextFor(benchmark::State& state, bool bHostile) {
  const size_t nBytes = static_cast<size_t>(state.range(0));
  return bHostile ? bench::HostileAmpersands(nBytes) : bench::ProseWithMarkup(nBytes);
}

void BM_Html_COrvString(benchmark::State& state, bool bHostile) {
  const std::string text = TextFor(state, bHostile);
  const COrvString source(text.c_str());
  {
    COrvString check(source);
    check.MakeProperHtml(false);
    if (bench::StdEscapeHtml(text, false) != check.GetConstBuffer())
      return state.SkipWithError("escaped text differs");
  }
  for (auto _ : state) {
    COrvString s(source);
    s.MakeProperHtml(false);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Html_std_string(benchmark::State& state, bool bHostile) {
  const std::string text = TextFor(state, bHostile);
  for (auto _ : state) {
    std::string s(text);
    s = bench::StdEscapeHtml(s, false);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_Html_COrvString, prose, false)->Apply(bench::TextSizes);
BENCHMARK_CAPTURE(BM_Html_std_string, prose, false)->Apply(bench::TextSizes);
BENCHMARK_CAPTURE(BM_Html_COrvString, hostile, true)->Apply(bench::TextSizes);
BENCHMARK_CAPTURE(BM_Html_std_string, hostile, true)->Apply(bench::TextSizes);

}  // namespace
