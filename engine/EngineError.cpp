/*
 * Gives the engine's own refusals and the system's errno values one form, std::error_code, with a
 * private category supplying the wording of the refusals.
 */
#include "engine/EngineError.h"

#include <cerrno>
#include <string>

namespace quillon {

namespace {

class EngineCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "quillon"; }
  std::string message(int nValue) const override {
    switch (static_cast<EngineError>(nValue)) {
      case EngineError::kNetworkRefused:
        return "network access refused (only local files are read and written)";
      case EngineError::kNotRegularFile:
        return "not a regular file";
      case EngineError::kOverwritesRunFile:
        return "it would overwrite this run's output, input or stylesheet";
      case EngineError::kOutsideRun:
        return "files are written only during a run";
      case EngineError::kIsRunInput:
        return "it is this run's input, which the page would replace";
      case EngineError::kIsRunStylesheet:
        return "it is this run's stylesheet, which the page would replace";
    }
    // A number outside the enum, such as 0 or 7, ends up here.
    return "unknown error";
  }
};

}  // namespace

std::error_code MakeError(EngineError error) {
  // Codes point to their category and compare it by address, so there is one static object for
  // them to share.
  static const EngineCategory s_category;
  return std::error_code(static_cast<int>(error), s_category);
}

std::error_code LastError() {
  // A code of 0 would test as success, so EIO stands in for it.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace quillon
