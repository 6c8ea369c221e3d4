// The processor's configuration as the user set it in the environment.
#ifndef QUILLON_APP_ENVIRONMENTCONFIGURATION_H
#define QUILLON_APP_ENVIRONMENTCONFIGURATION_H

#include "engine/Configuration.h"

// Read once, before the run: each speed-up's QUILLON_NO_ variable
// (SpeedUpTable.h) switched on leaves it out, QUILLON_NO_XINCLUDE leaves the
// input's xi:include elements as they are, and QUILLON_FAULT_ON_TOUCH leaves
// a large document's pages to be faulted in where they are first touched.
// The static program's patched
// libraries also read their own switches, once per process; the
// configuration only names them in the report.
quillon::Configuration ConfigurationFromEnvironment();

#endif  // QUILLON_APP_ENVIRONMENTCONFIGURATION_H
