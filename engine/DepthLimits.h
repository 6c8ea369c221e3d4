// The transformation's limits on nesting, fitted to the stack it runs on.
// libxslt stops a run that nests templates (and the variables and
// parameters they bind) past its limits with a message and a stopped state;
// a stack that runs out first ends the process instead, without one.
#ifndef QUILLON_ENGINE_DEPTHLIMITS_H
#define QUILLON_ENGINE_DEPTHLIMITS_H

#include <libxslt/transform.h>

namespace quillon {

// Lowers the context's limits on nested templates and on bound variables
// below libxslt's defaults where the calling code's stack (StackBytes) could
// not hold that many levels; never raises them.
void FitDepthLimitsToStack(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_DEPTHLIMITS_H
