/*
 * Turns environment switches into a configuration, the speed-up table's rows first, then two
 * single flags.
 */
#include "EnvironmentConfiguration.h"

#include "engine/Environment.h"

quillon::Configuration ConfigurationFromEnvironment() {
  quillon::Configuration configuration;
  for (const quillon::SpeedUpRow& row : quillon::kSpeedUps)
    configuration.speedUps.SwitchOff(row.speedUp, quillon::SwitchedOn(row.pszSwitch));
  // Negated, as the variable turns off what the field turns on.
  configuration.bXInclude = !quillon::SwitchedOn("QUILLON_NO_XINCLUDE");
  configuration.bFaultAhead = !quillon::SwitchedOn("QUILLON_FAULT_ON_TOUCH");
  return configuration;
}
