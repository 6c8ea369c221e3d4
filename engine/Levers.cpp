#include "Levers.h"

#include <cstdlib>
#include <cstring>

namespace quillon {

bool LeverEnabled(const char* pszOffVariable) {
  const char* pszValue = std::getenv(pszOffVariable);
  return pszValue == nullptr || pszValue[0] == '\0' || std::strcmp(pszValue, "0") == 0;
}

}  // namespace quillon
