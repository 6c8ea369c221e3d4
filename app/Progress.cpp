#include "Progress.h"

#include "engine/Environment.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/output/StagedFile.h"

#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

using quillon::RunPhase;

constexpr char kErase[] = "\r\x1b[K";

// Whether the line shows, for the fatal signals' clean-up, which may not
// take the lock: a process killed on a terminal leaves no line behind.
std::atomic<bool> s_bLineShows{false};

void EraseOnFatalSignal() {
  if (!s_bLineShows.load(std::memory_order_acquire)) return;
  [[maybe_unused]] const ssize_t nWritten = ::write(STDERR_FILENO, kErase, sizeof kErase - 1);
}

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

bool TimingRequested() { return quillon::SwitchedOn("QUILLON_TIMING"); }

void TimeFreeing(std::FILE* pStream, bool bTiming, void (*pfnFree)(void*), void* pWhat) {
  const Clock::time_point start = Clock::now();
  if (!pfnFree) {
    if (bTiming) std::fprintf(pStream, "quillon: free: left to the system, peak memory %.1f MB\n",
                              PeakMegabytes());
    return;
  }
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
    return;
  }
  // Set for the thread that runs the libraries, which is this one.
  xmlSetGenericErrorFunc(this, &Progress::Report);
  xsltSetGenericErrorFunc(this, &Progress::Report);
  m_bReportsRouted = true;
  quillon::RunOnFatalSignals(EraseOnFatalSignal);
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
  if (m_bReportsRouted) {
    // Back to the libraries' own functions, which print on standard error.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
    quillon::RunOnFatalSignals(nullptr);
    m_bReportsRouted = false;
  }
}

void Progress::Report(void* pProgress, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  static_cast<Progress*>(pProgress)->ReportOnCleanLine(pszFormat, args);
  va_end(args);
}

// libxml2 prints one report in several pieces (place, text, the line of the
// document and a caret), so the line waits until a piece ends one.
void Progress::ReportOnCleanLine(const char* pszFormat, va_list args) {
  // Runs inside the libraries' C code, where nothing may throw: a long
  // text goes on the heap, and without it is printed unseen.
  char szFixed[1024];
  char* pszText = szFixed;
  va_list copy;
  va_copy(copy, args);
  const int nLength = std::vsnprintf(szFixed, sizeof szFixed, pszFormat, copy);
  va_end(copy);
  if (nLength >= static_cast<int>(sizeof szFixed)) {
    pszText = static_cast<char*>(std::malloc(static_cast<size_t>(nLength) + 1));
    if (pszText) std::vsnprintf(pszText, static_cast<size_t>(nLength) + 1, pszFormat, args);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  Erase();
  if (nLength <= 0) return;
  if (pszText) {
    std::fwrite(pszText, 1, static_cast<size_t>(nLength), m_pStream);
    m_bReportOpen = pszText[nLength - 1] != '\n';
  } else {
    std::vfprintf(m_pStream, pszFormat, args);
  }
  std::fflush(m_pStream);
  if (pszText != szFixed) std::free(pszText);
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
  if (nPhase < 0 || nPhase == static_cast<int>(RunPhase::kDone) || m_bReportOpen) return;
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
  // Set first: a signal that comes once the text is out must find it set.
  s_bLineShows.store(true, std::memory_order_release);
  std::fprintf(m_pStream, "\rquillon: %s\x1b[K", szLine);
  std::fflush(m_pStream);
  m_bDrawn = true;
}

// Called with the mutex held.
void Progress::Erase() {
  if (!m_bDrawn) return;
  s_bLineShows.store(false, std::memory_order_release);
  std::fputs(kErase, m_pStream);
  std::fflush(m_pStream);
  m_bDrawn = false;
}
