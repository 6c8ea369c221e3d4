#include "Progress.h"

#include "Levers.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

using quillon::RunPhase;

constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

const char* PhaseName(int nPhase) {
  switch (static_cast<RunPhase>(nPhase)) {
    case RunPhase::kParseStylesheet: return "parse stylesheet";
    case RunPhase::kParseInput: return "parse input";
    case RunPhase::kTransform: return "transform";
    case RunPhase::kWrite: return "write";
    case RunPhase::kDone: break;
  }
  return "";
}

// The process's peak resident memory so far, in megabytes.
double PeakMegabytes() {
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

using Clock = std::chrono::steady_clock;

void PrintPhaseTime(std::FILE* pStream, const char* pszPhase, Clock::time_point start,
                    Clock::time_point end) {
  std::fprintf(pStream, "quillon: %s: %.1f ms, peak memory %.1f MB\n", pszPhase,
               std::chrono::duration<double, std::milli>(end - start).count(), PeakMegabytes());
  std::fflush(pStream);
}

double Megabytes(std::uint64_t nBytes) { return static_cast<double>(nBytes) / (1024.0 * 1024.0); }

}  // namespace

bool TimingRequested() {
  const char* pszTiming = std::getenv("QUILLON_TIMING");
  return pszTiming && std::strcmp(pszTiming, "1") == 0;
}

void TimeFreeing(std::FILE* pStream, bool bTiming, void (*pfnFree)(void*), void* pWhat) {
  const Clock::time_point start = Clock::now();
  pfnFree(pWhat);
  if (bTiming) PrintPhaseTime(pStream, "free", start, Clock::now());
}

Progress::Progress(std::FILE* pStream, bool bLine, bool bTiming)
    : m_pStream(pStream), m_bTiming(bTiming) {
  if (!bLine) return;
  try {
    m_ticker = std::thread([this] { Tick(); });
  } catch (const std::system_error&) {
    // No thread, no line: the run itself does not need one.
  }
}

Progress::~Progress() { Finish(); }

void Progress::OnPhase(RunPhase phase) {
  const Clock::time_point now = Clock::now();
  if (m_bTiming) ReportPhaseEnd(now);
  // After the last phase, how often each speed-up did its work in the run.
  if (m_bTiming && phase == RunPhase::kDone && m_nTimedPhase != static_cast<int>(RunPhase::kDone)) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    quillon::ReportSpeedUps(m_pStream);
  }
  m_nTimedPhase = static_cast<int>(phase);
  m_phaseStart = now;
  m_nPhase = static_cast<int>(phase);
  // The line must be gone before anyone prints the closing line.
  if (phase == RunPhase::kDone) Finish();
}

void Progress::OnInputSize(std::uint64_t nBytes) { m_nInputSize = nBytes; }
void Progress::OnInputRead(std::uint64_t nBytes) { m_nInputRead = nBytes; }
void Progress::OnOutputWritten(std::uint64_t nBytes) { m_nWritten = nBytes; }

void Progress::Finish() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = true;
    Erase();
  }
  m_wake.notify_all();
  if (m_ticker.joinable()) m_ticker.join();
}

void Progress::ReportPhaseEnd(Clock::time_point now) {
  if (m_nTimedPhase < 0 || m_nTimedPhase == static_cast<int>(RunPhase::kDone)) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  Erase();
  PrintPhaseTime(m_pStream, PhaseName(m_nTimedPhase), m_phaseStart, now);
}

void Progress::Tick() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_wake.wait_for(lock, kQuietPeriod, [this] { return m_bStopping; })) return;
  do Draw();
  while (!m_wake.wait_for(lock, kRedrawEvery, [this] { return m_bStopping; }));
}

// Called with the mutex held.
void Progress::Draw() {
  const int nPhase = m_nPhase;
  if (nPhase < 0 || nPhase == static_cast<int>(RunPhase::kDone)) return;
  const double fSeconds = std::chrono::duration<double>(Clock::now() - m_start).count();
  char szLine[160];
  switch (static_cast<RunPhase>(nPhase)) {
    case RunPhase::kParseInput:
      if (const std::uint64_t nSize = m_nInputSize) {
        const std::uint64_t nRead = m_nInputRead;
        std::snprintf(szLine, sizeof szLine, "parse input: %3d%% (%.0f s)",
                      static_cast<int>(nRead >= nSize ? 100 : nRead * 100 / nSize), fSeconds);
      } else {
        std::snprintf(szLine, sizeof szLine, "parse input: %.1f MB (%.0f s)",
                      Megabytes(m_nInputRead), fSeconds);
      }
      break;
    case RunPhase::kWrite:
      std::snprintf(szLine, sizeof szLine, "write: %.1f MB (%.0f s)", Megabytes(m_nWritten),
                    fSeconds);
      break;
    default:
      std::snprintf(szLine, sizeof szLine, "%s (%.0f s)", PhaseName(nPhase), fSeconds);
      break;
  }
  if (m_bDrawn && m_lastLine == szLine) return;
  m_lastLine = szLine;
  // Back to the start of the line, the new text, and the old one's tail
  // cleared.
  std::fprintf(m_pStream, "\rquillon: %s\x1b[K", szLine);
  std::fflush(m_pStream);
  m_bDrawn = true;
}

// Called with the mutex held.
void Progress::Erase() {
  if (!m_bDrawn) return;
  std::fputs("\r\x1b[K", m_pStream);
  std::fflush(m_pStream);
  m_bDrawn = false;
}
