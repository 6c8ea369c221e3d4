/*
 * Formats once into the fixed buffer, which also measures the text, and again on the heap only
 * when it was cut.
 */
#include "engine/ReportText.h"

#include <cstdio>
#include <cstdlib>

namespace quillon {

ReportText::ReportText(const char* pszFormat, va_list args) {
  va_list copy;
  va_copy(copy, args);
  m_nLength = std::vsnprintf(m_szFixed, sizeof m_szFixed, pszFormat, copy);
  va_end(copy);
  if (m_nLength < 0) {
    m_szFixed[0] = '\0';
    return;
  }
  // 1023 characters still fit with their terminator; 1024 do not.
  if (m_nLength < kFixed) return;
  const size_t nSize = static_cast<size_t>(m_nLength) + 1;
  m_pszHeap = static_cast<char*>(std::malloc(nSize));
  if (!m_pszHeap) return;
  va_copy(copy, args);
  std::vsnprintf(m_pszHeap, nSize, pszFormat, copy);
  va_end(copy);
}

ReportText::~ReportText() { std::free(m_pszHeap); }

}  // namespace quillon
