#include "DepthLimits.h"

#include "LargeStack.h"

#include <libxslt/xsltInternals.h>

#include <algorithm>
#include <cstddef>

namespace quillon {

namespace {

// Stack that one level of libxslt's count of nested templates may take: a
// call-template level measured about 550 bytes over two counted levels; the
// rest is room for levels that evaluate more (a for-each, a sort, an
// extension function) between two templates. At this rate libxslt's
// default of 3000 levels fits the usual 8 MB stack.
constexpr std::size_t kBytesPerLevel = 2048;

}  // namespace

void FitDepthLimitsToStack(xsltTransformContext* pContext) {
  if (!pContext || pContext->maxTemplateDepth <= 0) return;
  const std::size_t nFits = StackBytes() / kBytesPerLevel;
  const int nDepth = pContext->maxTemplateDepth;
  if (nFits >= static_cast<std::size_t>(nDepth)) return;
  const int nFitting = std::max(1, static_cast<int>(nFits));
  pContext->maxTemplateDepth = nFitting;
  // Each level binds its parameters and variables: their limit shrinks in
  // proportion.
  const long nVars = static_cast<long>(pContext->maxTemplateVars) * nFitting / nDepth;
  pContext->maxTemplateVars = static_cast<int>(std::max(1L, nVars));
}

}  // namespace quillon
