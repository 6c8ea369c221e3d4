#include "engine/DepthLimits.h"

#include <libxslt/xsltInternals.h>
#include <sys/resource.h>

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

std::size_t UsualStackBytes() {
  struct rlimit limit {};
  constexpr std::size_t kUsualBytes = std::size_t{8} << 20;
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUsualBytes;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void FitDepthLimitsToStack(xsltTransformContext* pContext, std::size_t nStackBytes) {
  if (!pContext || pContext->maxTemplateDepth <= 0) return;
  const std::size_t nFits = nStackBytes / kBytesPerLevel;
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
