// Encoding names for a libxml2 that converts through ICU alone (the static
// program). Debian's libxml2 asks glibc's iconv first, so there an
// encoding's name and table are glibc's; ICU knows other names, and for
// some of glibc's names picks a table that maps otherwise.
#ifndef QUILLON_ENGINE_ENCODINGNAMES_H
#define QUILLON_ENGINE_ENCODINGNAMES_H

namespace quillon {

// When libxml2 has ICU and no iconv, makes each name of glibc's that ICU
// does not know, or knows as a table that maps otherwise, an alias of the
// ICU converter that maps as glibc does (or, where none does, of the one
// that ICU gives the other names of the same glibc table, that differs
// least). Does nothing when libxml2 has iconv. Aliases are libxml2's
// global state: xmlCleanupParser() removes them.
void AliasEncodingNames();

}  // namespace quillon

#endif  // QUILLON_ENGINE_ENCODINGNAMES_H
