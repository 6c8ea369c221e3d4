#include "OrvString.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int kDefaultCapacity = 256;

// The doubling rule: nCapacity doubled until it exceeds nLength.
int DoubledCapacity(int nCapacity, long long nLength) {
  long long nGrown = nCapacity;
  while (nGrown <= nLength) nGrown *= 2;
  if (nGrown > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(nGrown);
}

// Lengths are signed 32-bit; a longer C string cannot be held.
int CheckedLength(size_t nLength) {
  if (nLength > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  return static_cast<int>(nLength);
}

char* NewBuffer(int nCapacity) {
  char* pBuffer = new char[static_cast<size_t>(nCapacity) + 1];
  pBuffer[0] = '\0';
  return pBuffer;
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
    : m_pszBuffer(nullptr),
      m_nLength(0),
      m_nCapacity(DoubledCapacity(kDefaultCapacity, other.m_nLength)) {
  m_pszBuffer = NewBuffer(m_nCapacity);
  *this = other;
}

COrvString::COrvString(const char* psz) : m_pszBuffer(nullptr), m_nLength(0), m_nCapacity(0) {
  const int nLength = psz ? CheckedLength(std::strlen(psz)) : 0;
  m_nCapacity = DoubledCapacity(kDefaultCapacity, nLength);
  m_pszBuffer = NewBuffer(m_nCapacity);
  SetText(psz, nLength, nLength);
}

COrvString::~COrvString() { delete[] m_pszBuffer; }

COrvString& COrvString::operator=(const COrvString& other) {
  if (this != &other) SetText(other.m_pszBuffer, other.m_nLength, other.m_nLength);
  return *this;
}

COrvString& COrvString::operator=(const char* psz) {
  const int nLength = psz ? CheckedLength(std::strlen(psz)) : 0;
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
    delete[] m_pszBuffer;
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
    char* pNew = NewBuffer(nCapacity);
    std::memcpy(pNew, m_pszBuffer, static_cast<size_t>(m_nLength));
    std::memcpy(pNew + m_nLength, p, static_cast<size_t>(n));
    delete[] m_pszBuffer;
    m_pszBuffer = pNew;
    m_nCapacity = nCapacity;
  } else {
    std::memmove(m_pszBuffer + m_nLength, p, static_cast<size_t>(n));
  }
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
