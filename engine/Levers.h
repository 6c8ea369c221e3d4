// Switches for the speed-ups that stand in for parts of libxslt and
// libxml2. Each is on unless its environment variable asks for the
// library's own code, so a run can always be repeated without it and the
// two outputs compared.
#ifndef QUILLON_ENGINE_LEVERS_H
#define QUILLON_ENGINE_LEVERS_H

namespace quillon {

// False when the environment variable pszOffVariable is set to anything but
// "" or "0". Callers read it once and keep the answer for the process.
bool LeverEnabled(const char* pszOffVariable);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LEVERS_H
