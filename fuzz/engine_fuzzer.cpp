// Fuzz target for the engine adapter: the input is a stylesheet and a
// document, separated by the first NUL byte (no NUL: an empty document). Both
// are written to a private folder and run through Processor::Run exactly as
// the front end runs them, with the output going into that folder too, and
// side documents (exsl:document) below it. Whatever the pair holds, the run
// must end with a status and nothing else (no crash, no leak, no sanitizer
// report), and keep the all-or-nothing promise: the output exists exactly
// when the status is kWritten, a failed run leaves nothing beside the two
// files, and no temporary file is ever left.
//
// Nothing outside the folder may be read or written: the security
// preferences forbid every read by the stylesheet (document(), xsl:import
// and xsl:include) and every write outside the folder, the entity loader
// refuses every resource but the two files, so DTDs and external entities
// load nothing, and the engine's own handlers refuse the network. The
// template depth limit is lowered so that runaway recursion ends quickly.
#include <ftw.h>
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

#include "engine/Processor.h"
#include "engine/output/SideDocuments.h"
#include "engine/Situation.h"
#include "engine/XmlPtr.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
// Deep enough for real stylesheets, shallow enough to fail fast.
constexpr int kTemplateDepth = 200;

struct Sandbox {
  std::unique_ptr<quillon::Situation> pSituation;
  std::unique_ptr<quillon::Processor> pProcessor;
  std::string folder, stylesheet, document, output;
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

// Side documents go only below the folder: an absolute path inside it with
// no ".." part; the engine's own check then makes their folders.
int OnlyInsideTheFolder(xsltSecurityPrefsPtr pSecurity, xsltTransformContextPtr pContext,
                        const char* pszPath) {
  const std::string path = pszPath ? pszPath : "";
  const std::string prefix = g_pSandbox->folder + "/";
  if (path.compare(0, prefix.size(), prefix) != 0 || path.find("/../") != std::string::npos ||
      (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
    return 0;
  return quillon::SideDocuments::CheckWrite(pSecurity, pContext, pszPath);
}

// What a run left in the folder besides the two files.
struct Leftovers {
  int nEntries = 0;    // files and folders, at any depth
  int nTemporary = 0;  // temporary files of the output or of a side document
  bool bOutput = false;
};
Leftovers* g_pLeftovers = nullptr;

bool IsOneOfTheTwo(const char* pszPath) {
  return g_pSandbox->stylesheet == pszPath || g_pSandbox->document == pszPath;
}

int Look(const char* pszPath, const struct stat*, int, struct FTW* pFtw) {
  if (pFtw->level == 0 || IsOneOfTheTwo(pszPath)) return 0;
  ++g_pLeftovers->nEntries;
  if (std::strncmp(pszPath + pFtw->base, ".quillon-", 9) == 0) ++g_pLeftovers->nTemporary;
  if (g_pSandbox->output == pszPath) g_pLeftovers->bOutput = true;
  return 0;
}

int RemoveLeftover(const char* pszPath, const struct stat*, int, struct FTW* pFtw) {
  if (pFtw->level > 0 && !IsOneOfTheTwo(pszPath)) std::remove(pszPath);
  return 0;
}

Leftovers LookAtTheFolder() {
  Leftovers leftovers;
  g_pLeftovers = &leftovers;
  FUZZ_CHECK(::nftw(g_pSandbox->folder.c_str(), Look, 16, FTW_PHYS) == 0, "cannot list %s",
             g_pSandbox->folder.c_str());
  g_pLeftovers = nullptr;
  return leftovers;
}

void EmptyTheFolder() {
  ::nftw(g_pSandbox->folder.c_str(), RemoveLeftover, 16, FTW_DEPTH | FTW_PHYS);
}

Sandbox& GetSandbox() {
  if (g_pSandbox) return *g_pSandbox;
  auto* p = new Sandbox;  // lives until the process ends
  char szFolder[] = "/tmp/quillon-engine-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(szFolder) != nullptr, "mkdtemp");
  p->folder = szFolder;
  p->stylesheet = p->folder + "/s.xsl";
  p->document = p->folder + "/d.xml";
  p->output = p->folder + "/out.html";
  // The folder goes when the process ends normally (a crash keeps it).
  std::atexit([] {
    EmptyTheFolder();
    std::remove(g_pSandbox->stylesheet.c_str());
    std::remove(g_pSandbox->document.c_str());
    ::rmdir(g_pSandbox->folder.c_str());
  });

  p->pSituation = quillon::Situation::Create();
  FUZZ_CHECK(p->pSituation != nullptr, "no situation");
  p->pProcessor = p->pSituation->CreateProcessor();
  FUZZ_CHECK(p->pProcessor != nullptr, "no processor");

  // The situation's own preferences, narrowed: no reads by the stylesheet,
  // no writes outside the folder.
  xsltSecurityPrefs* pPrefs = xsltGetDefaultSecurityPrefs();
  FUZZ_CHECK(pPrefs != nullptr, "no security preferences");
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
        XSLT_SECPREF_WRITE_NETWORK})
    FUZZ_CHECK(xsltSetSecurityPrefs(pPrefs, option, xsltSecurityForbid) == 0, "prefs");
  FUZZ_CHECK(xsltSetSecurityPrefs(pPrefs, XSLT_SECPREF_WRITE_FILE, OnlyInsideTheFolder) == 0,
             "prefs");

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
      box.pProcessor->Run(box.stylesheet.c_str(), box.document.c_str(), box.output.c_str()).status;
  const Leftovers leftovers = LookAtTheFolder();
  FUZZ_CHECK(leftovers.nTemporary == 0, "a temporary file was left in %s", box.folder.c_str());
  FUZZ_CHECK(leftovers.bOutput == (status == quillon::RunStatus::kWritten), "status %d, output %s",
             static_cast<int>(status), leftovers.bOutput ? "written" : "missing");
  FUZZ_CHECK(status == quillon::RunStatus::kWritten || leftovers.nEntries == 0,
             "status %d, yet %d files or folders were left in %s", static_cast<int>(status),
             leftovers.nEntries, box.folder.c_str());
  // The next input starts from the two files alone.
  EmptyTheFolder();
  return 0;
}
