#include "Progress.h"

#include "engine/Environment.h"
#include "engine/LibraryMemory.h"
#include "engine/ReportStream.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/output/StagedFile.h"

#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Older C libraries name the target thread of a SIGEV_THREAD_ID timer only
// by the union's member.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

using quillon::RunPhase;

constexpr char kErase[] = "\r\x1b[K";

// Whether the line shows, for the fatal signals' clean-up (a process killed
// on a terminal leaves no line behind) and for the timer's handler.
std::atomic<bool> s_bLineShows{false};

void EraseOnFatalSignal() {
  if (!s_bLineShows.load(std::memory_order_acquire)) return;
  [[maybe_unused]] const ssize_t nWritten = ::write(STDERR_FILENO, kErase, sizeof kErase - 1);
}

constexpr time_t kQuietSeconds = 1;
constexpr long kRedrawNanoseconds = 250'000'000;

// The tick's signal: a real-time one, which nothing else of ours uses.
int TickSignal() { return SIGRTMIN; }

// The progress line that the timer's handler draws.
std::atomic<Progress*> s_pTicking{nullptr};

// Writes all of pszText to nFd with write() alone, which a signal handler
// may call.
void WriteOut(int nFd, const char* pszText) {
  std::size_t nLeft = std::strlen(pszText);
  while (nLeft > 0) {
    const ssize_t nWritten = ::write(nFd, pszText, nLeft);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) return;
    pszText += nWritten;
    nLeft -= static_cast<std::size_t>(nWritten);
  }
}

// The progress line's text, built without stdio or the heap, for the
// signal handler. Text past its room is dropped.
class LineText {
 public:
  void Add(const char* pszText) {
    while (*pszText && m_nLength + 1 < sizeof m_szText) m_szText[m_nLength++] = *pszText++;
    m_szText[m_nLength] = '\0';
  }
  void AddNumber(std::uint64_t nValue) {
    char szDigits[24];
    char* pDigit = szDigits + sizeof szDigits;
    *--pDigit = '\0';
    do *--pDigit = static_cast<char>('0' + nValue % 10);
    while ((nValue /= 10) != 0);
    Add(pDigit);
  }
  // Megabytes with one decimal, rounded as printf's %.1f would.
  void AddMegabytes(std::uint64_t nBytes) {
    const std::uint64_t nTenths = (nBytes * 10 + (std::uint64_t{1} << 19)) >> 20;
    AddNumber(nTenths / 10);
    const char szTenth[] = {'.', static_cast<char>('0' + nTenths % 10), '\0'};
    Add(szTenth);
  }
  const char* Get() const { return m_szText; }

 private:
  char m_szText[160] = "";
  std::size_t m_nLength = 0;
};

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

// Marks the stream as the run's while it writes to it: the timer's handler,
// which can only interrupt this same thread, then leaves the line alone.
class Progress::Writing {
 public:
  explicit Writing(Progress& progress) : m_progress(progress) { m_progress.m_bWriting = true; }
  ~Writing() { m_progress.m_bWriting = false; }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;

 private:
  Progress& m_progress;
};

Progress::Progress(std::FILE* pStream, bool bLine, bool bTiming)
    : m_pStream(pStream), m_nFd(::fileno(pStream)), m_bTiming(bTiming) {
  // No timer, no line: the run itself does not need one.
  if (!bLine || m_nFd < 0 || !StartTicking()) return;
  // Set for the thread that runs the libraries, which is this one.
  m_pfnPreviousXml = xmlGenericError;
  m_pPreviousXmlContext = xmlGenericErrorContext;
  m_pfnPreviousXslt = xsltGenericError;
  m_pPreviousXsltContext = xsltGenericErrorContext;
  xmlSetGenericErrorFunc(this, &Progress::Report);
  xsltSetGenericErrorFunc(this, &Progress::Report);
  m_bReportsRouted = true;
  quillon::RunOnFatalSignals(EraseOnFatalSignal);
}

Progress::~Progress() { Finish(); }

bool Progress::StartTicking() {
  // One progress line at a time: the handler finds it here.
  Progress* pNobody = nullptr;
  if (!s_pTicking.compare_exchange_strong(pNobody, this)) return false;
  struct sigaction action {};
  action.sa_handler = &Progress::OnTick;
  // Reads and writes that the tick interrupts carry on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = TickSignal();
  event.sigev_notify_thread_id = static_cast<pid_t>(::gettid());
  itimerspec timing{};
  timing.it_value.tv_sec = kQuietSeconds;
  timing.it_interval.tv_nsec = kRedrawNanoseconds;
  const bool bHandled = ::sigaction(TickSignal(), &action, &m_previousAction) == 0;
  const bool bCreated = bHandled && ::timer_create(CLOCK_MONOTONIC, &event, &m_timer) == 0;
  if (bCreated && ::timer_settime(m_timer, 0, &timing, nullptr) == 0) {
    m_bTicking = true;
    return true;
  }
  if (bCreated) ::timer_delete(m_timer);
  if (bHandled) ::sigaction(TickSignal(), &m_previousAction, nullptr);
  s_pTicking = nullptr;
  return false;
}

void Progress::StopTicking() {
  if (!m_bTicking) return;
  // A tick already sent but not yet handled goes with the timer.
  ::timer_delete(m_timer);
  ::sigaction(TickSignal(), &m_previousAction, nullptr);
  s_pTicking = nullptr;
  m_bTicking = false;
}

void Progress::OnTick(int) {
  const int nSavedErrno = errno;
  if (Progress* pProgress = s_pTicking.load()) pProgress->Draw();
  errno = nSavedErrno;
}

void Progress::OnPhase(RunPhase phase) {
  const Clock::time_point now = Clock::now();
  if (m_bTiming) ReportPhaseEnd(now);
  // After the last phase, how often each speed-up did its work in the run.
  if (m_bTiming && phase == RunPhase::kDone && m_nTimedPhase != static_cast<int>(RunPhase::kDone)) {
    const Writing writing(*this);
    Erase();
    quillon::ReportSpeedUps(m_pStream);
    quillon::ReportLibraryMemory(m_pStream);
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
  StopTicking();
  {
    const Writing writing(*this);
    Erase();
  }
  if (m_bReportsRouted) {
    // Back to the functions before ours: the libraries' own, printing to
    // the stream that the engine gives them.
    xmlSetGenericErrorFunc(m_pPreviousXmlContext, m_pfnPreviousXml);
    xsltSetGenericErrorFunc(m_pPreviousXsltContext, m_pfnPreviousXslt);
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
  const Writing writing(*this);
  Erase();
  if (nLength <= 0) return;
  // Through the engine's stream, which keeps track of how the reports end.
  std::FILE* pReports = quillon::LibraryReportStream();
  if (!pReports) pReports = m_pStream;
  if (pszText) {
    std::fwrite(pszText, 1, static_cast<size_t>(nLength), pReports);
    m_bReportOpen = pszText[nLength - 1] != '\n';
  } else {
    std::vfprintf(pReports, pszFormat, args);
  }
  std::fflush(pReports);
  if (pszText != szFixed) std::free(pszText);
}

void Progress::ReportPhaseEnd(Clock::time_point now) {
  if (m_nTimedPhase < 0 || m_nTimedPhase == static_cast<int>(RunPhase::kDone)) return;
  const Writing writing(*this);
  Erase();
  PrintPhaseTime(m_pStream, PhaseName(m_nTimedPhase), m_phaseStart, now);
}

// Runs in the timer's signal handler: it writes with write() alone and
// formats the line itself, as stdio may be in the middle of a call.
void Progress::Draw() {
  const int nPhase = m_nPhase;
  if (m_bWriting || nPhase < 0 || nPhase == static_cast<int>(RunPhase::kDone) || m_bReportOpen)
    return;
  const auto nMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count());
  const std::uint64_t nSeconds = (nMilliseconds + 500) / 1000;
  LineText line;
  line.Add("\rquillon: ");
  switch (static_cast<RunPhase>(nPhase)) {
    case RunPhase::kParseInput:
      line.Add("parse input: ");
      if (const std::uint64_t nSize = m_nInputSize) {
        const std::uint64_t nRead = m_nInputRead;
        const std::uint64_t nShare = nRead >= nSize ? 100 : nRead * 100 / nSize;
        if (nShare < 100) line.Add(nShare < 10 ? "  " : " ");
        line.AddNumber(nShare);
        line.Add("%");
      } else {
        line.AddMegabytes(m_nInputRead);
        line.Add(" MB");
      }
      break;
    case RunPhase::kWrite:
      line.Add("write: ");
      line.AddMegabytes(m_nWritten);
      line.Add(" MB");
      break;
    default:
      line.Add(PhaseName(nPhase));
      break;
  }
  line.Add(" (");
  line.AddNumber(nSeconds);
  line.Add(" s)\x1b[K");
  if (s_bLineShows && std::strcmp(m_szLastLine, line.Get()) == 0) return;
  std::strcpy(m_szLastLine, line.Get());
  // Set first: a signal that comes once the text is out must find it set.
  s_bLineShows = true;
  WriteOut(m_nFd, line.Get());
}

// Called while the run writes (Writing), so no tick draws meanwhile.
void Progress::Erase() {
  if (!s_bLineShows) return;
  s_bLineShows = false;
  std::fflush(m_pStream);
  WriteOut(m_nFd, kErase);
}
