// Find (a text and a character) beside std::string::find, on the same data.
#include <benchmark/benchmark.h>

#include <string>

#include "OrvString.h"
#include "bench_text.h"

namespace {

// Found only at the very end, so the whole text is searched.
constexpr const char* kNeedle = "forest zebra";
// Occurs in no word or separator of the prose, so its first match is the last byte of the
// haystack.
constexpr char kByte = '#';

// Overwrites the end of the prose, so the size stays as asked. The tail is 1 + 12 + 1 = 14
// characters, and the text must be at least that long or the subtraction wraps; the smallest size
// in use is 1024.
std::string Haystack(benchmark::State& state) {
  std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  const std::string tail = std::string(" ") + kNeedle + kByte;
  text.replace(text.size() - tail.size(), tail.size(), tail);
  return text;
}

void BM_FindText_COrvString(benchmark::State& state) {
  const std::string text = Haystack(state);
  COrvString s(text.c_str());
  // The needle's 12 characters and the final '#' make 13: in 1024 bytes it starts at 1011. The
  // prose contains "forest" too but never "zebra", so a search meets partial matches on the way
  // and must go on past them.
  if (s.Find(kNeedle) != static_cast<int>(text.size()) - 13) return state.SkipWithError("wrong position");
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(kNeedle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FindText_std_string(benchmark::State& state) {
  const std::string text = Haystack(state);
  if (text.find(kNeedle) != text.size() - 13) return state.SkipWithError("wrong position");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(kNeedle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FindChar_COrvString(benchmark::State& state) {
  const std::string text = Haystack(state);
  COrvString s(text.c_str());
  // The expected position comes from std::string::find, which the std::string benchmark in turn
  // checks against the last index.
  if (s.Find(kByte) != static_cast<int>(text.find(kByte))) return state.SkipWithError("wrong position");
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(kByte));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FindChar_std_string(benchmark::State& state) {
  const std::string text = Haystack(state);
  if (text.find(kByte) != text.size() - 1) return state.SkipWithError("wrong position");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(kByte));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FindText_COrvString)->Apply(bench::TextSizes);
BENCHMARK(BM_FindText_std_string)->Apply(bench::TextSizes);
BENCHMARK(BM_FindChar_COrvString)->Apply(bench::TextSizes);
BENCHMARK(BM_FindChar_std_string)->Apply(bench::TextSizes);

}  // namespace
