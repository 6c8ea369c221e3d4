// What each function an expression may call does, in one table that every
// rewrite and index of the speed-ups asks (after SQLite's function flags):
// a speed-up that evaluates an expression in another order, another number
// of times or in another place than libxslt steps in only where the
// functions it calls allow that. A function the table does not know, and any
// extension function (a prefixed name: EXSLT's, libxslt's own, a
// stylesheet's func:function, which may print or do anything), is taken as
// one that does everything.
#ifndef QUILLON_ENGINE_SPEEDUPS_XPATHFUNCTIONS_H
#define QUILLON_ENGINE_SPEEDUPS_XPATHFUNCTIONS_H

#include "engine/speedups/XPathTree.h"

#include <string_view>

namespace quillon {

// What a call may depend on or cause, as bits.
enum FunctionEffect : unsigned {
  kReadsTree = 0,             // the context node, its document, the arguments only
  kPositionSize = 1u << 0,    // position(), last(): the order and size of the list
  kCurrentNode = 1u << 1,     // current(): XSLT's current node, not the context node
  kNumbersNodes = 1u << 2,    // generate-id(): numbers nodes as it first meets them
  kLoadsDocuments = 1u << 3,  // document(): loads (and numbers) documents in call order
  kBuildsTables = 1u << 4,    // key(): builds a document's tables at its first call
  kReports = 1u << 5,         // may report something that names its arguments
  kAnything = 1u << 6,        // an extension or unknown function: may print, may do anything
  kEverything = (1u << 7) - 1,
  // what leaves traces in the order the calls are made
  kTraces = kNumbersNodes | kLoadsDocuments | kBuildsTables | kReports | kAnything,
};

// The type of a call's value; kAny when it is not known.
enum class ValueType { kBoolean, kNumber, kString, kNodeSet, kAny };

struct FunctionInfo {
  ValueType result;
  unsigned effects;
};

// What the function of that name (as written, its prefix too) does.
FunctionInfo LookUpFunction(std::string_view name);

// The effects of every call in the subtree at n, and kAnything where it
// names a variable and bVariables says that a variable counts so.
unsigned EffectsWithin(const XPathTree& tree, int n, bool bVariables = false);

// The type of the subtree's value, as far as its text tells.
ValueType TypeOf(const XPathTree& tree, int n);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_XPATHFUNCTIONS_H
