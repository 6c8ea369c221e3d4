// The text of a printf-style report that the libraries hand to a callback
// of ours, made without throwing: such callbacks run inside the libraries'
// C code, where no exception may pass.
#ifndef QUILLON_ENGINE_REPORTTEXT_H
#define QUILLON_ENGINE_REPORTTEXT_H

#include <cstdarg>

namespace quillon {

// A short text is made in place, a long one on the heap; when the heap has
// no room for it, the text is cut to what fits in place (Whole() says so).
// The arguments are only read through copies, so the caller may use args
// again, to print the report some other way.
class ReportText {
 public:
  ReportText(const char* pszFormat, va_list args);
  ~ReportText();
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  // Never null; empty when the format could not be applied.
  const char* Get() const { return m_pszHeap ? m_pszHeap : m_szFixed; }
  // The whole text's length, cut or not; negative when the format could
  // not be applied.
  int Length() const { return m_nLength; }
  // Whether Get() holds the whole text.
  bool Whole() const { return m_nLength >= 0 && (m_pszHeap || m_nLength < kFixed); }

 private:
  static constexpr int kFixed = 1024;
  char m_szFixed[kFixed];
  char* m_pszHeap = nullptr;
  int m_nLength;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_REPORTTEXT_H
