#include "engine/speedups/GeneratedIds.h"

#include "engine/CBoundary.h"
#include "engine/StructuredError.h"
#include "engine/XmlPtr.h"
#include "engine/speedups/HashTables.h"
#include "engine/RunState.h"
#include "engine/speedups/SpeedUps.h"

#include <libxml/hash.h>
#include <libxml/tree.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/xsltutils.h>

#include <cstdio>
#include <new>
#include <unordered_map>

namespace quillon {

namespace {

#ifdef QUILLON_HAVE_GENERATED_ID_TABLES

// libxslt's tables stop at 4096 buckets, where a chain grows by one entry
// per 4096 ids: past this many a table is ours to grow.
constexpr int kTakeOverAt = 1 << 14;

// A table is rebuilt once it holds this many entries a bucket, with a bucket
// per entry: the count has quadrupled by the next rebuild, so the work stays
// linear in the ids.
constexpr int kMaxLoad = 4;

// The table is looked at once per so many calls: a call adds at most one
// entry, and the look costs about as much as the call.
constexpr unsigned kCallsBetweenLooks = 256;

// How libxslt keys its tables (functions.c, xsltGenIdBuildKey): the address
// as printed by "%p". A key of another form finds no table, and the call is
// left as it was.
struct AddressKey {
  explicit AddressKey(const void* p) { std::snprintf(sz, sizeof sz, "%p", p); }
  const xmlChar* Get() const { return reinterpret_cast<const xmlChar*>(sz); }
  char sz[32];
};

// The document whose table the call will use, as libxslt's function finds
// it; for a node set, that of its first node, which is the one used unless
// the set spans documents (and then only the wrong table is looked at).
const xmlDoc* DocumentOf(const xmlXPathParserContext* ctxt, int nargs) {
  const xmlNode* pNode = nullptr;
  if (nargs == 0) {
    pNode = ctxt->context->node;
  } else if (nargs == 1 && ctxt->value && ctxt->value->type == XPATH_NODESET &&
             ctxt->value->nodesetval && ctxt->value->nodesetval->nodeNr > 0) {
    pNode = ctxt->value->nodesetval->nodeTab[0];
  }
  if (pNode == nullptr) return nullptr;
  if (pNode->type == XML_NAMESPACE_DECL)  // its parent element, in `next`
    pNode = reinterpret_cast<const xmlNode*>(reinterpret_cast<const xmlNs*>(pNode)->next);
  if (pNode == nullptr) return nullptr;
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE)
    return reinterpret_cast<const xmlDoc*>(pNode);
  return pNode->doc;
}

void FreeTable(void* pTable, const xmlChar*) {
  xmlHashFree(static_cast<xmlHashTable*>(pTable), nullptr);
}

// The entries that the tables we rebuilt held then; every other table is
// libxslt's. A table that libxslt frees (with its document, or a result tree
// fragment put by for use again) and makes anew at the same address holds
// fewer entries than noted, and counts as libxslt's again: so the notes are
// right for any run, and kept from one to the next.
using RebuiltTables = std::unordered_map<const xmlHashTable*, int>;

// Puts a table with a bucket per entry in the place of pOld, which libxslt
// frees as it would free its own. Without memory the old table stays.
void Rebuild(xsltTransformContext* pContext, const AddressKey& docKey, xmlHashTable* pOld,
             int nEntries, RebuiltTables& rebuilt) {
  xmlHashTable* pNew = CopyIntoLargerTable(pOld, nEntries);
  if (pNew == nullptr) return;
  if (xmlHashUpdateEntry(pContext->generatedIds, docKey.Get(), pNew, FreeTable) != 0) {
    xmlHashFree(pNew, nullptr);
    return;
  }
  rebuilt.erase(pOld);
  if (!NoThrowAtCBoundary([&] {
    rebuilt[pNew] = nEntries;
  })) {
    // Called from libxml2's C code, which no exception may cross. Not noted,
    // the table is only rebuilt again at the next look.
  }
}

void KeepChainsShort(xsltTransformContext* pContext, const xmlDoc* pDoc) {
  if (pContext->generatedIds == nullptr) return;
  const AddressKey docKey(pDoc);
  auto* pTable = static_cast<xmlHashTable*>(xmlHashLookup(pContext->generatedIds, docKey.Get()));
  if (pTable == nullptr) return;
  const int nEntries = xmlHashSize(pTable);
  if (nEntries < kTakeOverAt) return;
  thread_local RebuiltTables rebuilt;
  const auto it = rebuilt.find(pTable);
  if (it != rebuilt.end() && nEntries >= it->second && nEntries < kMaxLoad * it->second) return;
  Rebuild(pContext, docKey, pTable, nEntries, rebuilt);
}

// Calls the libraries' error functions would get while the library is only
// probed are dropped.
void IgnoreMessage(void*, const char*, ...) {}
void IgnoreError(void*, StructuredError*) {}

// Whether the running libxslt keeps the tables. The header we were built
// with has the field, but the program may run on any libxslt1.1 that the
// package's Depends allows, and before Debian's 1.1.35-1+deb12u4 the context
// ends before it: reading the field would read past the block. So the
// library's own generate-id() numbers the element of a document of ours, in
// a context of ours. A libxslt without the tables gives a number made from
// the node's address ("idp..." or "idm...", 1.1.35-1 and +deb12u1), or keeps
// the number in the node's psvi (+deb12u2, +deb12u3, and upstream's later
// releases); with the tables it says "id1" and leaves the node alone. Only
// then is the field read, and the tables are used only when it holds this
// document's table with this node numbered 1.
bool ProbeLibraryTables() {
  XmlPtr<xmlDoc> doc(xmlNewDoc(BAD_CAST "1.0"));
  if (!doc) return false;
  xmlNode* pElement = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "probe", nullptr);
  if (pElement == nullptr) return false;
  xmlDocSetRootElement(doc.get(), pElement);
  XmlPtr<xsltStylesheet> style(xsltNewStylesheet());
  if (!style) return false;
  XmlPtr<xsltTransformContext> context(xsltNewTransformContext(style.get(), doc.get()));
  if (!context || context->xpathCtxt == nullptr) return false;
  xsltSetTransformErrorFunc(context.get(), nullptr, IgnoreMessage);
  context->xpathCtxt->error = IgnoreError;
  context->xpathCtxt->node = reinterpret_cast<xmlNode*>(doc.get());
  XmlPtr<xmlXPathObject> id(xmlXPathEval(BAD_CAST "generate-id(/*)", context->xpathCtxt));
  if (!id || id->type != XPATH_STRING || !xmlStrEqual(id->stringval, BAD_CAST "id1") ||
      pElement->psvi != nullptr || context->generatedIds == nullptr)
    return false;
  const auto* pTable = static_cast<xmlHashTable*>(
      xmlHashLookup(context->generatedIds, AddressKey(doc.get()).Get()));
  return pTable != nullptr &&
         xmlHashLookup(const_cast<xmlHashTable*>(pTable), AddressKey(pElement).Get()) ==
             reinterpret_cast<void*>(1);
}

// The probe's answer, found once per process with libxslt's generic error
// function silenced (a failed allocation of the context is reported there).
bool LibraryKeepsTables() {
  static const bool bKeeps = [] {
    const xmlGenericErrorFunc pfnPrevious = xsltGenericError;
    void* const pPreviousContext = xsltGenericErrorContext;
    xsltSetGenericErrorFunc(nullptr, IgnoreMessage);
    const bool bFound = ProbeLibraryTables();
    xsltSetGenericErrorFunc(pPreviousContext, pfnPrevious);
    return bFound;
  }();
  return bKeeps;
}

// (The parameters carry the names that libxml2's argument macros expect.)
void GenerateIdFunction(xmlXPathParserContext* ctxt, int nargs) {
  // Only spaces the looks out: any run may go on with the count.
  thread_local unsigned nCalls = 0;
  if (++nCalls % kCallsBetweenLooks == 0) {
    xsltTransformContext* pContext = xsltXPathGetTransformContext(ctxt);
    const xmlDoc* pDoc = DocumentOf(ctxt, nargs);
    if (pContext && pDoc) KeepChainsShort(pContext, pDoc);
  }
  if (RunState* pRun = RunState::Of(ctxt)) pRun->Count(SpeedUp::kGeneratedIds);
  xsltGenerateIdFunction(ctxt, nargs);
}

#endif  // QUILLON_HAVE_GENERATED_ID_TABLES

}  // namespace

bool LibraryKeepsGeneratedIdTables() {
#ifdef QUILLON_HAVE_GENERATED_ID_TABLES
  return LibraryKeepsTables();
#else
  return false;
#endif
}

// Without the tables, libxslt's function is left in place: ours would only
// pass each call on, and its count would claim work that was not done.
void UseGeneratedIdTables(xsltTransformContext* pContext) {
#ifdef QUILLON_HAVE_GENERATED_ID_TABLES
  const RunState* pRun = RunState::Of(pContext);
  if (pRun != nullptr && pRun->Enabled(SpeedUp::kGeneratedIds) && LibraryKeepsTables())
    ReplaceXPathFunction(pContext, "generate-id", GenerateIdFunction);
#else
  (void)pContext;
#endif
}

}  // namespace quillon
