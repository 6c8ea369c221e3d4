// The reasons for a failure that the system has no errno for: refusals of
// the engine's own rules about what may be read and written.
#ifndef QUILLON_ENGINE_ENGINEERROR_H
#define QUILLON_ENGINE_ENGINEERROR_H

#include <system_error>

namespace quillon {

enum class EngineError {
  kNetworkRefused = 1,  // a name with a URI scheme other than file:
  kNotRegularFile,      // a reference inside a document to a device, pipe or folder
  kOverwritesRunFile,   // a side document aimed at the output, the input or the stylesheet
  kOutsideRun,          // a file write asked for while no run is staging side documents
  kIsRunInput,          // the output named is the run's input
  kIsRunStylesheet,     // the output named is the run's stylesheet
};

std::error_code MakeError(EngineError error);

// The reason errno gives for the call that just failed; a failure that the
// system gave no reason for (a serialiser's own error) is an I/O error.
std::error_code LastError();

}  // namespace quillon

#endif  // QUILLON_ENGINE_ENGINEERROR_H
