/*
 * Reads yes/no environment variables by comparing text, so "00" and "false" count as on.
 */
#include "engine/Environment.h"

#include <cstdlib>
#include <cstring>

namespace quillon {

bool SwitchedOn(const char* pszVariable) {
  const char* pszValue = std::getenv(pszVariable);
  return pszValue != nullptr && pszValue[0] != '\0' && std::strcmp(pszValue, "0") != 0;
}

}  // namespace quillon
