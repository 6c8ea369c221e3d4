// Fuzz target for the engine adapter: the input is a stylesheet and a
// document, separated by the first NUL byte (no NUL: an empty document). Both
// are written to a private folder and run through Processor::Run exactly as
// the front end runs them, with the result going to /dev/null. Whatever the
// pair holds, the run must end with a status and nothing else: no crash, no
// leak, no sanitizer report.
//
// Nothing else may be read or written: the security preferences forbid every
// file and network access by the stylesheet (document(), xsl:import and
// xsl:include, exsl:document), and the entity loader refuses every resource
// but the two files, so DTDs and external entities load nothing. The
// template depth limit is lowered so that runaway recursion ends quickly.
#include <dirent.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Processor.h"
#include "Situation.h"
#include "XmlPtr.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
// Deep enough for real stylesheets, shallow enough to fail fast.
constexpr int kTemplateDepth = 200;

struct Sandbox {
  std::unique_ptr<quillon::Situation> pSituation;
  std::unique_ptr<quillon::Processor> pProcessor;
  quillon::XmlPtr<xsltSecurityPrefs> pPrefs;
  std::string folder, stylesheet, document;
  xmlExternalEntityLoader pfnLoader = nullptr;
};

Sandbox* g_pSandbox = nullptr;

// Loads the two files of this run and refuses everything else.
xmlParserInputPtr OnlyOurFiles(const char* pszUrl, const char* pszId, xmlParserCtxtPtr pContext) {
  if (pszUrl && (g_pSandbox->stylesheet == pszUrl || g_pSandbox->document == pszUrl))
    return g_pSandbox->pfnLoader(pszUrl, pszId, pContext);
  return nullptr;
}

// The libraries still format every report; printing them would only slow
// the run down.
void Silent(void*, const char*, ...) {}

// Entries of a folder, "." and ".." left out.
int CountEntries(const std::string& folder) {
  DIR* pDir = ::opendir(folder.c_str());
  FUZZ_CHECK(pDir != nullptr, "cannot list %s", folder.c_str());
  int n = 0;
  while (const dirent* pEntry = ::readdir(pDir))
    if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0) ++n;
  ::closedir(pDir);
  return n;
}

Sandbox& GetSandbox() {
  if (g_pSandbox) return *g_pSandbox;
  auto* p = new Sandbox;  // lives until the process ends
  char szFolder[] = "/tmp/quillon-engine-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(szFolder) != nullptr, "mkdtemp");
  p->folder = szFolder;
  p->stylesheet = p->folder + "/s.xsl";
  p->document = p->folder + "/d.xml";
  // The folder goes when the process ends normally (a crash keeps it).
  std::atexit([] {
    std::remove(g_pSandbox->stylesheet.c_str());
    std::remove(g_pSandbox->document.c_str());
    ::rmdir(g_pSandbox->folder.c_str());
  });

  p->pSituation = quillon::Situation::Create();
  FUZZ_CHECK(p->pSituation != nullptr, "no situation");
  p->pProcessor = p->pSituation->CreateProcessor();
  FUZZ_CHECK(p->pProcessor != nullptr, "no processor");

  p->pPrefs.reset(xsltNewSecurityPrefs());
  FUZZ_CHECK(p->pPrefs != nullptr, "no security preferences");
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    FUZZ_CHECK(xsltSetSecurityPrefs(p->pPrefs.get(), option, xsltSecurityForbid) == 0, "prefs");
  xsltSetDefaultSecurityPrefs(p->pPrefs.get());

  p->pfnLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(OnlyOurFiles);
  xsltMaxDepth = kTemplateDepth;
  xmlSetGenericErrorFunc(nullptr, Silent);
  xsltSetGenericErrorFunc(nullptr, Silent);
  g_pSandbox = p;
  return *p;
}

void WriteAll(const std::string& path, const uint8_t* p, size_t n) {
  FILE* pFile = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(pFile != nullptr, "cannot write %s", path.c_str());
  FUZZ_CHECK(std::fwrite(p, 1, n, pFile) == n, "short write to %s", path.c_str());
  FUZZ_CHECK(std::fclose(pFile) == 0, "cannot close %s", path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > kMaxInput) return 0;
  Sandbox& box = GetSandbox();
  const uint8_t* pCut = static_cast<const uint8_t*>(std::memchr(pData, 0, nSize));
  const size_t nStylesheet = pCut ? static_cast<size_t>(pCut - pData) : nSize;
  WriteAll(box.stylesheet, pData, nStylesheet);
  const size_t nDocument = pCut ? nSize - nStylesheet - 1 : 0;
  WriteAll(box.document, pCut ? pCut + 1 : pData, nDocument);

  const quillon::RunStatus status =
      box.pProcessor->Run(box.stylesheet.c_str(), box.document.c_str(), "/dev/null").status;
  FUZZ_CHECK(
      status >= quillon::RunStatus::kWritten && status <= quillon::RunStatus::kOutOfMemory,
      "status %d", static_cast<int>(status));
  // Nothing the stylesheet did may have left a file beside the two.
  FUZZ_CHECK(CountEntries(box.folder) == 2, "a file was written in %s", box.folder.c_str());
  return 0;
}
