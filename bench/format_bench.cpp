// Format beside snprintf into a std::string, on the same format and data.
#include <benchmark/benchmark.h>

#include <string>

#include "OrvString.h"
#include "bench_text.h"
#include "std_reference.h"

namespace {

// Takes two C strings and an int, in that order. Variadic calls convert nothing to fit, so
// arguments must change together with this text.
constexpr const char* kFormat = "<p class=\"%s\">%s</p><!-- %d -->";

void BM_Format_COrvString(benchmark::State& state) {
  const std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  {
    COrvString check;
    check.Format(kFormat, "body", text.c_str(), 42);
    // This comparison also covers the std::string benchmark below, which calls the same StdFormat
    // and so has no check of its own.
    if (bench::StdFormat(kFormat, "body", text.c_str(), 42) != check.GetConstBuffer())
      return state.SkipWithError("formatted text differs");
  }
  for (auto _ : state) {
    COrvString s;
    s.Format(kFormat, "body", text.c_str(), 42);
    benchmark::DoNotOptimize(s);
  }
  // Counts the prose alone, not the fixed text around it: at 1024 bytes the result is 16 + 1024 +
  // 15 = 1055 characters long.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Format_std_string(benchmark::State& state) {
  const std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string s = bench::StdFormat(kFormat, "body", text.c_str(), 42);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Format_COrvString)->Apply(bench::TextSizes);
BENCHMARK(BM_Format_std_string)->Apply(bench::TextSizes);

}  // namespace
