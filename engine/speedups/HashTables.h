// libxml2 2.9 stops growing a hash table at a few thousand buckets, however
// many entries it holds, and then every lookup walks a long chain. The
// speed-ups that keep such tables (ID tables, generate-id()'s tables) move
// their entries into a table of the size they choose. (The limit is checked
// in tests/library_internals_test.cpp.)
#ifndef QUILLON_ENGINE_SPEEDUPS_HASHTABLES_H
#define QUILLON_ENGINE_SPEEDUPS_HASHTABLES_H

#include <libxml/hash.h>

namespace quillon {

// A new table of about nBuckets buckets holding every entry of pOld (the
// same keys, each its own copy, and the same payloads), or nullptr when
// memory ran out; pOld is left as it was. The count of buckets is made odd
// because libxml2 takes the hash modulo the count, and its hash spreads
// poorly over the low bits that a power of two would keep.
xmlHashTable* CopyIntoLargerTable(xmlHashTable* pOld, int nBuckets);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_HASHTABLES_H
