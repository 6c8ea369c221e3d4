#include "engine/ReportStream.h"

#include "engine/CBoundary.h"

#include <unistd.h>

#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillon {

// Takes libxml2's last error for the innermost FirstLibxmlError, when it has
// none yet.
void NoteLibxmlError();

namespace {

FILE* s_pStream = nullptr;
bool s_bLineEnded = true;
FirstLibxmlError* s_pWatch = nullptr;

bool Reportable(const xmlError* pError) {
  return pError && pError->code != XML_ERR_OK && pError->level >= XML_ERR_ERROR;
}

// Unbuffered, so that the reports and quillon's own lines on standard error
// keep their order.
ssize_t WriteReport(void*, const char* pBuffer, size_t nLength) {
  NoteLibxmlError();
  size_t nDone = 0;
  while (nDone < nLength) {
    const ssize_t n = ::write(STDERR_FILENO, pBuffer + nDone, nLength - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    nDone += static_cast<size_t>(n);
  }
  if (nLength > 0) s_bLineEnded = pBuffer[nLength - 1] == '\n';
  // What could not be written is dropped, as a full terminal would drop it.
  return static_cast<ssize_t>(nLength);
}

}  // namespace

void NoteLibxmlError() {
  if (!s_pWatch || s_pWatch->m_bSeen) return;
  const xmlError* pError = xmlGetLastError();
  if (Reportable(pError) &&
      (s_pWatch->m_nOnlyDomain < 0 || pError->domain == s_pWatch->m_nOnlyDomain))
    s_pWatch->Take(*pError);
}

void RouteLibraryReports() {
  if (s_pStream) return;
  const cookie_io_functions_t functions = {nullptr, WriteReport, nullptr, nullptr};
  s_pStream = fopencookie(nullptr, "w", functions);
  if (!s_pStream) return;
  std::setvbuf(s_pStream, nullptr, _IONBF, 0);
  s_bLineEnded = true;
  // A null function keeps the library's own, which prints to the context.
  xmlSetGenericErrorFunc(s_pStream, nullptr);
  xsltSetGenericErrorFunc(s_pStream, nullptr);
}

void UnrouteLibraryReports() {
  if (!s_pStream) return;
  xmlSetGenericErrorFunc(nullptr, nullptr);
  xsltSetGenericErrorFunc(nullptr, nullptr);
  std::fclose(s_pStream);
  s_pStream = nullptr;
}

bool LibraryReportsEndLine() { return s_bLineEnded; }

std::FILE* LibraryReportStream() { return s_pStream; }

FirstLibxmlError::FirstLibxmlError(int nDomain) : m_pOuter(s_pWatch), m_nOnlyDomain(nDomain) {
  xmlResetLastError();
  s_pWatch = this;
}

FirstLibxmlError::~FirstLibxmlError() { s_pWatch = m_pOuter; }

bool FirstLibxmlError::Seen() {
  if (!m_bSeen && s_pWatch == this) NoteLibxmlError();
  return m_bSeen;
}

const LibraryReport& FirstLibxmlError::Report() {
  Seen();
  return m_report;
}

int FirstLibxmlError::Code() {
  Seen();
  return m_nCode;
}

int FirstLibxmlError::Domain() {
  Seen();
  return m_nDomain;
}

void FirstLibxmlError::Take(const xmlError& error) {
  m_bSeen = true;
  m_nCode = error.code;
  m_nDomain = error.domain;
  // Without memory only the closing line knows less.
  NoThrowAtCBoundary([&] {
    if (error.message) m_report.message.assign(error.message, std::strcspn(error.message, "\n"));
    if (error.file) m_report.file = error.file;
  });
  m_report.nLine = error.line;
}

}  // namespace quillon
