#include "engine/speedups/ModeTemplates.h"

#include "engine/RunState.h"
#include "engine/speedups/SpeedUps.h"

#include <libxml/dict.h>
#include <libxml/xmlstring.h>
#include <libxslt/imports.h>
#include <libxslt/keys.h>
#include <libxslt/pattern.h>
#include <libxslt/xsltInternals.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// How libxslt finds a template rule (pattern.c, xsltGetTemplate): for each
// module in import precedence, the patterns filed under the node's name (a
// hash table keyed by name and mode, which needs no help), then the lists of
// the module's other patterns for the node's kind. Each list is sorted by
// priority, and among equals the later in the stylesheet first; libxslt
// walks it while an entry could still beat the rule found so far, and every
// pattern of another mode fails at once (the test compares the modes first)
// without a side effect. A list of one mode's patterns in the same order is
// the full list less entries that could never be chosen, and the walk stops
// where libxslt's would (a stop at another mode's entry means that no later
// entry, of no higher priority and no later place, could win either), so it
// tests the same patterns in the same order and picks the same rule. The
// lists are built by libxslt itself, filing the mode's templates again, in
// the stylesheet's order, into the lists of a stylesheet of our own.
//
// The lists are the modules' public fields, which libxslt reads at every
// lookup. Only xsl:apply-templates changes the mode (and gives it back as it
// returns), so its compiled function, wrapped, puts its mode's lists in
// place while it runs and the ones before it back afterwards; until the
// first one, libxslt's own lists (right for every mode) are in place, as
// they are when libxslt counts the templates that match by key() at the
// start.
//
// A pattern with a predicate keeps what it learnt of a node's siblings in
// slots of the transformation context that libxslt numbers per module, and
// the patterns filed into our lists get slots of their own. libxslt gives
// the slots of an imported module's patterns from 0 and renumbers only the
// patterns filed by name, so there patterns with predicates may share slots
// and read each other's; where any module but the first has a pattern with a
// predicate, a mode with a predicate in any of its patterns keeps libxslt's
// own lists, so that every slot in use is used as libxslt uses it.

namespace quillon {

namespace {

// The module's lists for the patterns that name no element, in one order.
using ListField = xsltCompMatch* xsltStylesheet::*;
constexpr ListField kLists[] = {
    &xsltStylesheet::rootMatch, &xsltStylesheet::keyMatch,    &xsltStylesheet::elemMatch,
    &xsltStylesheet::attrMatch, &xsltStylesheet::parentMatch, &xsltStylesheet::textMatch,
    &xsltStylesheet::piMatch,   &xsltStylesheet::commentMatch};
using Lists = std::array<xsltCompMatch*, std::size(kLists)>;

Lists ListsOf(const xsltStylesheet* pModule) {
  Lists lists{};
  for (std::size_t i = 0; i < lists.size(); ++i) lists[i] = pModule->*kLists[i];
  return lists;
}

void SetLists(xsltStylesheet* pModule, const Lists& lists) {
  for (std::size_t i = 0; i < lists.size(); ++i) pModule->*kLists[i] = lists[i];
}

void FreeLists(const Lists& lists) {
  for (xsltCompMatch* pList : lists)
    if (pList != nullptr) xsltFreeCompMatchList(pList);
}

bool HasPredicate(const xmlChar* pszPattern) {
  return pszPattern != nullptr && xmlStrchr(pszPattern, '[') != nullptr;
}

// A mode as libxslt's test of a pattern compares it: the two strings of the
// stylesheets' dictionary, by address.
using Mode = std::pair<const xmlChar*, const xmlChar*>;

const xmlChar* Interned(const xsltStylesheet* pModule, const xmlChar* psz) {
  return psz == nullptr ? nullptr : xmlDictLookup(pModule->dict, psz, -1);
}

// Whether a module's patterns of any kind (templates, keys, numbers) could
// use a slot that libxslt also gave another pattern.
bool HasPredicates(const xsltStylesheet* pModule) {
  for (const xsltTemplate* pTemplate = pModule->templates; pTemplate; pTemplate = pTemplate->next)
    if (HasPredicate(pTemplate->match)) return true;
  for (auto* pKey = static_cast<const xsltKeyDef*>(pModule->keys); pKey; pKey = pKey->next)
    if (HasPredicate(pKey->match)) return true;
  for (const xsltElemPreComp* pComp = pModule->preComps; pComp; pComp = pComp->next) {
    if (pComp->type != XSLT_FUNC_NUMBER) continue;
    const auto* pNumber = reinterpret_cast<const xsltStylePreComp*>(pComp);
    if (HasPredicate(pNumber->numdata.count) || HasPredicate(pNumber->numdata.from)) return true;
  }
  return false;
}

// A stylesheet of our own, for libxslt to file templates in: it shares the
// dictionary of the real one, so that the modes of its patterns are the same
// strings, and gives its patterns' slots from the given number on.
class FilingStylesheet {
 public:
  FilingStylesheet(xsltStylesheet* pReal, int nFirstSlot) : m_pStyle(xsltNewStylesheet()) {
    if (m_pStyle == nullptr) return;
    xmlDictFree(m_pStyle->dict);
    m_pStyle->dict = pReal->dict;
    xmlDictReference(m_pStyle->dict);
    m_pStyle->extrasNr = nFirstSlot;
  }
  ~FilingStylesheet() {
    if (m_pStyle == nullptr) return;
    FreeLists(Take());
    m_pStyle->doc = nullptr;  // the real stylesheet's
    xsltFreeStylesheet(m_pStyle);
  }
  FilingStylesheet(const FilingStylesheet&) = delete;
  FilingStylesheet& operator=(const FilingStylesheet&) = delete;

  bool Made() const { return m_pStyle != nullptr; }
  int SlotsEnd() const { return m_pStyle->extrasNr; }

  // Files the template's patterns as libxslt filed them in its module (with
  // the document its patterns' prefixes are read in); false when libxslt
  // could not. The name stays out, which libxslt would file as a named
  // template, and refuse as a duplicate for a second module's.
  bool File(xsltTemplate* pTemplate) {
    m_pStyle->doc = pTemplate->elem != nullptr ? pTemplate->elem->doc : nullptr;
    const xmlChar* pszName = pTemplate->name;
    pTemplate->name = nullptr;
    const int nFiled = xsltAddTemplate(m_pStyle, pTemplate, pTemplate->mode, pTemplate->modeURI);
    pTemplate->name = pszName;
    m_pStyle->doc = nullptr;
    return nFiled == 0;
  }

  // The lists filed so far, which are the caller's from now on; the
  // patterns filed by name, which libxslt finds without help, are dropped.
  Lists Take() {
    const Lists lists = ListsOf(m_pStyle);
    SetLists(m_pStyle, Lists{});
    xsltFreeTemplateHashes(m_pStyle);
    m_pStyle->templatesHash = nullptr;
    return lists;
  }

 private:
  xsltStylesheet* m_pStyle;
};

// Each xsl:apply-templates' lists (nullptr for libxslt's own), by the
// instruction's address, in a table of open addressing with at least twice
// as many slots as instructions: the lookup runs for every node that
// templates are applied to.
class InstructionLists {
 public:
  using Found = const std::vector<Lists>*;

  explicit InstructionLists(std::size_t nInstructions) {
    while ((std::size_t{1} << m_nBits) < 2 * nInstructions) ++m_nBits;
    m_slots.assign(std::size_t{1} << m_nBits, Entry{});
  }

  void Add(const void* pInstruction, Found pLists) {
    std::size_t nSlot = SlotOf(pInstruction);
    while (m_slots[nSlot].pInstruction != nullptr) nSlot = (nSlot + 1) & (m_slots.size() - 1);
    m_slots[nSlot] = Entry{pInstruction, pLists};
  }

  // False for an instruction not added.
  bool Find(const void* pInstruction, Found& pLists) const {
    for (std::size_t nSlot = SlotOf(pInstruction);; nSlot = (nSlot + 1) & (m_slots.size() - 1)) {
      const Entry& entry = m_slots[nSlot];
      if (entry.pInstruction == pInstruction) {
        pLists = entry.pLists;
        return true;
      }
      if (entry.pInstruction == nullptr) return false;
    }
  }

 private:
  struct Entry {
    const void* pInstruction = nullptr;
    Found pLists = nullptr;
  };

  // The high bits of the address times the golden ratio's fraction.
  std::size_t SlotOf(const void* pInstruction) const {
    const auto nAddress = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pInstruction));
    return static_cast<std::size_t>((nAddress * 0x9E3779B97F4A7C15ull) >> (64 - m_nBits));
  }

  unsigned m_nBits = 3;
  std::vector<Entry> m_slots;
};

}  // namespace

struct ModeTemplates::Tables {
  xsltTransformContext* pContext = nullptr;
  std::vector<xsltStylesheet*> modules;  // in import precedence
  std::vector<Lists> own;                // libxslt's lists, by module
  // Each mode's lists, one per module, for the modes that get their own.
  std::vector<std::vector<Lists>> modes;
  std::vector<Lists> none;  // for a mode without templates
  std::unique_ptr<InstructionLists> pInstructions;
  const std::vector<Lists>* pInPlace = nullptr;
  std::vector<xsltStylePreComp*> taken;

  void PutInPlace(const std::vector<Lists>* pLists) {
    const std::vector<Lists>& lists = pLists != nullptr ? *pLists : own;
    for (std::size_t i = 0; i < modules.size(); ++i) SetLists(modules[i], lists[i]);
    pInPlace = pLists;
  }

  bool Build(xsltTransformContext* pTransform);

  ~Tables() {
    if (pInPlace != nullptr) PutInPlace(nullptr);
    for (xsltStylePreComp* pComp : taken) pComp->func = xsltApplyTemplates;
    for (const std::vector<Lists>& mode : modes)
      for (const Lists& lists : mode) FreeLists(lists);
  }
};

namespace {

void ApplyTemplates(xsltTransformContext* pContext, xmlNode* pNode, xmlNode* pInstruction,
                    xsltElemPreComp* pComp) {
  RunState* pRun = RunState::Of(pContext);
  ModeTemplates::Tables* pTables = pRun != nullptr ? pRun->pModes : nullptr;
  if (pTables == nullptr || pTables->pContext != pContext || pComp == nullptr)
    return xsltApplyTemplates(pContext, pNode, pInstruction, pComp);
  const std::vector<Lists>* pLists = nullptr;
  if (!pTables->pInstructions->Find(pComp, pLists))
    return xsltApplyTemplates(pContext, pNode, pInstruction, pComp);
  if (pLists != nullptr) pRun->Count(SpeedUp::kModeTemplates);
  const std::vector<Lists>* pBefore = pTables->pInPlace;
  if (pLists == pBefore) return xsltApplyTemplates(pContext, pNode, pInstruction, pComp);
  pTables->PutInPlace(pLists);
  xsltApplyTemplates(pContext, pNode, pInstruction, pComp);
  pTables->PutInPlace(pBefore);
}

}  // namespace

bool ModeTemplates::Tables::Build(xsltTransformContext* pTransform) {
  pContext = pTransform;
  for (xsltStylesheet* pModule = pContext->style; pModule; pModule = xsltNextImport(pModule))
    modules.push_back(pModule);

  // Every mode's templates with a pattern, by module, in the stylesheet's
  // order (a module lists its templates last first).
  std::map<Mode, std::size_t> modeNumbers;
  std::vector<std::vector<std::vector<xsltTemplate*>>> templates;  // mode, module
  std::vector<bool> predicates;                                     // by mode
  bool bSharedSlots = false;
  for (std::size_t nModule = 0; nModule < modules.size(); ++nModule) {
    const xsltStylesheet* pModule = modules[nModule];
    if (nModule > 0 && HasPredicates(pModule)) bSharedSlots = true;
    std::vector<xsltTemplate*> inOrder;
    for (xsltTemplate* pTemplate = pModule->templates; pTemplate; pTemplate = pTemplate->next)
      if (pTemplate->match != nullptr) inOrder.push_back(pTemplate);
    for (auto it = inOrder.rbegin(); it != inOrder.rend(); ++it) {
      const Mode mode(Interned(pModule, (*it)->mode), Interned(pModule, (*it)->modeURI));
      const auto added = modeNumbers.emplace(mode, templates.size());
      if (added.second) {
        templates.emplace_back(modules.size());
        predicates.push_back(false);
      }
      const std::size_t nMode = added.first->second;
      templates[nMode][nModule].push_back(*it);
      if (HasPredicate((*it)->match)) predicates[nMode] = true;
    }
  }
  // With one mode libxslt's lists are that mode's.
  if (templates.size() < 2) return false;

  std::vector<xsltStylePreComp*> instructionsFound;
  for (xsltStylesheet* pModule : modules)
    for (xsltElemPreComp* pComp = pModule->preComps; pComp; pComp = pComp->next) {
      if (pComp->type != XSLT_FUNC_APPLYTEMPLATES) continue;
      // an instruction that something else runs could change the mode
      // behind our back
      if (pComp->func != xsltApplyTemplates) return false;
      instructionsFound.push_back(reinterpret_cast<xsltStylePreComp*>(pComp));
    }

  std::vector<const std::vector<Lists>*> listsOfMode(templates.size(), nullptr);
  {
    FilingStylesheet filing(pContext->style, pContext->extrasNr);
    if (!filing.Made()) return false;
    modes.reserve(templates.size());
    for (std::size_t nMode = 0; nMode < templates.size(); ++nMode) {
      if (bSharedSlots && predicates[nMode]) continue;
      modes.emplace_back(modules.size());
      for (std::size_t nModule = 0; nModule < modules.size(); ++nModule) {
        for (xsltTemplate* pTemplate : templates[nMode][nModule])
          if (!filing.File(pTemplate)) return false;
        modes.back()[nModule] = filing.Take();
      }
      listsOfMode[nMode] = &modes.back();
    }
    // the slots of the patterns filed
    while (pContext->extrasNr < filing.SlotsEnd()) {
      const int nBefore = pContext->extrasNr;
      xsltAllocateExtraCtxt(pContext);
      if (pContext->extrasNr == nBefore) return false;
    }
  }
  none.assign(modules.size(), Lists{});
  for (const xsltStylesheet* pModule : modules) own.push_back(ListsOf(pModule));

  pInstructions = std::make_unique<InstructionLists>(instructionsFound.size());
  for (xsltStylePreComp* pComp : instructionsFound) {
    const auto found = modeNumbers.find(Mode(pComp->mode, pComp->modeURI));
    pInstructions->Add(reinterpret_cast<xsltElemPreComp*>(pComp),
                       found == modeNumbers.end() ? &none : listsOfMode[found->second]);
  }
  taken.reserve(instructionsFound.size());
  for (xsltStylePreComp* pComp : instructionsFound) {
    pComp->func = &ApplyTemplates;
    taken.push_back(pComp);
  }
  return true;
}

ModeTemplates::ModeTemplates(xsltTransformContext* pContext) : m_pRun(RunState::Of(pContext)) {
  if (m_pRun == nullptr || !m_pRun->Enabled(SpeedUp::kModeTemplates) ||
      pContext->style == nullptr || m_pRun->pModes != nullptr)
    return;
  try {
    m_pTables = std::make_unique<Tables>();
    if (!m_pTables->Build(pContext)) {
      m_pTables.reset();
      return;
    }
  } catch (const std::bad_alloc&) {
    // libxslt's lists were never replaced; what was built goes
    m_pTables.reset();
    return;
  }
  m_pRun->pModes = m_pTables.get();
}

ModeTemplates::~ModeTemplates() {
  if (!m_pTables) return;
  m_pRun->pModes = nullptr;
  m_pTables.reset();
}

}  // namespace quillon
