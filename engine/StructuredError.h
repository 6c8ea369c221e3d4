// The error that libxml2 hands a structured error function
// (xmlStructuredErrorFunc): const from libxml2 2.12 on, where the function's
// type changed with it. Our functions of that type take a StructuredError*,
// so that they fit either.
#ifndef QUILLON_ENGINE_STRUCTUREDERROR_H
#define QUILLON_ENGINE_STRUCTUREDERROR_H

#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

namespace quillon {

#if LIBXML_VERSION >= 21200
using StructuredError = const xmlError;
#else
using StructuredError = xmlError;
#endif

}  // namespace quillon

#endif  // QUILLON_ENGINE_STRUCTUREDERROR_H
