// Shared by the fuzz targets: input reading and a check that stops the run.
#ifndef QUILLON_FUZZ_FUZZ_CHECK_H
#define QUILLON_FUZZ_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A failed check must stop both libFuzzer (which then saves the input) and
// the replay program (whose CTest run then fails), so it aborts.
#define FUZZ_CHECK(cond, ...)                                                         \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                              \
      std::fprintf(stderr, "\n");                                                     \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// Reads the fuzz input front to back; past its end every read gives 0.
class FuzzReader {
 public:
  FuzzReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  bool Empty() const { return m_n == 0; }
  size_t Left() const { return m_n; }
  uint8_t Byte() {
    if (!m_n) return 0;
    --m_n;
    return *m_p++;
  }
  // A value in [0, nBound).
  int Below(int nBound) { return nBound > 0 ? Byte() % nBound : 0; }
  const uint8_t* Take(size_t n, size_t* pTaken) {
    if (n > m_n) n = m_n;
    const uint8_t* p = m_p;
    m_p += n;
    m_n -= n;
    *pTaken = n;
    return p;
  }

 private:
  const uint8_t* m_p;
  size_t m_n;
};

#endif  // QUILLON_FUZZ_FUZZ_CHECK_H
