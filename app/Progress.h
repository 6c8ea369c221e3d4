// What the user sees while a run works: a progress line on a terminal, and
// with QUILLON_TIMING=1 the time and peak memory of each phase, and at the
// end of the run how often each speed-up did its work.
#ifndef QUILLON_APP_PROGRESS_H
#define QUILLON_APP_PROGRESS_H

#include "engine/RunObserver.h"

#include <libxml/xmlerror.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The progress line appears only on a terminal and only once the run has
// lasted a second, so that logs, pipes and quick runs see the same bytes as
// without it. It rewrites itself in place: the share of the input read while
// parsing it, the phase and the time while transforming, the megabytes
// written while writing; Finish() erases it. While it may show, the
// libraries' reports (errors, warnings, xsl:message) go through it: the line
// is erased before each and drawn again only after a report's last line has
// ended.
//
// The line is drawn by a timer's signal on the run's own thread, not by a
// thread of its own: the whole run keeps to one thread (see LargeStack.h), as
// a second one makes the C library's allocator take locks from then on.
class Progress : public quillon::RunObserver {
 public:
  // Shows the line when bLine, the phase times when bTiming, on pStream.
  // Made and used on the thread that runs the libraries.
  Progress(std::FILE* pStream, bool bLine, bool bTiming);
  ~Progress() override;
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void OnPhase(quillon::RunPhase phase) override;
  void OnInputSize(std::uint64_t nBytes) override;
  void OnInputRead(std::uint64_t nBytes) override;
  void OnOutputWritten(std::uint64_t nBytes) override;

  // Erases the line and stops showing it; what follows starts on a clean
  // line. Safe to call more than once.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  class Writing;

  bool StartTicking();
  void StopTicking();
  static void OnTick(int nSignal);
  static void Report(void* pProgress, const char* pszFormat, ...);
  void ReportOnCleanLine(const char* pszFormat, va_list args);
  void Draw();
  void Erase();
  void ReportPhaseEnd(Clock::time_point now);

  std::FILE* m_pStream;
  int m_nFd;
  const bool m_bTiming;
  const Clock::time_point m_start = Clock::now();

  // Read by the timer's handler, which may interrupt the run anywhere.
  std::atomic<int> m_nPhase{-1};
  std::atomic<std::uint64_t> m_nInputSize{0};
  std::atomic<std::uint64_t> m_nInputRead{0};
  std::atomic<std::uint64_t> m_nWritten{0};
  std::atomic<bool> m_bWriting{false};     // the run writes to the stream: no drawing
  std::atomic<bool> m_bReportOpen{false};  // a report's last line has not ended yet

  // Only the run touches these, outside the handler.
  int m_nTimedPhase = -1;
  Clock::time_point m_phaseStart = m_start;
  bool m_bTicking = false;
  bool m_bReportsRouted = false;
  // The libraries' report functions before ours, put back by Finish.
  xmlGenericErrorFunc m_pfnPreviousXml = nullptr;
  void* m_pPreviousXmlContext = nullptr;
  xmlGenericErrorFunc m_pfnPreviousXslt = nullptr;
  void* m_pPreviousXsltContext = nullptr;
  timer_t m_timer{};
  struct sigaction m_previousAction {};

  // Only the handler touches this.
  char m_szLastLine[160] = "";
};

// QUILLON_TIMING switched on in the environment (see SwitchedOn).
bool TimingRequested();

// Runs free, and with bTiming reports its time on pStream as the phase
// "free", which comes after the closing line. Without pfnFree the phase is
// still reported, as left to the system, so that every run names the same
// phases.
void TimeFreeing(std::FILE* pStream, bool bTiming, void (*pfnFree)(void*), void* pWhat);

#endif  // QUILLON_APP_PROGRESS_H
