// One XSLT 1.0 transformation from a stylesheet file and an input file to an
// output file.
#ifndef QUILLON_ENGINE_PROCESSOR_H
#define QUILLON_ENGINE_PROCESSOR_H

#include "RunObserver.h"
#include "XmlPtr.h"

#include <string>
#include <system_error>

namespace quillon {

// Why a run ended; only kWritten (zero) means the output was written. The
// libraries print the details inside the documents, with file and line, to
// standard error.
enum class RunStatus {
  kWritten = 0,
  kStylesheetNotRead,      // missing, unreadable or not well-formed
  kStylesheetNotCompiled,  // well-formed, but not a valid stylesheet
  kInputNotRead,           // missing, unreadable or not well-formed
  kTransformFailed,        // an error in the transformation
  kTransformStopped,       // xsl:message terminate="yes", or recursion past the depth limit
  kOutputNotWritten,       // the output location could not be written in full
  kOutOfMemory,            // an allocation failed somewhere in the run
};

// How a run ended. When the failure is quillon's own business (a file it
// opens or writes), path names that file and error holds the system's
// reason; otherwise both are empty and the libraries have said why.
struct RunResult {
  RunStatus status = RunStatus::kWritten;
  std::string path;
  std::error_code error;
  // Problems in the stylesheet that libxslt reported as errors but recovered
  // from (an unknown output method, a repeated decimal-format, ...): the page
  // was made all the same, so the reports need a word of explanation.
  int nStylesheetWarnings = 0;
};

class Situation;

// Made by Situation::CreateProcessor and used within that situation's life.
class Processor {
 public:
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Reads the stylesheet and the input, transforms, and writes the result
  // with the stylesheet's xsl:output settings. The three names are file
  // names used as given, relative to the working directory. Unless the
  // result is kWritten, the output location is left as it was (see
  // OutputFile.h for targets that are not regular files). The observer, when
  // given, hears of each phase and of the bytes read and written.
  //
  // The documents stay in memory until Release() or the next run, so that
  // the caller can report the result before the time that freeing a large
  // tree takes.
  RunResult Run(const char* pszStylesheet, const char* pszInput, const char* pszOutput,
                RunObserver* pObserver = nullptr);

  // Frees what the last run kept; the destructor does it too.
  void Release();

 private:
  friend class Situation;
  Processor() = default;

  XmlPtr<xsltStylesheet> m_pStyle;
  XmlPtr<xmlDoc> m_pInput;
  XmlPtr<xmlDoc> m_pResult;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_PROCESSOR_H
