// Fuzz target for COrvString::MakeProperHtml: under both flags the result
// must equal the plain std::string escaper that the benchmarks also measure
// against (bench/std_reference.h), a second application with the same flag
// must change nothing, and the capacity must follow the doubling rule from
// the string's own.
#include <cstdint>
#include <cstring>
#include <string>

#include "OrvString.h"
#include "fuzz_check.h"
#include "std_reference.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

int CapacityAfter(int nCapacity, size_t nLength) {
  long long n = nCapacity;
  while (n <= static_cast<long long>(nLength)) n *= 2;
  return static_cast<int>(n);
}

void Check(const COrvString& s, const std::string& expected, int nCapacity, const char* pszStep) {
  FUZZ_CHECK(s.GetLength() == static_cast<int>(expected.size()) &&
                 std::strlen(s.GetConstBuffer()) == expected.size() &&
                 std::memcmp(s.GetConstBuffer(), expected.data(), expected.size()) == 0,
             "%s: got \"%.200s\", expected \"%.200s\"", pszStep, s.GetConstBuffer(),
             expected.c_str());
  FUZZ_CHECK(s.GetCapacity() == nCapacity, "%s: capacity %d, expected %d", pszStep, s.GetCapacity(),
             nCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < 1 || nSize > kMaxInput) return 0;
  // First byte: which capacity the string starts with. The rest, up to its
  // first NUL, is the text.
  const uint8_t nSetup = pData[0];
  const std::string text(reinterpret_cast<const char*>(pData + 1),
                         strnlen(reinterpret_cast<const char*>(pData + 1), nSize - 1));

  for (const bool bKeep : {false, true}) {
    // A string sized exactly for its text (length == capacity after the
    // assignment grows it) or a default one.
    COrvString s(nSetup & 1 ? static_cast<long>(text.size() + (nSetup >> 1)) : 256L);
    s = text.c_str();
    const int nCapacity = s.GetCapacity();
    const std::string expected = bench::StdEscapeHtml(text, bKeep);
    s.MakeProperHtml(bKeep);
    const int nAfter = CapacityAfter(nCapacity, expected.size());
    Check(s, expected, nAfter, bKeep ? "MakeProperHtml(true)" : "MakeProperHtml(false)");
    s.MakeProperHtml(bKeep);
    Check(s, expected, CapacityAfter(nAfter, expected.size()),
          bKeep ? "second MakeProperHtml(true)" : "second MakeProperHtml(false)");
  }
  return 0;
}
