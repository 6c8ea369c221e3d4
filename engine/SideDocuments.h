// The documents a stylesheet writes besides the output (exsl:document,
// xsl:document): part of the run, all or nothing with it.
#ifndef QUILLON_ENGINE_SIDEDOCUMENTS_H
#define QUILLON_ENGINE_SIDEDOCUMENTS_H

#include "StagedFile.h"

#include <libxslt/security.h>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace quillon {

// While a SideDocuments lives, every file that libxml2 is asked to write by
// name comes to it (process-wide, so one at a time). Each is written to a
// temporary file beside its target (see StagedFile.h) and renamed into place
// by Commit, which the run calls only once everything else has succeeded.
// Without a Commit, the destructor removes every temporary file and every
// folder it created, so a failed run leaves nothing behind.
//
// A write fails, and with it the run, when the target is on the network
// (whatever its escaping), is the run's output, input or stylesheet, lies
// under something that is not a folder, is a file the user may not write,
// or when the system refuses a folder, the file or a write.
class SideDocuments {
 public:
  SideDocuments(const char* pszOutput, const char* pszInput, const char* pszStylesheet);
  ~SideDocuments();
  SideDocuments(const SideDocuments&) = delete;
  SideDocuments& operator=(const SideDocuments&) = delete;

  // What the transformation gets as its output file, the base that relative
  // side document names resolve against: the output's name as a URI, so
  // they land in its folder (libxslt checks at the end that this name may
  // be written; CheckWrite lets it through); null (the working directory)
  // when the output is not a regular file or its folder is missing.
  const char* Base() const { return m_base.empty() ? nullptr : m_base.c_str(); }

  // The first failure, empty when none: the side document and the reason.
  std::error_code Error();
  const std::string& FailedPath() const { return m_failedPath; }

  // Renames every document into place in the order they were written (a
  // later one to the same place wins). On failure, failedPath names the
  // document that could not be put in place.
  std::error_code Commit(std::string& failedPath);

  // For XSLT_SECPREF_WRITE_FILE: refuses network targets and makes the
  // folders that the target needs (remembered, so that a failed run removes
  // them again); 0 refuses, with the reason kept for the run.
  static int CheckWrite(xsltSecurityPrefsPtr pSecurity, xsltTransformContextPtr pContext,
                        const char* pszPath);

  // Makes this class the only writer that libxml2 has for names;
  // RestoreDefaultOutput puts back the library's own handlers.
  static void InstallOutputHandlers();
  static void RestoreDefaultOutput();

  struct Document;  // one staged file

 private:
  struct Identity;
  static void* Open(const char* pszName);
  static int Write(void* pContext, const char* pBuffer, int nLength);
  static int Close(void* pContext);

  void Fail(const std::string& path, std::error_code error);
  void* OpenDocument(const char* pszName);

  std::vector<std::unique_ptr<Document>> m_documents;
  std::vector<std::string> m_createdFolders;  // in the order of creation
  std::vector<std::unique_ptr<Identity>> m_runFiles;  // output, input, stylesheet
  std::string m_base;    // the output as a URI, or empty
  std::string m_output;  // the output's name, when m_base is set
  std::string m_failedPath;
  std::error_code m_error;
  // A failed open that the library may still retry under another spelling
  // of the name; it counts once the next document starts or the run ends.
  std::string m_pendingPath;
  std::error_code m_pendingError;
  bool m_bCommitted = false;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SIDEDOCUMENTS_H
