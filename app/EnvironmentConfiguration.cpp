#include "EnvironmentConfiguration.h"

#include "engine/Environment.h"

#include <cstdlib>

quillon::Configuration ConfigurationFromEnvironment() {
  quillon::Configuration configuration;
  for (const quillon::SpeedUpRow& row : quillon::kSpeedUps)
    configuration.speedUps.SwitchOff(row.speedUp, quillon::SwitchedOn(row.pszSwitch));
  configuration.bXInclude = !quillon::SwitchedOn("QUILLON_NO_XINCLUDE");
  configuration.bLargePages = std::getenv("MIMALLOC_LARGE_OS_PAGES") == nullptr;
  return configuration;
}
