#include "OrvString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

// --- capacity ----------------------------------------------------------------

constexpr int kDefaultCapacity = 256;

// The rule of assignments and appends: nCapacity doubled until it exceeds
// nLength (nCapacity itself when it already does).
int DoubledCapacity(int nCapacity, long long nLength) {
  long long nGrown = nCapacity;
  while (nGrown <= nLength) nGrown *= 2;
  if (nGrown > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(nGrown);
}

// A new string made to hold a text of nLength bytes.
int FreshCapacity(long long nLength) { return DoubledCapacity(kDefaultCapacity, nLength); }

// The rule of Replace and Insert: the capacity stays while nLength is below
// it, otherwise the smallest power of two (from 1) not below nLength.
int EditedCapacity(int nCapacity, long long nLength) {
  if (nLength < nCapacity) return nCapacity;
  long long nPower = 1;
  while (nPower < nLength) nPower *= 2;
  if (nPower > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(nPower);
}

// The rule of a file load: doubled only while below the size, so that a
// file that fills the capacity exactly loads without growth. nSize is at
// most 2^30, so the result stays within a signed 32-bit value.
int LoadedCapacity(int nCapacity, long nSize) {
  long nLoaded = nCapacity;
  while (nLoaded < nSize) nLoaded *= 2;
  return static_cast<int>(nLoaded);
}

// Lengths are signed 32-bit; a longer C string cannot be held.
int CheckedLength(size_t nLength) {
  if (nLength > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  return static_cast<int>(nLength);
}

// --- buffers -----------------------------------------------------------------

// Buffers come from malloc, so that growth can extend a buffer where it lies
// (realloc) instead of copying the whole text into fresh memory.
char* NewBuffer(int nCapacity) {
  char* pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nCapacity) + 1));
  if (!pBuffer) throw std::bad_alloc();
  pBuffer[0] = '\0';
  return pBuffer;
}

struct FreeBuffer {
  void operator()(char* pBuffer) const noexcept { std::free(pBuffer); }
};
// A buffer under construction, released if the operation throws.
using BufferPtr = std::unique_ptr<char, FreeBuffer>;

// Whether p points into [pBegin, pEnd]; std::less orders unrelated pointers.
bool Within(const char* p, const char* pBegin, const char* pEnd) {
  const std::less<const char*> less;
  return !less(p, pBegin) && !less(pEnd, p);
}

// --- texts -------------------------------------------------------------------

// A null C string is the empty text.
const char* AsText(const char* psz) { return psz ? psz : ""; }

int TextLength(const char* psz) { return psz ? CheckedLength(std::strlen(psz)) : 0; }

// A number's unsigned decimal digits, nothing else: no sign, no leading
// zeros, no suffix. Not terminated.
struct Digits {
  explicit Digits(unsigned long nValue)
      : n(static_cast<int>(std::to_chars(sz, sz + sizeof sz, nValue).ptr - sz)) {}
  char sz[std::numeric_limits<unsigned long>::digits10 + 1];
  int n;
};

// Case folding by hand rather than through tolower or strcasecmp, which
// follow the program's LC_CTYPE: a host that sets a single-byte locale would
// otherwise fold bytes above 127 as well.
char AsciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The eight bytes of nWord with each ASCII capital letter made small. A
// byte below 128 gets its high bit in nAtLeastA when it is at least 'A' and
// in nAboveZ when it is above 'Z'; the additions never carry into the next
// byte.
uint64_t AsciiLowerWord(uint64_t nWord) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  const uint64_t nLow7 = nWord & (0x7f * kEachByte);
  const uint64_t nAtLeastA = nLow7 + (0x80 - 'A') * kEachByte;
  const uint64_t nAboveZ = nLow7 + (0x80 - 'Z' - 1) * kEachByte;
  const uint64_t nCapital = nAtLeastA & ~nAboveZ & ~nWord & (0x80 * kEachByte);
  return nWord | (nCapital >> 2);
}

// strcmp of the lower-case forms of two texts of nA and nB bytes (no NUL
// within them, one after each), bytes compared unsigned: what strcasecmp
// gives in the C locale. Eight bytes at a time up to the first difference,
// as a long text costs a byte loop several times what strcasecmp takes.
int CompareFolded(const char* pA, size_t nA, const char* pB, size_t nB) {
  const size_t nBoth = std::min(nA, nB);
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= nBoth; i += sizeof(uint64_t)) {
    uint64_t nWordA;
    uint64_t nWordB;
    std::memcpy(&nWordA, pA + i, sizeof nWordA);
    std::memcpy(&nWordB, pB + i, sizeof nWordB);
    if (AsciiLowerWord(nWordA) != AsciiLowerWord(nWordB)) break;
  }
  // Ends at nBoth at the latest, where one text has its NUL.
  for (;; ++i) {
    const int nByteA = static_cast<unsigned char>(AsciiLower(pA[i]));
    const int nByteB = static_cast<unsigned char>(AsciiLower(pB[i]));
    if (nByteA != nByteB || nByteA == 0) return nByteA - nByteB;
  }
}

// The first occurrence of the nPattern bytes of pPattern in [pFrom, pEnd), or
// null; every search of the class goes through here, the scans of Replace
// and Split once per occurrence. memmem sets up a table
// on every call, which costs more than the search when a short pattern
// occurs often; a search for the first byte and a compare needs no set-up and
// looks at most nPattern bytes per position, a small bound for a short one.
const char* Search(const char* pFrom, const char* pEnd, const char* pPattern,
                        size_t nPattern) {
  constexpr size_t kShortPattern = 16;
  if (nPattern <= kShortPattern) {
    const std::string_view text(pFrom, static_cast<size_t>(pEnd - pFrom));
    const size_t nAt = text.find(std::string_view(pPattern, nPattern));
    return nAt == std::string_view::npos ? nullptr : pFrom + nAt;
  }
  return static_cast<const char*>(
      memmem(pFrom, static_cast<size_t>(pEnd - pFrom), pPattern, nPattern));
}

}  // namespace

// --- construction and assignment -------------------------------------------

COrvString::COrvString()
    : m_pszBuffer(NewBuffer(kDefaultCapacity)), m_nLength(0), m_nCapacity(kDefaultCapacity) {}

COrvString::COrvString(long nCapacity) : m_pszBuffer(nullptr), m_nLength(0), m_nCapacity(1) {
  if (nCapacity > INT_MAX) throw std::bad_alloc();
  if (nCapacity > 1) m_nCapacity = static_cast<int>(nCapacity);
  m_pszBuffer = NewBuffer(m_nCapacity);
}

COrvString::COrvString(const COrvString& other)
    : m_pszBuffer(nullptr), m_nLength(0), m_nCapacity(FreshCapacity(other.m_nLength)) {
  m_pszBuffer = NewBuffer(m_nCapacity);
  *this = other;
}

COrvString::COrvString(const char* psz) : m_pszBuffer(nullptr), m_nLength(0), m_nCapacity(0) {
  const int nLength = TextLength(psz);
  m_nCapacity = FreshCapacity(nLength);
  m_pszBuffer = NewBuffer(m_nCapacity);
  SetText(psz, nLength, nLength);
}

COrvString::~COrvString() { std::free(m_pszBuffer); }

COrvString& COrvString::operator=(const COrvString& other) {
  if (this != &other) SetText(other.m_pszBuffer, other.m_nLength, other.m_nLength);
  return *this;
}

COrvString& COrvString::operator=(const char* psz) {
  const int nLength = TextLength(psz);
  SetText(psz, nLength, nLength);
  return *this;
}

void COrvString::Assign(const char* psz, int nCount) {
  if (!psz || nCount < 0) nCount = 0;
  // The source need not be terminated within nCount bytes.
  const int nCopy = nCount ? static_cast<int>(strnlen(psz, static_cast<size_t>(nCount))) : 0;
  SetText(psz, nCopy, nCount);
}

void COrvString::SetText(const char* p, int nCopy, int nSizeFor) {
  if (nSizeFor >= m_nCapacity) {
    const int nCapacity = DoubledCapacity(m_nCapacity, nSizeFor);
    char* pNew = NewBuffer(nCapacity);
    if (nCopy) std::memcpy(pNew, p, static_cast<size_t>(nCopy));
    std::free(m_pszBuffer);
    m_pszBuffer = pNew;
    m_nCapacity = nCapacity;
  } else if (nCopy) {
    std::memmove(m_pszBuffer, p, static_cast<size_t>(nCopy));
  }
  m_pszBuffer[nCopy] = '\0';
  m_nLength = nCopy;
}

void COrvString::AppendText(const char* p, int n) {
  const long long nNewLength = static_cast<long long>(m_nLength) + n;
  if (nNewLength >= m_nCapacity) {
    const int nCapacity = DoubledCapacity(m_nCapacity, nNewLength);
    // p may lie in the text, which realloc may move.
    const bool bOwnText = Within(p, m_pszBuffer, m_pszBuffer + m_nLength);
    const ptrdiff_t nOffset = bOwnText ? p - m_pszBuffer : 0;
    char* pGrown = static_cast<char*>(std::realloc(m_pszBuffer, static_cast<size_t>(nCapacity) + 1));
    if (!pGrown) throw std::bad_alloc();  // the old buffer is still in place
    m_pszBuffer = pGrown;
    m_nCapacity = nCapacity;
    if (bOwnText) p = m_pszBuffer + nOffset;
  }
  std::memmove(m_pszBuffer + m_nLength, p, static_cast<size_t>(n));
  m_nLength = static_cast<int>(nNewLength);
  m_pszBuffer[m_nLength] = '\0';
}

// --- access ------------------------------------------------------------------

void COrvString::Empty() {
  if (m_nLength == 0) return;
  m_nLength = 0;
  m_pszBuffer[0] = '\0';
}

char COrvString::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < m_nLength ? m_pszBuffer[nIndex] : '\0';
}

char COrvString::operator[](int nIndex) const { return GetAt(nIndex); }

void COrvString::Adopt(char* pBuffer, int nCapacity, int nLength) {
  std::free(m_pszBuffer);
  m_pszBuffer = pBuffer;
  m_nCapacity = nCapacity;
  m_nLength = nLength;
}

// --- formatting --------------------------------------------------------------

namespace {
// Formatting first tries a buffer of this size; longer output is sized from
// the length vsnprintf reports.
constexpr int kFormatScratch = 2048;
}  // namespace

void COrvString::Format(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  struct ArgsEnd {
    va_list& args;
    ~ArgsEnd() { va_end(args); }
  } end{args};
  VFormat(pszFormat, args);
}

void COrvString::VFormat(const char* pszFormat, va_list args) {
  if (!pszFormat || !*pszFormat) {
    Empty();
    return;
  }
  // Nothing of this string is touched until the text is complete, since its
  // own text may be among the arguments.
  char szScratch[kFormatScratch];
  va_list attempt;
  va_copy(attempt, args);
  const int nFirst = std::vsnprintf(szScratch, sizeof szScratch, pszFormat, attempt);
  va_end(attempt);
  if (nFirst < 0) {
    // A conversion that fails does not fail for want of room.
    Empty();
    return;
  }
  if (nFirst < kFormatScratch) {
    // The length up to a NUL the output may hold, not nFirst.
    const int nLength = static_cast<int>(std::strlen(szScratch));
    SetText(szScratch, nLength, nLength);
    return;
  }
  // Too long for the scratch: format straight into a buffer of the capacity
  // the assignment of the text would give this string.
  const int nCapacity = DoubledCapacity(m_nCapacity, nFirst);
  BufferPtr pNew(NewBuffer(nCapacity));
  va_copy(attempt, args);
  const int nSecond = std::vsnprintf(pNew.get(), static_cast<size_t>(nFirst) + 1, pszFormat, attempt);
  va_end(attempt);
  if (nSecond < 0) {
    Empty();
    return;
  }
  const int nLength = static_cast<int>(strnlen(pNew.get(), static_cast<size_t>(nFirst)));
  if (nLength == nFirst) {
    Adopt(pNew.release(), nCapacity, nLength);
  } else {
    // A NUL inside ends the text; the shorter text may not need the growth.
    SetText(pNew.get(), nLength, nLength);
  }
}

// --- appends and joins -------------------------------------------------------

COrvString& COrvString::operator+=(const COrvString& other) {
  AppendText(other.m_pszBuffer, other.m_nLength);
  return *this;
}

COrvString& COrvString::operator+=(const char* psz) {
  AppendText(AsText(psz), TextLength(psz));
  return *this;
}

COrvString& COrvString::operator+=(unsigned long nValue) {
  const Digits digits(nValue);
  AppendText(digits.sz, digits.n);
  return *this;
}

COrvString& COrvString::AppendChar(char ch) {
  if (ch != '\0') AppendText(&ch, 1);
  return *this;
}

COrvString COrvString::Joined(const char* p, int n) const {
  // One allocation of the capacity that a default string assigned this text
  // and then appended to would end with.
  COrvString result(static_cast<long>(FreshCapacity(static_cast<long long>(m_nLength) + n)));
  result.SetText(m_pszBuffer, m_nLength, m_nLength);
  result.AppendText(p, n);
  return result;
}

COrvString COrvString::operator+(const COrvString& other) const {
  return Joined(other.m_pszBuffer, other.m_nLength);
}

COrvString COrvString::operator+(const char* psz) const {
  return Joined(AsText(psz), TextLength(psz));
}

COrvString COrvString::operator+(char ch) const { return Joined(&ch, ch == '\0' ? 0 : 1); }

COrvString COrvString::operator+(unsigned long nValue) const {
  const Digits digits(nValue);
  return Joined(digits.sz, digits.n);
}

// --- comparison and case -----------------------------------------------------

int COrvString::Equals(const COrvString& other) const {
  return m_nLength == other.m_nLength &&
                 std::memcmp(m_pszBuffer, other.m_pszBuffer, static_cast<size_t>(m_nLength)) == 0
             ? 1
             : 0;
}

int COrvString::Equals(const char* psz) const {
  return std::strcmp(m_pszBuffer, AsText(psz)) == 0 ? 1 : 0;
}

int COrvString::CompareNoCase(const char* psz) const {
  psz = AsText(psz);
  // Texts mostly differ early: the first bytes one by one, so that a short
  // comparison costs no length; the rest by CompareFolded, with the length
  // of psz told only as far as this text could match it.
  constexpr int kFirst = 16;
  for (int i = 0; i < kFirst; ++i) {
    const int nByteA = static_cast<unsigned char>(AsciiLower(m_pszBuffer[i]));
    const int nByteB = static_cast<unsigned char>(AsciiLower(psz[i]));
    if (nByteA != nByteB || nByteA == 0) return nByteA - nByteB;
  }
  // Both texts have kFirst bytes before their NUL.
  const size_t nRest = static_cast<size_t>(m_nLength - kFirst);
  return CompareFolded(m_pszBuffer + kFirst, nRest, psz + kFirst, strnlen(psz + kFirst, nRest + 1));
}

int COrvString::CompareFunc(const COrvString& a, const COrvString& b) {
  const size_t nLength = static_cast<size_t>(a.m_nLength);
  return a.m_nLength == b.m_nLength &&
                 CompareFolded(a.m_pszBuffer, nLength, b.m_pszBuffer, nLength) == 0
             ? 1
             : 0;
}

void COrvString::MakeUpper() {
  std::transform(m_pszBuffer, m_pszBuffer + m_nLength, m_pszBuffer, AsciiUpper);
}

void COrvString::MakeLower() {
  std::transform(m_pszBuffer, m_pszBuffer + m_nLength, m_pszBuffer, AsciiLower);
}

// --- cutting -----------------------------------------------------------------

COrvString COrvString::Piece(int nStart, int nCount) const {
  COrvString result(static_cast<long>(FreshCapacity(m_nLength)));
  result.SetText(m_pszBuffer + nStart, nCount, nCount);
  return result;
}

COrvString COrvString::Left(int nCount) const {
  if (nCount < 0) return COrvString();
  return Piece(0, std::min(nCount, m_nLength));
}

COrvString COrvString::Right(int nCount) const {
  if (nCount < 0) return COrvString();
  const int nTake = std::min(nCount, m_nLength);
  return Piece(m_nLength - nTake, nTake);
}

COrvString COrvString::Mid(int nStart) const {
  if (nStart < 0 || nStart > m_nLength) return COrvString();
  return Piece(nStart, m_nLength - nStart);
}

COrvString COrvString::Mid(int nStart, int nCount) const {
  if (nStart < 0 || nStart > m_nLength || nCount < 0) return COrvString();
  return Piece(nStart, std::min(nCount, m_nLength - nStart));
}

// --- searching ---------------------------------------------------------------

int COrvString::FindFrom(const char* pszWhat, int nStart) const {
  const char* pFound =
      Search(m_pszBuffer + nStart, m_pszBuffer + m_nLength, pszWhat, std::strlen(pszWhat));
  return pFound ? static_cast<int>(pFound - m_pszBuffer) : -1;
}

int COrvString::Find(const char* pszWhat) const { return FindFrom(AsText(pszWhat), 0); }

int COrvString::Find(const char* pszWhat, int nStart) const {
  if (nStart < 0 || nStart >= m_nLength) return -1;
  return FindFrom(AsText(pszWhat), nStart);
}

// Only the empty text differs from a search from 0: its terminator is found.
int COrvString::Find(char ch) const {
  if (m_nLength == 0) return ch == '\0' ? 0 : -1;
  return Find(ch, 0);
}

int COrvString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart >= m_nLength) return -1;
  if (ch == '\0') return m_nLength;
  const void* pFound = std::memchr(m_pszBuffer + nStart, ch, static_cast<size_t>(m_nLength - nStart));
  return pFound ? static_cast<int>(static_cast<const char*>(pFound) - m_pszBuffer) : -1;
}

int COrvString::FindOneOf(const char* pszSet) const {
  return pszSet ? static_cast<int>(std::strcspn(m_pszBuffer, pszSet)) : -1;
}

int COrvString::ReverseFind(char ch) const {
  if (ch == '\0') return m_nLength;
  const void* pFound = memrchr(m_pszBuffer, ch, static_cast<size_t>(m_nLength));
  return pFound ? static_cast<int>(static_cast<const char*>(pFound) - m_pszBuffer) : -1;
}

// --- editing in place --------------------------------------------------------

void COrvString::LeftTrim() {
  const char* pFirst = std::find_if_not(m_pszBuffer, m_pszBuffer + m_nLength, IsWhiteSpace);
  const int nSkip = static_cast<int>(pFirst - m_pszBuffer);
  // The remainder is assigned, also when nothing is skipped: a text that
  // Insert or Replace left at its full capacity grows, as by any assignment.
  if (nSkip || m_nLength >= m_nCapacity) SetText(pFirst, m_nLength - nSkip, m_nLength - nSkip);
}

void COrvString::RightTrim() {
  const auto pEnd = std::find_if_not(std::make_reverse_iterator(m_pszBuffer + m_nLength),
                                     std::make_reverse_iterator(m_pszBuffer), IsWhiteSpace);
  m_nLength = static_cast<int>(pEnd.base() - m_pszBuffer);
  m_pszBuffer[m_nLength] = '\0';
}

void COrvString::Reverse() { std::reverse(m_pszBuffer, m_pszBuffer + m_nLength); }

int COrvString::Replace(const char* pszPattern, const char* pszReplacement) {
  pszPattern = AsText(pszPattern);
  pszReplacement = AsText(pszReplacement);
  const size_t nPattern = std::strlen(pszPattern);
  if (nPattern == 0) return 0;
  const size_t nReplacement = std::strlen(pszReplacement);
  const char* const pEnd = m_pszBuffer + m_nLength;
  auto next = [&](const char* pFrom) { return Search(pFrom, pEnd, pszPattern, nPattern); };

  // Find every occurrence first, so the new text is built in one buffer with
  // one copy of every byte; the offsets spare the building a second search.
  std::vector<int> occurrences;
  for (const char* p = next(m_pszBuffer); p; p = next(p + nPattern))
    occurrences.push_back(static_cast<int>(p - m_pszBuffer));
  const int nCount = static_cast<int>(occurrences.size());
  const long long nNewLength = m_nLength + static_cast<long long>(nCount) *
                                               (static_cast<long long>(nReplacement) -
                                                static_cast<long long>(nPattern));
  const int nCapacity = EditedCapacity(m_nCapacity, nNewLength);
  // Nothing to replace and nothing to resize: the text stays as it is.
  if (nCount == 0 && nCapacity == m_nCapacity) return 0;

  // Pattern and replacement may lie in the old text: it stays until the end.
  BufferPtr pNew(NewBuffer(nCapacity));
  char* pOut = pNew.get();
  const char* pFrom = m_pszBuffer;
  for (int nAt : occurrences) {
    pOut = std::copy(pFrom, static_cast<const char*>(m_pszBuffer) + nAt, pOut);
    pOut = std::copy(pszReplacement, pszReplacement + nReplacement, pOut);
    pFrom = m_pszBuffer + nAt + nPattern;
  }
  pOut = std::copy(pFrom, pEnd, pOut);
  *pOut = '\0';
  Adopt(pNew.release(), nCapacity, static_cast<int>(nNewLength));
  return nCount;
}

int COrvString::Remove(const char* pszSet) {
  // The set is read once, before any byte moves, so it may lie in the text.
  bool abInSet[UCHAR_MAX + 1] = {};
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(AsText(pszSet)); *p; ++p)
    abInSet[*p] = true;
  char* pKept = std::remove_if(m_pszBuffer, m_pszBuffer + m_nLength,
                               [&](char ch) { return abInSet[static_cast<unsigned char>(ch)]; });
  const int nRemoved = static_cast<int>(m_pszBuffer + m_nLength - pKept);
  *pKept = '\0';
  m_nLength -= nRemoved;
  return nRemoved;
}

int COrvString::Remove(char ch) {
  char* pKept = std::remove(m_pszBuffer, m_pszBuffer + m_nLength, ch);
  const int nRemoved = static_cast<int>(m_pszBuffer + m_nLength - pKept);
  *pKept = '\0';
  m_nLength -= nRemoved;
  return nRemoved;
}

void COrvString::InsertText(int nPos, const char* p, int n) {
  const long long nNewLength = static_cast<long long>(m_nLength) + n;
  const int nCapacity = EditedCapacity(m_nCapacity, nNewLength);
  // p may lie in the old text: it stays until the new one is complete.
  BufferPtr pNew(NewBuffer(nCapacity));
  char* pOut = std::copy(m_pszBuffer, m_pszBuffer + nPos, pNew.get());
  pOut = std::copy(p, p + n, pOut);
  std::copy(m_pszBuffer + nPos, m_pszBuffer + m_nLength + 1, pOut);
  // An inserted NUL ends the text there.
  const void* pNul = std::memchr(pNew.get() + nPos, '\0', static_cast<size_t>(n));
  const int nLength =
      pNul ? static_cast<int>(static_cast<const char*>(pNul) - pNew.get()) : static_cast<int>(nNewLength);
  Adopt(pNew.release(), nCapacity, nLength);
}

int COrvString::Insert(int nPos, char ch) {
  if (nPos >= 0 && nPos < m_nLength) InsertText(nPos, &ch, 1);
  return m_nLength;
}

int COrvString::Insert(int nPos, const char* psz) {
  if (nPos >= 0 && nPos < m_nLength) InsertText(nPos, AsText(psz), TextLength(psz));
  return m_nLength;
}

// --- files -------------------------------------------------------------------

namespace {

// A file that is opened is closed on every way out.
struct CloseFile {
  void operator()(std::FILE* pFile) const noexcept { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// The largest file a load takes: doubling a capacity up to it stays within a
// signed 32-bit value.
constexpr long kMaxFileSize = 1L << 30;

}  // namespace

bool COrvString::LoadFromFile(const char* pszFileName) {
  if (!pszFileName) return false;
  FilePtr file(std::fopen(pszFileName, "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long nSize = std::ftell(file.get());
  // A size that cannot be told, or one the capacity cannot double to.
  if (nSize < 0 || nSize > kMaxFileSize) return false;
  if (nSize == 0) {
    Empty();
    return false;
  }
  const int nCapacity = LoadedCapacity(m_nCapacity, nSize);
  // Read into a new buffer, so a read that brings nothing leaves the text.
  BufferPtr pNew(NewBuffer(nCapacity));
  std::rewind(file.get());
  const size_t nRead = std::fread(pNew.get(), 1, static_cast<size_t>(nSize), file.get());
  if (nRead == 0) return false;
  pNew.get()[nRead] = '\0';
  // The text ends at the file's first NUL byte.
  const int nLength = static_cast<int>(strnlen(pNew.get(), nRead));
  Adopt(pNew.release(), nCapacity, nLength);
  return true;
}

bool COrvString::SaveToFile(const char* pszFileName) const {
  if (!pszFileName) return false;
  FilePtr file(std::fopen(pszFileName, "wb"));
  if (!file) return false;
  const size_t nWritten = std::fwrite(m_pszBuffer, 1, static_cast<size_t>(m_nLength), file.get());
  // A full disk may show only when the buffered bytes go out at closing.
  const bool bClosed = std::fclose(file.release()) == 0;
  return nWritten == static_cast<size_t>(m_nLength) && bClosed;
}

// --- HTML --------------------------------------------------------------------

namespace {

// The entity references that an ampersand may start and stay as it is. The
// longest name has four characters, so the semicolon that ends a reference
// lies at most five characters after its ampersand.
constexpr std::string_view kEntityNames[] = {"lt",  "gt",   "amp",  "quot", "nbsp",
                                             "reg", "copy", "ensp", "emsp"};
constexpr size_t kLongestEntityName = 4;

// Whether the text from pAfter (just after an ampersand) up to pEnd begins
// with exactly one of the listed names followed by a semicolon.
bool StartsListedReference(const char* pAfter, const char* pEnd) {
  const size_t nLook = std::min(static_cast<size_t>(pEnd - pAfter), kLongestEntityName + 1);
  const void* pSemicolon = std::memchr(pAfter, ';', nLook);
  if (!pSemicolon) return false;
  const std::string_view name(pAfter,
                              static_cast<size_t>(static_cast<const char*>(pSemicolon) - pAfter));
  return std::find(std::begin(kEntityNames), std::end(kEntityNames), name) !=
         std::end(kEntityNames);
}

}  // namespace

void COrvString::MakeProperHtml(bool bKeepAmpAndQuote) {
  const char* const pszSpecial = bKeepAmpAndQuote ? "<>" : "<>&\"";
  COrvString out(static_cast<long>(m_nCapacity));
  const char* p = m_pszBuffer;
  const char* const pEnd = m_pszBuffer + m_nLength;
  while (true) {
    const size_t nPlain = std::strcspn(p, pszSpecial);
    out.AppendText(p, static_cast<int>(nPlain));
    p += nPlain;
    if (p == pEnd) break;
    switch (*p) {
      case '<': out.AppendText("&lt;", 4); break;
      case '>': out.AppendText("&gt;", 4); break;
      case '"': out.AppendText("&quot;", 6); break;
      default:  // the ampersand
        if (StartsListedReference(p + 1, pEnd)) {
          out.AppendText("&", 1);
        } else {
          out.AppendText("&amp;", 5);
        }
        break;
    }
    ++p;
  }
  // Grown by doubling from this string's capacity, the output has the
  // capacity that assigning its text here would give: take its buffer.
  std::swap(m_pszBuffer, out.m_pszBuffer);
  std::swap(m_nLength, out.m_nLength);
  std::swap(m_nCapacity, out.m_nCapacity);
}

// --- splitting ---------------------------------------------------------------

void COrvString::Split(const char* pszSeparator, COrvList<COrvString>& list) const {
  // The pieces go into a chain of their own, which takes the place of the
  // list's elements only once it is complete: when memory runs out the list
  // keeps what it held, and this string and the separator, which may lie in
  // an element of the list, stay in place while they are read.
  COrvList<COrvString> pieces;
  // The list keeps no pointer to its last node; this one makes the filling
  // linear.
  COrvList<COrvString>* pLast = &pieces;
  auto append = [&pLast](const COrvString& piece) {
    pLast->append(piece);
    pLast = pLast->m_pNext;
  };
  const char* const pszSep = AsText(pszSeparator);
  const size_t nSeparator = std::strlen(pszSep);
  const char* pStart = m_pszBuffer;
  const char* const pEnd = pStart + m_nLength;
  COrvString piece;
  if (nSeparator > 0) {
    for (const char* pAt; (pAt = Search(pStart, pEnd, pszSep, nSeparator));
         pStart = pAt + nSeparator) {
      piece.Assign(pStart, static_cast<int>(pAt - pStart));
      append(piece);
    }
  }
  // What follows the last separator; nothing when the text ends with one.
  if (pStart < pEnd) {
    piece.Assign(pStart, static_cast<int>(pEnd - pStart));
    append(piece);
  }
  // Nothing below throws. This string may be among the elements deleted.
  list.removeall();
  list.m_pNext = pieces.m_pNext;
  pieces.m_pNext = nullptr;
}

void COrvString::Split(char chSeparator, COrvList<COrvString>& list) const {
  // The NUL character makes the empty separator: the whole text is one piece.
  const char szSeparator[] = {chSeparator, '\0'};
  Split(szSeparator, list);
}
