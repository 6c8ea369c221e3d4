// The transformation's limits on nesting, fitted to the stack it runs on.
// libxslt stops a run that nests templates (and the variables and
// parameters they bind) past its limits with a message and a stopped state;
// a stack that runs out first ends the process instead, without one.
#ifndef QUILLON_ENGINE_DEPTHLIMITS_H
#define QUILLON_ENGINE_DEPTHLIMITS_H

#include <libxslt/transform.h>

#include <cstddef>

namespace quillon {

// The stack of a thread that runs on its usual stack: its soft
// RLIMIT_STACK, 8 MB when that is unlimited.
std::size_t UsualStackBytes();

// Lowers the context's limits on nested templates and on bound variables
// below libxslt's defaults where a stack of nStackBytes could not hold that
// many levels; never raises them.
void FitDepthLimitsToStack(xsltTransformContext* pContext, std::size_t nStackBytes);

}  // namespace quillon

#endif  // QUILLON_ENGINE_DEPTHLIMITS_H
