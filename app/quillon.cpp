// quillon: applies an XSLT stylesheet to an XML document and writes the
// result, usually an HTML page.
//
//   quillon -xsl <xsl file> -xml <xml file> -html <html file>
//
// Every message goes to standard output; the XSLT libraries report problems
// inside the documents on standard error.
#include "OrvString.h"
#include "Processor.h"
#include "Situation.h"

#include <strings.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

// How the run ended, for scripts and build tools.
enum ExitStatus {
  kExitSuccess = 0,         // output generated, or the usage text was asked for
  kExitFailed = 1,          // the transformation failed or could not be set up
  kExitBadCommandLine = 2,  // the command line was not accepted
};

const char* g_pszVersion = QUILLON_VERSION;
COrvString g_szXSLFile;
COrvString g_szXMLFile;
COrvString g_szHTMLFile;
bool g_bxsl = false;
bool g_bxml = false;
bool g_bhtml = false;

bool Catchargs(int argc, char** argv);
void DisplayHelp();
void DisplayLogo();

namespace {

// A single "-h", "-?" or "--help" asks for the usage text, so showing it is
// the answer rather than a complaint.
bool IsHelpRequest(int argc, char** argv) {
  if (argc != 2) return false;
  for (const char* pszHelp : {"-h", "-?", "--help"})
    if (strcasecmp(argv[1], pszHelp) == 0) return true;
  return false;
}

// One line on standard error for a failure that quillon itself met (a file
// it opens or writes); the libraries report the rest with file and line.
void ExplainFailure(const quillon::RunResult& result) {
  if (!result.error) return;
  const char* pszPath = result.path.c_str();
  const std::string reason = result.error.message();
  switch (result.status) {
    case quillon::RunStatus::kStylesheetNotRead:
      fprintf(stderr, "quillon: cannot read stylesheet '%s': %s\n", pszPath, reason.c_str());
      break;
    case quillon::RunStatus::kInputNotRead:
      fprintf(stderr, "quillon: cannot read input '%s': %s\n", pszPath, reason.c_str());
      break;
    case quillon::RunStatus::kOutputNotWritten:
      fprintf(stderr, "quillon: cannot write '%s': %s%s\n", pszPath, reason.c_str(),
              result.error == std::errc::no_such_file_or_directory &&
                      result.path.find('/') != std::string::npos
                  ? " (quillon creates no folders)"
                  : "");
      break;
    default:
      fprintf(stderr, "quillon: %s: %s\n", pszPath, reason.c_str());
      break;
  }
}

ExitStatus Transform() {
  std::unique_ptr<quillon::Situation> pSituation = quillon::Situation::Create();
  if (!pSituation) {
    printf("Unable To Create Situation\n");
    return kExitFailed;
  }
  std::unique_ptr<quillon::Processor> pProcessor = pSituation->CreateProcessor();
  if (!pProcessor) {
    printf("Unable To CreateProcessor For Situation\n");
    return kExitFailed;
  }
  // The output may be this very stream (/dev/stdout): the banner goes first.
  fflush(stdout);
  const quillon::RunResult result = pProcessor->Run(g_szXSLFile, g_szXMLFile, g_szHTMLFile);
  const bool bGenerated = result.status == quillon::RunStatus::kWritten;
  if (bGenerated)
    printf("\nSUCCESS:%s has been generated...\n\n", static_cast<const char*>(g_szHTMLFile));
  else
    printf("\nHTML %s generation failed\n\n", static_cast<const char*>(g_szHTMLFile));
  fflush(stdout);
  if (!bGenerated) ExplainFailure(result);
  pProcessor.reset();
  pSituation.reset();
  return bGenerated ? kExitSuccess : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  DisplayLogo();
  if (!Catchargs(argc, argv)) {
    DisplayHelp();
    return IsHelpRequest(argc, argv) ? kExitSuccess : kExitBadCommandLine;
  }
  // Three pairs were read, so a flag still down means an option came twice.
  if (!g_bxsl || !g_bxml || !g_bhtml) {
    printf("Invalid options supplied...see help\n");
    return kExitBadCommandLine;
  }
  return Transform();
}

// Accepts exactly three option/value pairs in any order; option names match
// whole, ignoring ASCII case, and a value is taken whatever it holds. A
// repeated option replaces the earlier value and leaves another flag down.
bool Catchargs(int argc, char** argv) {
  if (argc != 7) return false;
  for (int i = 1; i < argc; i += 2) {
    const char* pszOption = argv[i];
    const char* pszValue = argv[i + 1];
    if (strcasecmp(pszOption, "-xsl") == 0) {
      g_szXSLFile = pszValue;
      g_bxsl = true;
    } else if (strcasecmp(pszOption, "-xml") == 0) {
      g_szXMLFile = pszValue;
      g_bxml = true;
    } else if (strcasecmp(pszOption, "-html") == 0) {
      g_szHTMLFile = pszValue;
      g_bhtml = true;
    } else {
      return false;
    }
  }
  return true;
}

void DisplayHelp() {
  printf("Usage:\n\n");
  printf("quillon -xsl <xsl file> -xml <xml file> -html <html file>\n\n");
  printf("-xsl <xsl file>      supply xsl file name\n");
  printf("-xml <xml file>      supply xml file name\n");
  printf("-html <html file>    output html file name\n");
  printf("-?/-h                displays this message.\n\n");
  printf("example:\n\n");
  printf("quillon -xsl test.xsl -xml test.xml -html test.html\n\n");
}

void DisplayLogo() {
  printf("quillon v%s (beta) - xml to html converter.\n", g_pszVersion);
  printf("Copyright (C) 2026 the quillon developers; terms and details in README.md \n");
  printf("https://quillon.example.org/\n");
  printf("quillon@example.org\n\n");
}
