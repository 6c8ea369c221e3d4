// generate-id() for one transformation: libxslt's own function, with its
// tables of numbered nodes kept large enough to find a node in a few steps.
//
// libxslt numbers the nodes that generate-id() meets in one hash table per
// document, keyed by the node's address, and libxml2 2.9 stops growing a
// table that libxslt made at 4096 buckets. A DocBook manual asks for the ids
// of hundreds of thousands of nodes, so every call walked a chain of a
// hundred entries or more: the transformation grew with the square of the
// document. Every so many calls the table of the node's document is looked
// at, and once it holds four entries a bucket its entries move into a table
// with a bucket for each. The entries are the same keys and numbers, and
// libxslt's function still finds, numbers and frees them, so the ids are the
// same. (The tables came with Debian's libxslt 1.1.35-1+deb12u4. Built on an
// earlier one's header, or running on a libxslt that keeps none, which the
// package's Depends allows and a probe of the library finds out, libxslt's
// function stays in place.)
//
// Bound: the tables hold libxslt's own entries; a move costs O(entries) and
// happens once per fourfold growth.
#ifndef QUILLON_ENGINE_SPEEDUPS_GENERATEDIDS_H
#define QUILLON_ENGINE_SPEEDUPS_GENERATEDIDS_H

#include <libxslt/transform.h>

namespace quillon {

// Puts our generate-id() in place of libxslt's in the context's XPath
// function table, unless the run (the RunState that the context's _private
// points to) switches generated-ids off or the running libxslt keeps no
// tables (found once per process).
void UseGeneratedIdTables(xsltTransformContext* pContext);

// Whether this build reads the tables and the running libxslt keeps them
// (found by a probe once per process; tests/library_internals_test.cpp
// requires it of the installed library).
bool LibraryKeepsGeneratedIdTables();

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_GENERATEDIDS_H
