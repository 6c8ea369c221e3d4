// Fuzz target for the speed-ups: the input chooses, through a small grammar,
// an XPath expression aimed at what the speed-ups take (named steps with
// predicates, unions with another document's nodes, key() with [1],
// generate-id() of key(), generate-id() and an extension function in
// predicates, xsl:number
// level="any" with a count pattern) and a small document; the stylesheet
// built around them runs twice in this process, with our speed-ups and
// without (a configuration with ours switched off), and both runs must end alike with the same
// bytes. An input that starts with '=' gives the expression as written up
// to the first NUL, and the document after it, so that the corpus can hold
// cases found elsewhere as they are.
#include <libxml/parser.h>
#include <libxslt/xsltutils.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/Processor.h"
#include "engine/Situation.h"
#include "engine/speedups/SpeedUps.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kMaxInput = 4096;

// The input's bytes read as choices; 0 once they are used up.
class Choices {
 public:
  Choices(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  int Next(int nOptions) { return m_i < m_n ? m_p[m_i++] % nOptions : 0; }

 private:
  const uint8_t* m_p;
  size_t m_n;
  size_t m_i = 0;
};

const char* Name(Choices& c) {
  static const char* const kNames[] = {"a", "b", "c"};
  return kNames[c.Next(3)];
}

std::string Path(Choices& c, int nDepth);

std::string Predicate(Choices& c, int nDepth) {
  switch (c.Next(nDepth > 0 ? 13 : 9)) {
    case 0: return "@k";
    case 1: return "generate-id() != ''";
    case 2: return "position() > 1";
    case 3: return "1";
    case 4: return ". = 'x'";
    case 5: return "my:t(.)";
    case 6: return "key('k', @k)";
    case 7: return "last()";
    case 8: return "generate-id() = generate-id(key('k', @k))";
    case 9: return "not(" + Predicate(c, nDepth - 1) + ")";
    case 10: return Path(c, nDepth - 1);
    case 11: return "count(" + Path(c, nDepth - 1) + ") > 1";
    default: return Predicate(c, nDepth - 1) + (c.Next(2) ? " and " : " or ") +
                    Predicate(c, nDepth - 1);
  }
}

std::string Predicates(Choices& c, int nDepth) {
  std::string out;
  for (int n = c.Next(3); n > 0; --n) out += "[" + Predicate(c, nDepth) + "]";
  return out;
}

std::string Path(Choices& c, int nDepth) {
  std::string out;
  switch (c.Next(nDepth > 0 ? 8 : 6)) {
    case 0: out = std::string("//") + Name(c); break;
    case 1: out = std::string("preceding::") + Name(c); break;
    case 2: out = std::string("preceding::") + Name(c) + "//" + Name(c); break;
    case 3: out = std::string("$other//") + Name(c); break;
    case 4: out = std::string("key('k', '1')[1]/") + Name(c); break;
    case 5: out = std::string("ancestor-or-self::*/") + Name(c); break;
    case 6: out = "(" + Path(c, nDepth - 1) + " | " + Path(c, nDepth - 1) + ")"; break;
    default: return Path(c, nDepth - 1) + " | " + Path(c, nDepth - 1);
  }
  return out + Predicates(c, nDepth);
}

// An element a, b or c, some with k, with text and up to three children
// each while nBudget lasts.
void Element(Choices& c, int nDepth, int& nBudget, std::string& out) {
  const std::string name = Name(c);
  out += "<" + name;
  if (c.Next(2)) out += " k='1'";
  int nChildren = nDepth > 0 ? c.Next(4) : 0;
  if (nChildren == 0) {
    out += c.Next(2) ? ">x</" + name + ">" : "/>";
    return;
  }
  out += ">";
  for (; nChildren > 0 && nBudget > 0; --nChildren, --nBudget) Element(c, nDepth - 1, nBudget, out);
  out += "</" + name + ">";
}

std::string Document(Choices& c) {
  std::string out = "<r>";
  int nBudget = 40;
  for (int n = 1 + c.Next(3); n > 0 && nBudget > 0; --n, --nBudget) Element(c, 4, nBudget, out);
  return out + "</r>";
}

std::string Stylesheet(const std::string& expression) {
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
         " xmlns:func='http://exslt.org/functions' xmlns:my='urn:my'"
         " extension-element-prefixes='func' exclude-result-prefixes='my'>"
         "<xsl:output method='text'/>"
         "<xsl:key name='k' match='*' use='@k'/>"
         "<xsl:variable name='other' select=\"document('d2.xml')\"/>"
         "<func:function name='my:t'><xsl:param name='n'/>"
         "<func:result select=\"generate-id($n) != ''\"/></func:function>"
         "<xsl:template match='/'>"
         "<xsl:for-each select='//*'>"
         "[<xsl:value-of select=\"count(" + expression + ")\"/>"
         "<xsl:for-each select=\"" + expression + "\">"
         "<xsl:value-of select=\"concat(name(), generate-id(), ',')\"/></xsl:for-each>"
         "<xsl:number level='any' count='a[@k or generate-id() = \"\"] | b'/>]"
         "</xsl:for-each>"
         "<xsl:for-each select='//node()'><xsl:value-of select='generate-id()'/></xsl:for-each>"
         "</xsl:template></xsl:stylesheet>";
}

struct Sandbox {
  std::unique_ptr<quillon::Situation> pSituation;
  std::unique_ptr<quillon::Processor> pProcessor;
  std::string folder;
};

void Silent(void*, const char*, ...) {}

Sandbox& GetSandbox() {
  static Sandbox* s_pBox = nullptr;
  if (s_pBox) return *s_pBox;
  auto* p = new Sandbox;  // lives until the process ends
  char szFolder[] = "/tmp/quillon-speedups-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(szFolder) != nullptr, "mkdtemp");
  p->folder = szFolder;
  p->pSituation = quillon::Situation::Create();
  FUZZ_CHECK(p->pSituation != nullptr, "no situation");
  p->pProcessor = p->pSituation->CreateProcessor();
  FUZZ_CHECK(p->pProcessor != nullptr, "no processor");
  xmlSetGenericErrorFunc(nullptr, Silent);
  xsltSetGenericErrorFunc(nullptr, Silent);
  s_pBox = p;
  std::atexit([] {
    for (const char* pszName : {"/s.xsl", "/d.xml", "/d2.xml", "/out.txt"})
      std::remove((s_pBox->folder + pszName).c_str());
    ::rmdir(s_pBox->folder.c_str());
  });
  return *p;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  FUZZ_CHECK(file.good(), "cannot write %s", path.c_str());
}

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The run's status and its output ("" when none was written).
std::pair<int, std::string> RunOnce(Sandbox& box, bool bOff) {
  const std::string output = box.folder + "/out.txt";
  std::remove(output.c_str());
  quillon::Configuration configuration;
  if (bOff) configuration.speedUps.SwitchOffOurs();
  box.pProcessor->SetConfiguration(configuration);
  const auto status = box.pProcessor->Run((box.folder + "/s.xsl").c_str(),
                                          (box.folder + "/d.xml").c_str(), output.c_str())
                          .status;
  return {static_cast<int>(status), Read(output)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > kMaxInput) return 0;
  Sandbox& box = GetSandbox();
  std::string expression, document, other;
  if (nSize > 0 && pData[0] == '=') {
    const std::string text(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    const size_t nCut = text.find('\0');
    expression = text.substr(0, nCut);
    document = nCut == std::string::npos ? "<r/>" : text.substr(nCut + 1);
    other = "<s><a>o1</a><b k='1'>o2</b></s>";
  } else {
    Choices choices(pData, nSize);
    expression = Path(choices, 3);
    document = Document(choices);
    other = Document(choices);
  }
  Write(box.folder + "/s.xsl", Stylesheet(expression));
  Write(box.folder + "/d.xml", document);
  Write(box.folder + "/d2.xml", other);
  const auto on = RunOnce(box, false);
  const auto off = RunOnce(box, true);
  FUZZ_CHECK(on == off, "with and without the speed-ups: status %d and %d, outputs\n%s\n%s\n"
             "for %s on %s", on.first, off.first, on.second.c_str(), off.second.c_str(),
             expression.c_str(), document.c_str());
  return 0;
}
