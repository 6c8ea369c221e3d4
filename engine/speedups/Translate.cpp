#include "engine/speedups/Translate.h"

#include "engine/RunState.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/CBoundary.h"

#include <libxml/xmlstring.h>
#include <libxml/xpathInternals.h>

#include <array>
#include <cstring>
#include <new>
#include <string>

namespace quillon {

namespace {

bool IsAscii(const xmlChar* psz) {
  for (; *psz != 0; ++psz)
    if (*psz >= 0x80) return false;
  return true;
}

// What becomes of each ASCII character under one pair of ASCII arguments.
struct Table {
  static constexpr int kKeep = -1;
  static constexpr int kDrop = -2;
  // False until the first Fill: an empty pair must not match the empty
  // strings of a table that was never filled.
  bool bFilled = false;
  std::string from;
  std::string to;
  std::array<int, 128> fate;

  bool Holds(const xmlChar* pszFrom, const xmlChar* pszTo) const {
    return bFilled && from == reinterpret_cast<const char*>(pszFrom) &&
           to == reinterpret_cast<const char*>(pszTo);
  }

  void Fill(const xmlChar* pszFrom, const xmlChar* pszTo) {
    bFilled = true;
    from = reinterpret_cast<const char*>(pszFrom);
    to = reinterpret_cast<const char*>(pszTo);
    fate.fill(kKeep);
    for (size_t i = 0; i < from.size(); ++i) {
      int& nFate = fate[static_cast<unsigned char>(from[i])];
      // the first occurrence counts; past the end of `to`, dropped
      if (nFate == kKeep) nFate = i < to.size() ? static_cast<unsigned char>(to[i]) : kDrop;
    }
  }
};

// libxml2's own function, on the arguments as they were popped.
void Delegate(xmlXPathParserContext* pParser, int nArgs, xmlXPathObject* pText,
              xmlXPathObject* pFrom, xmlXPathObject* pTo) {
  valuePush(pParser, pText);
  valuePush(pParser, pFrom);
  valuePush(pParser, pTo);
  xmlXPathTranslateFunction(pParser, nArgs);
}

// libxml2's function searches the second argument for every character of the
// first: the product of their lengths, which rot13 over a document's text
// pays per character. With ASCII arguments each of the 128 characters has
// one fate, known before the first is read; a character outside ASCII can
// match no character of them and stays as it is.
// (The parameters carry the names that libxml2's argument macros expect.)
void TranslateFunction(xmlXPathParserContext* ctxt, int nargs) {
  CHECK_ARITY(3);
  CAST_TO_STRING;
  xmlXPathObject* pTo = valuePop(ctxt);
  CAST_TO_STRING;
  xmlXPathObject* pFrom = valuePop(ctxt);
  CAST_TO_STRING;
  xmlXPathObject* pText = valuePop(ctxt);
  const xmlChar* pszText = pText->stringval;
  const xmlChar* pszFrom = pFrom->stringval;
  const xmlChar* pszTo = pTo->stringval;
  if (pszText == nullptr || pszFrom == nullptr || pszTo == nullptr || !IsAscii(pszFrom) ||
      !IsAscii(pszTo)) {
    Delegate(ctxt, nargs, pText, pFrom, pTo);
    return;
  }
  // A stylesheet calls translate() with the same two literals for every
  // node: the table of the last pair is kept. It depends on the pair alone,
  // so it is right for any run, and kept from one to the next.
  thread_local Table table;
  if (!table.Holds(pszFrom, pszTo)) {
    if (!NoThrowAtCBoundary([&] {
      table.Fill(pszFrom, pszTo);
    })) {
      // Called from libxml2's C code, which no exception may cross; libxml2's
      // own function needs no table.
      table.bFilled = false;
      Delegate(ctxt, nargs, pText, pFrom, pTo);
      return;
    }
  }
  const auto& fate = table.fate;
  // Written straight into the block that the result string object takes over.
  auto* pszResult = static_cast<xmlChar*>(
      xmlMallocAtomic(std::strlen(reinterpret_cast<const char*>(pszText)) + 1));
  if (pszResult == nullptr) {
    Delegate(ctxt, nargs, pText, pFrom, pTo);
    return;
  }
  xmlChar* pOut = pszResult;
  bool bBeyondAscii = false;
  for (const xmlChar* p = pszText; *p != 0; ++p) {
    if (*p >= 0x80) {
      bBeyondAscii = true;
      *pOut++ = *p;
      continue;
    }
    const int nFate = fate[*p];
    if (nFate == Table::kKeep) *pOut++ = *p;
    else if (nFate != Table::kDrop) *pOut++ = static_cast<xmlChar>(nFate);
  }
  *pOut = 0;
  // libxml2's function stops at a malformed character with an error: such a
  // string is left to it.
  if (bBeyondAscii && !xmlCheckUTF8(pszText)) {
    xmlFree(pszResult);
    Delegate(ctxt, nargs, pText, pFrom, pTo);
    return;
  }
  xmlXPathFreeObject(pText);
  xmlXPathFreeObject(pFrom);
  xmlXPathFreeObject(pTo);
  xmlXPathObject* pResult = xmlXPathWrapString(pszResult);
  if (pResult == nullptr) {
    xmlFree(pszResult);
    xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
    return;
  }
  if (RunState* pRun = RunState::Of(ctxt)) pRun->Count(SpeedUp::kTranslate);
  valuePush(ctxt, pResult);
}

}  // namespace

void UseFastTranslate(xsltTransformContext* pContext) {
  const RunState* pRun = RunState::Of(pContext);
  if (pRun != nullptr && pRun->Enabled(SpeedUp::kTranslate)) ReplaceXPathFunction(pContext, "translate", TranslateFunction);
}

}  // namespace quillon
