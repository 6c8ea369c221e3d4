// quillon's yes/no environment variables, read by one rule.
#ifndef QUILLON_ENGINE_ENVIRONMENT_H
#define QUILLON_ENGINE_ENVIRONMENT_H

namespace quillon {

// True when the environment variable is set to anything but "" or "0": the
// one rule for every yes/no variable of quillon's (the patched libraries of
// the static program read theirs the same way).
bool SwitchedOn(const char* pszVariable);

}  // namespace quillon

#endif  // QUILLON_ENGINE_ENVIRONMENT_H
