// One XSLT 1.0 transformation from a stylesheet file and an input file to an
// output file.
#ifndef QUILLON_ENGINE_PROCESSOR_H
#define QUILLON_ENGINE_PROCESSOR_H

#include "engine/Configuration.h"
#include "engine/Messages.h"
#include "engine/RunObserver.h"
#include "engine/XmlPtr.h"
#include "engine/output/TargetFile.h"

#include <string>
#include <system_error>

namespace quillon {

// Why a run ended; only kWritten (zero) means the output was written. The
// libraries print the details inside the documents, with file and line, to
// standard error.
enum class RunStatus {
  kWritten = 0,
  kStylesheetNotRead,        // missing or unreadable
  kStylesheetNotWellFormed,  // refused by the XML parser
  kStylesheetNotCompiled,    // well-formed, but not a valid stylesheet
  kInputNotRead,             // missing or unreadable
  kInputNotWellFormed,       // refused by the XML parser
  kTransformFailed,          // an error in the transformation
  kTransformTerminated,      // stopped by xsl:message terminate="yes"
  kRecursionLimit,           // stopped at libxslt's limit on nested templates or variables
  kOutputNotWritten,         // the output location could not be written in full
  kOutOfMemory,              // an allocation failed somewhere in the run
  kSideDocumentNotWritten,   // a document the stylesheet writes besides the output failed
  kStylesheetAtLimit,        // stopped by one of the XML parser's limits (RunResult::limit)
  kInputAtLimit,             // the same for the input
  kIncludeFailed,            // an xi:include of the input, or of a document() document, failed
};

// How a run ended. When the failure is quillon's own business (a file it
// opens or writes, a side document it refuses), path names that file and
// error holds the system's reason or the engine's own (EngineError.h).
// A document that is not well-formed or a stylesheet that does not compile
// is named in path, with error empty; the libraries have said why, and
// report holds their first error. An include that failed names the
// document that has it in path.
struct RunResult {
  RunStatus status = RunStatus::kWritten;
  std::string path;
  std::error_code error;
  // For a transformation that failed, the first error the libraries
  // reported, with the place in the stylesheet when they named it; for one
  // that was stopped, the xsl:message or the report of the limit.
  LibraryReport report;
  // Problems in the stylesheet that libxslt reported as errors but recovered
  // from (an unknown output method, a repeated decimal-format, ...): the page
  // was made all the same, so the reports need a word of explanation.
  int nStylesheetWarnings = 0;
  // For a page or side document not written: what its name stood for (a
  // dangling link, say), as the run found it.
  TargetKind targetKind = TargetKind::kMissing;
  // For kStylesheetAtLimit and kInputAtLimit, the limit, in words.
  std::string limit;
  // For a stylesheet of a later XSLT version, what running it as XSLT 1.0
  // did ("xsl:for-each-group at line 5 was ignored", "upper-case() is XSLT
  // 2.0"), and the version it declares; both empty otherwise.
  std::string versionNote;
  std::string laterVersion;
  // How often each of quillon's own speed-ups did its work in the run, for
  // the timing report (ReportSpeedUps in SpeedUps.h), however it ended.
  SpeedUpCounts speedUpCounts;
};

class Situation;

// Made by Situation::CreateProcessor and used within that situation's life.
class Processor {
 public:
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Opens the output (OpenOutput in OutputFile.h: a target that cannot be
  // written, or that is the stylesheet or the input, fails before anything
  // is read; a missing folder is made), reads the stylesheet and the input,
  // transforms, and writes the result with the stylesheet's xsl:output
  // settings. The three names are file names used as given, relative to the
  // working directory. Documents that the stylesheet writes besides
  // (exsl:document) resolve against the output's folder, or the working
  // directory when the output is written directly (a device, a pipe), and
  // are put in place together with the output. Unless the result is
  // kWritten, the output location is left as it was (see OutputFile.h for
  // targets that are not regular files), no folder made for the run stays,
  // and no side document appears. The observer, when given, hears of each
  // phase and of the bytes read and written.
  //
  // The documents stay in memory until Release() or the next run, so that
  // the caller can report the result before the time that freeing a large
  // tree takes.
  RunResult Run(const char* pszStylesheet, const char* pszInput, const char* pszOutput,
                RunObserver* pObserver = nullptr);

  // Frees what the last run kept; the destructor does it too.
  void Release();

  // The bytes of stack that the runs have, to which the transformation's
  // limits on nesting are fitted; by default the thread's usual stack.
  void SetStackBytes(std::size_t nStackBytes) { m_nStackBytes = nStackBytes; }

  // What the runs that start after it do (Configuration.h); by default,
  // every speed-up on and the input's includes processed.
  void SetConfiguration(const Configuration& configuration) { m_configuration = configuration; }

 private:
  friend class Situation;
  Processor() = default;

  XmlPtr<xsltStylesheet> m_pStyle;
  XmlPtr<xmlDoc> m_pInput;
  XmlPtr<xmlDoc> m_pResult;
  std::size_t m_nStackBytes = 0;
  Configuration m_configuration;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_PROCESSOR_H
