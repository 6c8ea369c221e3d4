// What a run tells whoever watches it: the phase it is in and how many bytes
// it has read and written, for a progress line or a timing report.
#ifndef QUILLON_ENGINE_RUNOBSERVER_H
#define QUILLON_ENGINE_RUNOBSERVER_H

#include <cstdint>

namespace quillon {

enum class RunPhase {
  kParseStylesheet,
  kParseInput,
  kTransform,
  kWrite,
  kDone,  // the output is in place, or the run failed
};

// Called on the thread that runs the transformation; an implementation that
// shows the figures from another thread keeps them in atomics.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnPhase(RunPhase phase) = 0;
  // The input's size in bytes once it is open, 0 when it has none (a pipe).
  virtual void OnInputSize(std::uint64_t nBytes) = 0;
  // Bytes that the parser has taken from the input so far, in total.
  virtual void OnInputRead(std::uint64_t nBytes) = 0;
  // Bytes of output written so far, in total.
  virtual void OnOutputWritten(std::uint64_t nBytes) = 0;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_RUNOBSERVER_H
