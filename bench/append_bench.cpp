// Appending characters and C strings, beside std::string on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrvString.h"
#include "bench_text.h"

namespace {

// Takes either string type, so both benchmarks run the same loop and differ only in the operator
// += they call.
template <class Str>
void AppendChars(Str& s, const std::string& text) {
  for (char ch : text) s += ch;
}

// The words of the text, each with its following separator, as C strings
// laid end to end in one buffer.
struct Words {
  // Each piece runs through its separator. For "the fox" the storage becomes "the ", a NUL, "fox",
  // a NUL, with starts 0 and 5. An empty text skips the loop, so size() - 1 is never computed on
  // it.
  explicit Words(const std::string& text) : m_text(text) {
    std::vector<size_t> starts;
    for (size_t nAt = 0; nAt < text.size();) {
      // When no separator is left, find_first_of gives npos and min picks the last index, so nEnd
      // becomes text.size(): in "the fox" the second piece has min(npos, 6) + 1 = 7.
      const size_t nEnd = std::min(text.find_first_of(" \n", nAt), text.size() - 1) + 1;
      starts.push_back(m_storage.size());
      m_storage.append(text, nAt, nEnd - nAt);
      m_storage += '\0';
      nAt = nEnd;
    }
    // Pointers are taken only once the storage is complete, since an append may move the buffer.
    // The storage must stay unchanged while they are in use.
    for (size_t nStart : starts) m_pointers.push_back(m_storage.c_str() + nStart);
  }
  std::string m_text;
  std::string m_storage;
  std::vector<const char*> m_pointers;
};

template <class Str>
void AppendWords(Str& s, const Words& words) {
  for (const char* psz : words.m_pointers) s += psz;
}

bool Same(const COrvString& s, const std::string& text) {
  return static_cast<size_t>(s.GetLength()) == text.size() && text == s.GetConstBuffer();
}
bool Same(const std::string& s, const std::string& text) { return s == text; }

template <class Str>
void BM_AppendChar(benchmark::State& state) {
  const std::string text = bench::Prose(static_cast<size_t>(state.range(0)));
  {
    // One untimed pass proves the result before anything is measured.
    Str check;
    AppendChars(check, text);
    if (!Same(check, text)) return state.SkipWithError("appended text differs");
  }
  for (auto _ : state) {
    // A new string every round, so growth from empty is part of the measured cost.
    Str s;
    AppendChars(s, text);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <class Str>
void BM_AppendCString(benchmark::State& state) {
  const Words words(bench::Prose(static_cast<size_t>(state.range(0))));
  {
    Str check;
    AppendWords(check, words);
    if (!Same(check, words.m_text)) return state.SkipWithError("appended text differs");
  }
  for (auto _ : state) {
    Str s;
    AppendWords(s, words);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_AppendChar<COrvString>)->Apply(bench::TextSizes);
BENCHMARK(BM_AppendChar<std::string>)->Apply(bench::TextSizes);
BENCHMARK(BM_AppendCString<COrvString>)->Apply(bench::TextSizes);
BENCHMARK(BM_AppendCString<std::string>)->Apply(bench::TextSizes);

}  // namespace
