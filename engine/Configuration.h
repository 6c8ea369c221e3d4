// What the user chose for the runs of a processor. The program reads it from
// its environment once (app/), so that nothing the engine does during a run
// depends on a variable read there, and one process can run the same
// transformation under two configurations.
#ifndef QUILLON_ENGINE_CONFIGURATION_H
#define QUILLON_ENGINE_CONFIGURATION_H

#include "engine/speedups/SpeedUpTable.h"

namespace quillon {

struct Configuration {
  SpeedUpSwitches speedUps;
  // The input's xi:include elements processed, as xsltproc --xinclude does.
  bool bXInclude = true;
  // A large document's memory faulted in ahead of the libraries by a second
  // thread (the static program; engine/FaultAhead.h).
  bool bFaultAhead = true;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_CONFIGURATION_H
