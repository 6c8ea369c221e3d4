// Deterministic texts that both sides of every benchmark work on.
#ifndef QUILLON_BENCH_BENCH_TEXT_H
#define QUILLON_BENCH_BENCH_TEXT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The sizes every text benchmark runs at: 1 KB, 1 MB and 64 MB.
constexpr int kSmall = 1 << 10;
constexpr int kMedium = 1 << 20;
constexpr int kLarge = 1 << 26;

inline void TextSizes(benchmark::internal::Benchmark* pBenchmark) {
  pBenchmark->Arg(kSmall)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
}

// A fixed pseudo-random sequence, so every run measures the same text.
class Sequence {
 public:
  size_t Next(size_t nBound) {
    m_nState = m_nState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>(m_nState >> 33) % nBound;
  }

 private:
  uint64_t m_nState = 42;
};

// Words of ordinary English prose, cut to exactly nBytes.
inline std::string Prose(size_t nBytes) {
  static const char* const kWords[] = {
      "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then",
      "runs", "away", "into", "a", "forest", "where", "it", "meets", "other", "animals",
      "of", "many", "kinds", "while", "rain", "falls", "on", "leaves", "in", "autumn",
  };
  Sequence seq;
  std::string text;
  text.reserve(nBytes + 16);
  while (text.size() < nBytes) {
    text += kWords[seq.Next(sizeof kWords / sizeof *kWords)];
    text += seq.Next(12) == 0 ? ".\n" : " ";
  }
  text.resize(nBytes);
  return text;
}

// Prose with the markup and references that a page's text carries: tags,
// quotes, listed and unlisted entity references, bare ampersands.
inline std::string ProseWithMarkup(size_t nBytes) {
  static const char* const kMarkup[] = {
      "<b>", "</b>", "<a href=\"x.html\">", "</a>", "&amp;", "&copy;", "&#169;",
      "AT&T", "\"quoted\"", "&nbsp;", "a < b", "&AMP;", "R&D;",
  };
  Sequence seq;
  const std::string prose = Prose(nBytes);
  std::string text;
  text.reserve(nBytes + 32);
  size_t nAt = 0;
  while (text.size() < nBytes) {
    const size_t nRun = 20 + seq.Next(60);
    text.append(prose, nAt % prose.size(), nRun);
    nAt += nRun;
    text += kMarkup[seq.Next(sizeof kMarkup / sizeof *kMarkup)];
  }
  text.resize(nBytes);
  return text;
}

// Ampersands and no semicolon anywhere: the costly case of a forward scan.
inline std::string HostileAmpersands(size_t nBytes) {
  static const char kPattern[] = "&&amp&lt &a&&copy &";
  std::string text;
  text.reserve(nBytes + sizeof kPattern);
  while (text.size() < nBytes) text += kPattern;
  text.resize(nBytes);
  return text;
}

}  // namespace bench

#endif  // QUILLON_BENCH_BENCH_TEXT_H
