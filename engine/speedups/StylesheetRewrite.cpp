#include "engine/speedups/StylesheetRewrite.h"

#include "engine/speedups/FirstKey.h"
#include "engine/speedups/NamedSteps.h"
#include "engine/speedups/XPathTree.h"
#include "engine/StructuredError.h"
#include "engine/XmlPtr.h"

#include <libxml/xpathInternals.h>
#include <libxslt/pattern.h>
#include <libxslt/xsltutils.h>

#include <vector>

namespace quillon {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipSpace(const std::string& s, std::size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// Index just past the literal that opens at i; npos when it is not closed.
std::size_t PastLiteral(const std::string& s, std::size_t i) {
  const std::size_t nEnd = s.find(s[i], i + 1);
  return nEnd == std::string::npos ? nEnd : nEnd + 1;
}

using Switches = StylesheetRewrite::Switches;

// The text with every rewrite that is switched on applied, in turn;
// bBoolean for a text whose value is taken as a boolean.
std::string RewriteExpression(const Switches& switches, const std::string& text, bool bPattern,
                              bool bBoolean = false) {
  std::string out = switches.bFirstKey || switches.bGroupIds
                        ? RewriteFirstKeys(text, bPattern, switches.bFirstKey, switches.bGroupIds)
                        : text;
  return switches.bNamedSteps ? RewriteNamedSteps(out, bPattern, bBoolean) : out;
}

// Element name -> attributes holding an expression ('e'), a test ('t'), a
// pattern ('p') or an attribute value template ('a'). xsl:key is left out: its match and
// use may not call key(), and what libxslt does if they do stays its own.
struct XsltAttribute {
  const char* pszElement;
  const char* pszAttribute;
  char kind;
};
constexpr XsltAttribute kXsltAttributes[] = {
    {"apply-templates", "select", 'e'}, {"value-of", "select", 'e'},
    {"copy-of", "select", 'e'},         {"for-each", "select", 'e'},
    {"sort", "select", 'e'},            {"variable", "select", 'e'},
    {"param", "select", 'e'},           {"with-param", "select", 'e'},
    {"if", "test", 't'},                {"when", "test", 't'},
    {"number", "value", 'e'},           {"template", "match", 'p'},
    {"number", "count", 'p'},           {"number", "from", 'p'},
    {"element", "name", 'a'},           {"element", "namespace", 'a'},
    {"attribute", "name", 'a'},         {"attribute", "namespace", 'a'},
    {"processing-instruction", "name", 'a'},
    {"number", "format", 'a'},          {"number", "lang", 'a'},
    {"number", "letter-value", 'a'},    {"number", "grouping-separator", 'a'},
    {"number", "grouping-size", 'a'},   {"sort", "lang", 'a'},
    {"sort", "data-type", 'a'},         {"sort", "order", 'a'},
    {"sort", "case-order", 'a'}};

char KindOf(const xmlNode* pElement, const xmlAttr* pAttribute) {
  if (pAttribute->ns != nullptr) return 0;
  for (const XsltAttribute& entry : kXsltAttributes)
    if (xmlStrEqual(pElement->name, BAD_CAST entry.pszElement) &&
        xmlStrEqual(pAttribute->name, BAD_CAST entry.pszAttribute))
      return entry.kind;
  return 0;
}

void IgnoreError(void*, StructuredError*) {}

// True when libxslt would compile the expression as written, with the
// element's namespaces. A text it rejects keeps its own words in the error
// message, so it is left as it is.
bool Compiles(xmlNode* pElement, const std::string& expression) {
  XmlPtr<xmlXPathContext> context(xmlXPathNewContext(pElement->doc));
  if (!context) return false;
  context->error = IgnoreError;
  XmlPtr<xmlNs*> namespaces(xmlGetNsList(pElement->doc, pElement));
  int nNamespaces = 0;
  if (namespaces)
    while (namespaces.get()[nNamespaces] != nullptr) ++nNamespaces;
  context->namespaces = namespaces.get();
  context->nsNr = nNamespaces;
  context->flags = XML_XPATH_CHECKNS;
  xmlXPathCompExpr* pCompiled = xmlXPathCtxtCompile(context.get(), BAD_CAST expression.c_str());
  context->namespaces = nullptr;
  if (pCompiled == nullptr) return false;
  xmlXPathFreeCompExpr(pCompiled);
  return true;
}

// Calls the libraries' error functions would get while a text is only
// tried are dropped.
void IgnoreMessage(void*, const char*, ...) {}

// Whether the text names a variable (or cannot be read: then it is taken as
// one that may).
bool RefersToVariable(const std::string& s) {
  const XPathTree tree(s);
  if (!tree.Ok()) return true;
  for (std::size_t i = 0; i < tree.Size(); ++i)
    if (tree.At(static_cast<int>(i)).kind == XPathTree::Kind::kVariable) return true;
  return false;
}

// True when libxslt's pattern compiler accepts the pattern as written, on
// the element, with its namespaces. A template's match may not refer to a
// variable (libxslt compiles its predicates so); a pattern that does is
// taken as rejected, which only leaves it as written.
bool PatternCompiles(xmlNode* pElement, const std::string& pattern, bool bTemplateMatch) {
  if (bTemplateMatch && RefersToVariable(pattern)) return false;
  // A stylesheet of its own takes the count of errors and the compiled
  // predicates' context, whose errors go nowhere, as do libxslt's reports.
  XmlPtr<xsltStylesheet> style(xsltNewStylesheet());
  if (!style || style->xpathCtxt == nullptr) return false;
  style->xpathCtxt->error = IgnoreError;
  const xmlGenericErrorFunc pfnPrevious = xsltGenericError;
  void* const pPreviousContext = xsltGenericErrorContext;
  xsltSetGenericErrorFunc(nullptr, IgnoreMessage);
  xsltCompMatch* pCompiled =
      xsltCompilePattern(BAD_CAST pattern.c_str(), pElement->doc, pElement, style.get(), nullptr);
  xsltSetGenericErrorFunc(pPreviousContext, pfnPrevious);
  if (pCompiled == nullptr) return false;
  xsltFreeCompMatchList(pCompiled);
  return style->errors == 0;
}

// The expressions of an attribute value template rewritten, split as
// libxslt splits it: `{{` outside an expression is a brace, a literal
// inside one may hold `}`. An unclosed expression leaves the whole alone.
std::string RewriteTemplate(const Switches& switches, xmlNode* pElement,
                            const std::string& value) {
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '{') {
      out += value[i++];
      continue;
    }
    if (i + 1 < value.size() && value[i + 1] == '{') {
      out += "{{";
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (j < value.size() && value[j] != '}') {
      if (value[j] == '\'' || value[j] == '"') {
        const size_t nPast = PastLiteral(value, j);
        j = nPast == std::string::npos ? value.size() : nPast;
      } else {
        ++j;
      }
    }
    if (j >= value.size()) return value;
    const std::string expression = value.substr(i + 1, j - i - 1);
    const std::string rewritten = RewriteExpression(switches, expression, false);
    out += '{';
    const bool bAccepted = rewritten != expression && Compiles(pElement, expression) &&
                           Compiles(pElement, rewritten);
    out += bAccepted ? rewritten : expression;
    out += '}';
    i = j + 1;
  }
  return out;
}

bool IsXslt(const xmlNode* pNode) {
  return pNode->ns != nullptr && xmlStrEqual(pNode->ns->href, XSLT_NAMESPACE);
}

// Namespaces that pElement declares as extension namespaces.
void AddExtensionNamespaces(xmlNode* pElement, std::vector<std::string>& uris) {
  XmlPtr<xmlChar> prefixes(
      IsXslt(pElement) ? xmlGetNoNsProp(pElement, BAD_CAST "extension-element-prefixes")
                       : xmlGetNsProp(pElement, BAD_CAST "extension-element-prefixes",
                                      XSLT_NAMESPACE));
  if (!prefixes) return;
  const std::string list(reinterpret_cast<const char*>(prefixes.get()));
  size_t i = 0;
  while ((i = SkipSpace(list, i)) < list.size()) {
    size_t j = i;
    while (j < list.size() && !IsSpace(list[j])) ++j;
    const std::string prefix = list.substr(i, j - i);
    const xmlNs* pNs = xmlSearchNs(pElement->doc, pElement,
                                   prefix == "#default" ? nullptr : BAD_CAST prefix.c_str());
    if (pNs != nullptr && pNs->href != nullptr)
      uris.emplace_back(reinterpret_cast<const char*>(pNs->href));
    i = j;
  }
}

using Changes = std::unordered_map<const xmlAttr*, std::pair<std::string, std::string>>;

// What the rewrite of one stylesheet and its modules works with.
struct Pass {
  const Switches& switches;
  bool& bRewritten;
  Changes* pChanges;  // null for a module: only the main document is restored
};

void RewriteElement(xmlNode* pElement, const std::vector<std::string>& inherited, bool bTopLevel,
                    const Pass& pass) {
  // Copied only where the element declares extension namespaces of its own.
  std::vector<std::string> declared;
  AddExtensionNamespaces(pElement, declared);
  if (!declared.empty()) declared.insert(declared.begin(), inherited.begin(), inherited.end());
  const std::vector<std::string>& extensions = declared.empty() ? inherited : declared;
  const bool bXslt = IsXslt(pElement);
  // Elements of other namespaces at the top level are data, not templates.
  if (bTopLevel && !bXslt) return;
  bool bExtension = false;
  if (!bXslt && pElement->ns != nullptr)
    for (const std::string& uri : extensions)
      bExtension = bExtension || xmlStrEqual(pElement->ns->href, BAD_CAST uri.c_str());
  if (!bExtension) {
    for (xmlAttr* pAttribute = pElement->properties; pAttribute; pAttribute = pAttribute->next) {
      const char kind = bXslt ? KindOf(pElement, pAttribute)
                              : (pAttribute->ns && xmlStrEqual(pAttribute->ns->href, XSLT_NAMESPACE)
                                     ? 0
                                     : 'a');
      // A value of several nodes (an entity reference kept as such) is
      // something libxslt reports; it stays so.
      const xmlNode* pText = pAttribute->children;
      if (kind == 0 || pText == nullptr || pText->type != XML_TEXT_NODE ||
          pText->next != nullptr || pText->content == nullptr)
        continue;
      const std::string original(reinterpret_cast<const char*>(pText->content));
      std::string rewritten =
          kind == 'a' ? RewriteTemplate(pass.switches, pElement, original)
                      : RewriteExpression(pass.switches, original, kind == 'p', kind == 't');
      if (rewritten == original) continue;
      const bool bTemplateMatch = xmlStrEqual(pElement->name, BAD_CAST "template");
      const bool bAccepted =
          kind == 'a' ||
          (kind == 'p' ? PatternCompiles(pElement, original, bTemplateMatch) &&
                             PatternCompiles(pElement, rewritten, bTemplateMatch)
                       : Compiles(pElement, original) && Compiles(pElement, rewritten));
      if (!bAccepted) continue;
      if (!xmlSetNsProp(pElement, pAttribute->ns, pAttribute->name, BAD_CAST rewritten.c_str()))
        continue;
      pass.bRewritten = true;
      if (pass.pChanges) (*pass.pChanges)[pAttribute] = {rewritten, original};
    }
  }
  const bool bStylesheet = bXslt && (xmlStrEqual(pElement->name, BAD_CAST "stylesheet") ||
                                     xmlStrEqual(pElement->name, BAD_CAST "transform"));
  for (xmlNode* pChild = pElement->children; pChild; pChild = pChild->next)
    if (pChild->type == XML_ELEMENT_NODE) RewriteElement(pChild, extensions, bStylesheet, pass);
}

void RewriteDocument(xmlDoc* pDoc, const Pass& pass) {
  xmlNode* pRoot = pDoc ? xmlDocGetRootElement(pDoc) : nullptr;
  if (pRoot != nullptr) RewriteElement(pRoot, {}, false, pass);
}

// The rewrite whose loader is installed. libxslt's document loader is one
// for the process and gets, as its context, the stylesheet that imports or
// includes, which holds nothing of ours: so this must stay a global. Per
// thread, so that a loader installed on another thread is never taken for
// this one's.
thread_local StylesheetRewrite* t_pLoading = nullptr;

void RestoreElement(xmlNode* pElement, const Changes& changes) {
  for (xmlAttr* pAttribute = pElement->properties; pAttribute; pAttribute = pAttribute->next) {
    const auto found = changes.find(pAttribute);
    if (found == changes.end()) continue;
    XmlPtr<xmlChar> value(xmlNodeGetContent(reinterpret_cast<xmlNode*>(pAttribute)));
    // The library frees some nodes while it compiles; an attribute made
    // since at the same address holds another text.
    if (value && found->second.first == reinterpret_cast<const char*>(value.get()))
      xmlSetNsProp(pElement, pAttribute->ns, pAttribute->name,
                   BAD_CAST found->second.second.c_str());
  }
  for (xmlNode* pChild = pElement->children; pChild; pChild = pChild->next)
    if (pChild->type == XML_ELEMENT_NODE) RestoreElement(pChild, changes);
}

}  // namespace

xmlDoc* StylesheetRewrite::Load(const xmlChar* pszUri, xmlDict* pDict, int nOptions,
                                void* pContext, xsltLoadType type) {
  StylesheetRewrite* pThis = t_pLoading;
  // Only the thread that installed it calls its loader through it.
  if (pThis == nullptr) return nullptr;
  xmlDoc* pDoc = pThis->m_pfnPrevious(pszUri, pDict, nOptions, pContext, type);
  if (type == XSLT_LOAD_STYLESHEET)
    RewriteDocument(pDoc, Pass{pThis->m_switches, pThis->m_bRewritten, nullptr});
  return pDoc;
}

StylesheetRewrite::StylesheetRewrite(const SpeedUpSwitches& switches)
    : m_switches{switches.Enabled(SpeedUp::kFirstKey), switches.Enabled(SpeedUp::kNamedSteps),
                 switches.Enabled(SpeedUp::kGroupIds)} {
  if (!m_switches.bFirstKey && !m_switches.bNamedSteps && !m_switches.bGroupIds) return;
  m_pfnPrevious = xsltDocDefaultLoader;
  if (m_pfnPrevious == nullptr || t_pLoading != nullptr) return;
  t_pLoading = this;
  xsltSetLoaderFunc(Load);
  m_bInstalled = true;
}

StylesheetRewrite::~StylesheetRewrite() {
  if (!m_bInstalled) return;
  xsltSetLoaderFunc(m_pfnPrevious);
  t_pLoading = nullptr;
}

void StylesheetRewrite::Rewrite(xmlDoc* pStylesheet) {
  if (m_bInstalled) RewriteDocument(pStylesheet, Pass{m_switches, m_bRewritten, &m_changed});
}

void StylesheetRewrite::Restore(xmlDoc* pStylesheet) {
  xmlNode* pRoot = pStylesheet ? xmlDocGetRootElement(pStylesheet) : nullptr;
  if (pRoot != nullptr && !m_changed.empty()) RestoreElement(pRoot, m_changed);
  m_changed.clear();
}

}  // namespace quillon
