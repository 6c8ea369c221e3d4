// Split into 1,000, 100,000 and 1,000,000 pieces, beside splitting a
// std::string into a std::vector. Each round replaces the previous pieces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OrvString.h"
#include "std_reference.h"

namespace {

// Pieces of 1 to 12 characters, each followed by a comma.
std::string Separated(int nPieces) {
  // Three pieces give "a,bb,ccc,". Lengths repeat after 12 pieces and letters after 26, so piece
  // 12 is a single 'm'.
  std::string text;
  for (int i = 0; i < nPieces; ++i) {
    text.append(static_cast<size_t>(1 + i % 12), static_cast<char>('a' + i % 26));
    text += ',';
  }
  return text;
}

void BM_Split_COrvString(benchmark::State& state) {
  const int nPieces = static_cast<int>(state.range(0));
  const std::string text = Separated(nPieces);
  COrvString s(text.c_str());
  // Lives across the rounds, so disposing of the previous round's pieces is timed along with
  // making new ones.
  COrvList<COrvString> list;
  {
    std::vector<std::string> expected;
    bench::StdSplit(text, ',', expected);
    s.Split(',', list);
    size_t nAt = 0;
    // The list object is itself a node, but the pieces start at its m_pNext; the head's own m_data
    // is not compared.
    for (const COrvList<COrvString>* pNode = list.m_pNext; pNode; pNode = pNode->m_pNext, ++nAt) {
      // The bound is tested first, so a list with too many pieces fails here without reading past
      // the vector.
      if (nAt >= expected.size() || expected[nAt] != pNode->m_data.GetConstBuffer())
        return state.SkipWithError("pieces differ");
    }
    // Catches a list that ends early. The text's final comma adds no empty piece, so the count is
    // exactly nPieces.
    if (nAt != static_cast<size_t>(nPieces)) return state.SkipWithError("wrong number of pieces");
  }
  for (auto _ : state) {
    s.Split(',', list);
    benchmark::DoNotOptimize(list.m_pNext);
  }
  state.SetItemsProcessed(state.iterations() * nPieces);
}

void BM_Split_std_string(benchmark::State& state) {
  const int nPieces = static_cast<int>(state.range(0));
  const std::string text = Separated(nPieces);
  // Kept outside the loop as the list is: clear() destroys the strings but keeps the vector's
  // capacity, so later rounds need not grow it again.
  std::vector<std::string> pieces;
  for (auto _ : state) {
    bench::StdSplit(text, ',', pieces);
    benchmark::DoNotOptimize(pieces.data());
  }
  state.SetItemsProcessed(state.iterations() * nPieces);
}

BENCHMARK(BM_Split_COrvString)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split_std_string)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
