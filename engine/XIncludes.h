// XInclude in the input and in the documents that document() loads, as
// xsltproc --xinclude does it: the same libxml2 call with the same options,
// so the same tree, xml:base attributes included. Included files are read
// through the same I/O handlers and entity loader as everything else, so
// only local files are read, whether parse="xml" or parse="text".
#ifndef QUILLON_ENGINE_XINCLUDES_H
#define QUILLON_ENGINE_XINCLUDES_H

#include "engine/Messages.h"

#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/xsltInternals.h>

#include <string>

namespace quillon {


// Replaces the document's xi:include elements (running xi:fallback where a
// target cannot be read). False when an include failed (a missing target
// without a fallback, a loop, a bad href), even where libxml2 went on after
// reporting it; report then holds libxml2's first XInclude error, with the
// file and line of the xi:include.
bool ProcessXIncludes(xmlDoc* pDoc, int nOptions, LibraryReport& report);

// For its life, every document that document() loads has its includes
// processed; the first one that fails stops the transformation and is kept
// here. The context must outlive it.
class DocumentIncludes {
 public:
  explicit DocumentIncludes(xsltTransformContext* pContext);
  ~DocumentIncludes();
  DocumentIncludes(const DocumentIncludes&) = delete;
  DocumentIncludes& operator=(const DocumentIncludes&) = delete;

  bool Failed() const { return m_bFailed; }
  // The document whose include failed, as the library named it.
  const std::string& Path() const { return m_path; }
  const LibraryReport& Report() const { return m_report; }

 private:
  static xmlDoc* Load(const xmlChar* pszUri, xmlDict* pDict, int nOptions, void* pContext,
                      xsltLoadType type);

  xsltTransformContext* m_pContext;
  xsltDocLoaderFunc m_pfnPrevious = nullptr;
  bool m_bInstalled = false;
  bool m_bFailed = false;
  std::string m_path;
  LibraryReport m_report;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_XINCLUDES_H
